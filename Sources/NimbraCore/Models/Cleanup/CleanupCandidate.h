#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"
#include "NimbraCore/Models/Cleanup/CliCleanupAction.h"
#include "NimbraCore/Models/Cleanup/DeletionMethod.h"
#include "NimbraCore/Models/Files/FileFootprint.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"
#include "NimbraCore/Models/Files/SharedOptional.h"
#include "NimbraCore/Models/Cleanup/SafetyLevel.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

// One removable finding of a scan. Ids are fresh at every scan, so they never survive a rescan;
// equality covers all fourteen fields, hashing all but the footprint, and selections are kept as
// sets of ids. The identity and the footprint let sums over several candidates count each file once.
// A scan may hold a hundred thousand of these (nearly every file a copy of another): the fields are
// laid out without holes, and those most findings leave empty take a pointer each.
struct CleanupCandidate {
    QUuid id;
    CleanupCategoryKind category = CleanupCategoryKind::projectArtifacts;
    SafetyLevel safety = SafetyLevel::safe;
    DeletionMethod deletionMethod = DeletionMethod::trash;
    bool isSelectedByDefault = false;
    QString displayName;
    QString subtitle;
    FileURL url;
    std::int64_t allocatedBytes = 0;
    std::optional<QDateTime> modifiedAt;
    std::optional<QString> warningNote;
    CliCleanupAction cliAction;
    // The entry at url when the scan found it (CleanerSupport::recordIdentities). A removal by path
    // leaves the item alone when the path names another entry by then; none (findings a tool
    // removes, or made where nothing recorded it) removes whatever the path names, as validated.
    // Sums across cleaners count an item whose file they met before once.
    SharedOptional<ItemIdentity> identity;
    // The files with several names the item's bytes hold.
    FileFootprint footprint;

    friend bool operator==(const CleanupCandidate&, const CleanupCandidate&) = default;
};
// A field added here is paid for by every finding of a scan that offers a hundred thousand.
static_assert(sizeof(void*) != 8 || sizeof(CleanupCandidate) <= 184);

size_t qHash(const CleanupCandidate& candidate, size_t seed = 0) noexcept;

// The allocated bytes of the candidates together, each file once (the candidates of one cleaner:
// their own identities are not compared, the files they share are).
[[nodiscard]] std::int64_t allocatedBytesOf(const std::vector<CleanupCandidate>& candidates);
// The same of the candidates that `keep` answers true for.
template <class Keep>
[[nodiscard]] std::int64_t allocatedBytesOf(const std::vector<CleanupCandidate>& candidates, Keep keep)
{
    std::int64_t sum = 0;
    std::optional<DistinctByteSum> shared;
    for (const CleanupCandidate& c : candidates) {
        if (!keep(c))
            continue;
        if (c.footprint.shared().empty()) {
            sum += c.allocatedBytes;
            continue;
        }
        if (!shared)
            shared.emplace();
        shared->add(c.allocatedBytes, c.footprint);
    }
    return sum + (shared ? shared->total() : 0);
}

template <>
struct std::hash<CleanupCandidate> {
    size_t operator()(const CleanupCandidate& c) const noexcept { return qHash(c, 0); }
};
