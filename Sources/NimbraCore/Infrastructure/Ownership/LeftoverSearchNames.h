#pragma once

#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

// One application's leftover search as the matching rules ask of it (LeftoverMatchingRules): the
// application, the others of its listing and the owner table, and what the rules work out of them
// for each name of a folder, worked out once for all of them: the application's own names and
// identifiers, the names each other application answers to, and whether another owner answers to
// a name. The answers are those of the functions named beside each question.
//
// Holds references to what it is given, which must outlive it and stay unchanged. One thread at a
// time.
class LeftoverSearchNames {
public:
    LeftoverSearchNames(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                        const InstalledOwnerTable& owners);

    [[nodiscard]] const InstalledAppRecord& app() const { return app_; }
    [[nodiscard]] const std::vector<InstalledAppRecord>& allApps() const { return allApps_; }
    [[nodiscard]] const InstalledOwnerTable& owners() const { return owners_; }

    // LeftoverMatchingRules::launcherIDs, identityNames and nameTokens of the application.
    [[nodiscard]] const QStringList& launcherIDs() const;
    [[nodiscard]] const QStringList& identityNames() const;
    [[nodiscard]] const QStringList& nameTokens() const;
    // Its launcherIDs, then the identifiers its owners declare (InstalledOwnerTable::declaredIDs)
    // that are not among them.
    [[nodiscard]] const QStringList& identifiers() const;
    // LeftoverMatchingRules::launcherIDs of allApps()[index].
    [[nodiscard]] const QStringList& launcherIDsOf(std::size_t index) const;
    // LeftoverMatchingRules::answersTo(allApps()[index], name).
    [[nodiscard]] bool answersTo(std::size_t index, const QString& name) const;
    // owners().isAnsweredByAnother(name, app(), allApps(), countsSandboxed).
    [[nodiscard]] bool isAnsweredByAnother(const QString& name, bool countsSandboxed = true) const;

private:
    struct Other {
        std::optional<QStringList> launcherIDs;
        std::optional<QSet<QString>> names; // its identityNames and nameTokens
        std::optional<QString> ownerKey;
    };
    [[nodiscard]] Other& other(std::size_t index) const;

    const InstalledAppRecord& app_;
    const std::vector<InstalledAppRecord>& allApps_;
    const InstalledOwnerTable& owners_;
    mutable std::optional<QStringList> launcherIDs_;
    mutable std::optional<QStringList> identityNames_;
    mutable std::optional<QStringList> nameTokens_;
    mutable std::optional<QStringList> identifiers_;
    mutable std::optional<QSet<QString>> departingKeys_;
    mutable std::vector<Other> others_;
    mutable QHash<QString, bool> answeredByAnother_[2]; // by countsSandboxed
};
