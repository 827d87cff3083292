#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Files/FileOverlaps.h"
#include "NimbraCore/Models/Scanning/TreemapRectNode.h"

#include <optional>
#include <vector>

// Builds the reclaimable-space tree: root "Reclaimable" (id "root"), one node per category that has
// findings of at least 1 byte (id its kind's raw value, title the summary's), one leaf per such
// finding (id its UUID in upper case). Each file counts once, as the overview's ring counts it: a
// finding whose file an earlier one counted already (the same file offered by Large Files and by
// Duplicates, or names of one file in two findings) keeps only what it adds, and none when that is
// nothing. Siblings are ordered largest first; equal sizes keep the order given. Absent when nothing
// is reclaimable. Pure; any thread.
namespace TreemapBuilder {
[[nodiscard]] std::optional<TreemapRectNode> buildRoot(const std::vector<CleanupCategorySummary>& summaries);
// The same with the summaries' overlaps found already (FileOverlaps::of(summaries)).
[[nodiscard]] std::optional<TreemapRectNode> buildRoot(const std::vector<CleanupCategorySummary>& summaries,
                                                       const FileOverlaps& overlaps);
}
