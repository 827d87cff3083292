#include "NimbraCore/Models/Files/FileOverlaps.h"

#include <algorithm>
#include <unordered_map>

namespace {

using KeyCounts = std::unordered_map<FileKey, int>;

// Calls visit once for each distinct key of the candidate: its own identity's and its shared files'.
template <class Visit>
void forEachKey(const CleanupCandidate& candidate, Visit&& visit)
{
    const FileKey item = candidate.identity ? candidate.identity->key : FileKey{};
    if (item.isKnown())
        visit(item);
    for (const SharedFile& file : candidate.footprint.shared()) {
        if (file.key != item)
            visit(file.key);
    }
}

template <class ForEachCandidate>
std::vector<CleanupCandidate> overlappingOf(ForEachCandidate&& forEachCandidate)
{
    KeyCounts counts;
    forEachCandidate([&](const CleanupCandidate& candidate) {
        forEachKey(candidate, [&](const FileKey& key) { ++counts[key]; });
    });
    std::vector<CleanupCandidate> overlapping;
    forEachCandidate([&](const CleanupCandidate& candidate) {
        bool shares = false;
        forEachKey(candidate, [&](const FileKey& key) { shares = shares || counts[key] > 1; });
        if (shares)
            overlapping.push_back(candidate);
    });
    return overlapping;
}

} // namespace

FileOverlaps FileOverlaps::of(const std::vector<CleanupCategorySummary>& categories)
{
    FileOverlaps overlaps;
    overlaps.overlapping_ = overlappingOf([&](const auto& visit) {
        for (const CleanupCategorySummary& category : categories) {
            for (const CleanupCandidate& candidate : category.candidates)
                visit(candidate);
        }
    });
    return overlaps;
}

FileOverlaps FileOverlaps::of(const std::vector<CleanupCandidate>& candidates)
{
    FileOverlaps overlaps;
    overlaps.overlapping_ = overlappingOf([&](const auto& visit) {
        for (const CleanupCandidate& candidate : candidates)
            visit(candidate);
    });
    return overlaps;
}

std::int64_t FileOverlaps::excess(const Counted& counted) const
{
    std::int64_t plain = 0;
    DistinctByteSum distinct;
    for (const CleanupCandidate& candidate : overlapping_) {
        if (!counted(candidate))
            continue;
        plain += candidate.allocatedBytes;
        distinct.add(candidate.allocatedBytes, candidate.footprint, candidate.identity);
    }
    return std::max<std::int64_t>(plain - distinct.total(), 0);
}
