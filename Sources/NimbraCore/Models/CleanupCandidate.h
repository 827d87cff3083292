#pragma once

#include "NimbraCore/Models/CleanupCategoryKind.h"
#include "NimbraCore/Models/CliCleanupAction.h"
#include "NimbraCore/Models/DeletionMethod.h"
#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Models/ItemIdentity.h"
#include "NimbraCore/Models/SafetyLevel.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

// One removable finding of a scan. Ids are fresh at every scan, so they never survive a rescan;
// equality and hashing cover all thirteen fields, and selections are kept as sets of ids.
struct CleanupCandidate {
    QUuid id;
    CleanupCategoryKind category = CleanupCategoryKind::projectArtifacts;
    QString displayName;
    QString subtitle;
    FileURL url;
    std::int64_t allocatedBytes = 0;
    std::optional<QDateTime> modifiedAt;
    SafetyLevel safety = SafetyLevel::safe;
    DeletionMethod deletionMethod = DeletionMethod::trash;
    bool isSelectedByDefault = false;
    std::optional<QString> warningNote;
    CliCleanupAction cliAction;
    // The entry at url when the scan found it (CleanerSupport::recordIdentities). A removal by path
    // leaves the item alone when the path names another entry by then; none (findings a tool
    // removes, or made where nothing recorded it) removes whatever the path names, as validated.
    std::optional<ItemIdentity> identity;

    friend bool operator==(const CleanupCandidate&, const CleanupCandidate&) = default;
};

size_t qHash(const CleanupCandidate& candidate, size_t seed = 0) noexcept;

// The allocated bytes of the candidates together.
[[nodiscard]] inline std::int64_t allocatedBytesOf(const std::vector<CleanupCandidate>& candidates) noexcept
{
    std::int64_t sum = 0;
    for (const CleanupCandidate& c : candidates)
        sum += c.allocatedBytes;
    return sum;
}

template <>
struct std::hash<CleanupCandidate> {
    size_t operator()(const CleanupCandidate& c) const noexcept { return qHash(c, 0); }
};
