#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Scanning/TreemapRectNode.h"

#include <optional>
#include <vector>

// Builds the reclaimable-space tree: root "Reclaimable" (id "root"), one node per category that has
// findings of at least 1 byte (id its kind's raw value, title the summary's), one leaf per such
// finding (id its UUID in upper case). Siblings are ordered largest first; equal sizes keep the
// order given. Absent when nothing is reclaimable. Pure; any thread.
namespace TreemapBuilder {
[[nodiscard]] std::optional<TreemapRectNode> buildRoot(const std::vector<CleanupCategorySummary>& summaries);
}
