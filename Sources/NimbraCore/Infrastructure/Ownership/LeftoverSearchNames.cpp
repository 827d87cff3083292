/*
 * Works out, on first request, what the matching rules need about one application and the others
 * of its listing, and keeps it for the following names. The application's own lists sit in
 * optionals, and each other application has a slot in others_ at its index in allApps_. The
 * question about another owner draws on those slots through callbacks, so a record's names and
 * owner key are computed only if the owner table asks for them.
 */
#include "NimbraCore/Infrastructure/Ownership/LeftoverSearchNames.h"

#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"

LeftoverSearchNames::LeftoverSearchNames(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                                         const InstalledOwnerTable& owners)
    : app_(app), allApps_(allApps), owners_(owners), others_(allApps.size())
{
}

const QStringList& LeftoverSearchNames::launcherIDs() const
{
    if (!launcherIDs_)
        launcherIDs_ = LeftoverMatchingRules::launcherIDs(app_);
    return *launcherIDs_;
}

const QStringList& LeftoverSearchNames::identityNames() const
{
    // Tests whether a value is present, not whether the list has entries: the empty list of a
    // Flatpak or snap is kept too.
    if (!identityNames_)
        identityNames_ = LeftoverMatchingRules::identityNames(app_);
    return *identityNames_;
}

const QStringList& LeftoverSearchNames::nameTokens() const
{
    if (!nameTokens_)
        nameTokens_ = LeftoverMatchingRules::nameTokens(app_);
    return *nameTokens_;
}

const QStringList& LeftoverSearchNames::identifiers() const
{
    if (!identifiers_) {
        // A copy, so that appending leaves the cached launcherIDs_ as it is: launchers [a, b] and
        // declared [b, c] give [a, b, c].
        QStringList ids = launcherIDs();
        for (const QString& declared : owners_.declaredIDs(app_)) {
            if (!ids.contains(declared))
                ids.append(declared);
        }
        identifiers_ = std::move(ids);
    }
    return *identifiers_;
}

LeftoverSearchNames::Other& LeftoverSearchNames::other(std::size_t index) const
{
    // No bounds check: index must be below the size allApps_ had at construction.
    return others_[index];
}

const QStringList& LeftoverSearchNames::launcherIDsOf(std::size_t index) const
{
    Other& found = other(index);
    if (!found.launcherIDs)
        found.launcherIDs = LeftoverMatchingRules::launcherIDs(allApps_[index]);
    return *found.launcherIDs;
}

bool LeftoverSearchNames::answersTo(std::size_t index, const QString& name) const
{
    Other& found = other(index);
    const InstalledAppRecord& record = allApps_[index];
    if (!found.names) {
        QSet<QString> names;
        for (const QString& identity : LeftoverMatchingRules::identityNames(record))
            names.insert(identity);
        for (const QString& token : LeftoverMatchingRules::nameTokens(record))
            names.insert(token);
        found.names = std::move(names);
    }
    // The set holds lower-cased names and compares exactly, so name must be lower case; only the
    // commands match in either case.
    return found.names->contains(name) || record.programs.contains(name, Qt::CaseInsensitive);
}

bool LeftoverSearchNames::isAnsweredByAnother(const QString& name, bool countsSandboxed) const
{
    // One table per flag value, since the same name may get a different answer with sandboxed
    // owners counted.
    QHash<QString, bool>& asked = answeredByAnother_[countsSandboxed ? 1 : 0];
    if (const auto known = asked.constFind(name); known != asked.constEnd())
        return *known;
    if (!departingKeys_)
        departingKeys_ = owners_.departingKeysOf(app_);
    const InstalledOwnerTable::Others others{
        *departingKeys_,
        [this](std::size_t index) -> const QString& {
            Other& found = other(index);
            if (!found.ownerKey)
                found.ownerKey = InstalledOwnerTable::ownerKey(allApps_[index]);
            return *found.ownerKey;
        },
        [this, &name](std::size_t index) { return answersTo(index, name); },
    };
    const bool answered = owners_.isAnsweredByAnother(name, app_, allApps_, others, countsSandboxed);
    asked.insert(name, answered);
    return answered;
}
