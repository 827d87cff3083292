/*
 * Turns category summaries into a three-level tree of byte sizes, built from the bottom up: the
 * leaves' sum is the size of their category, and the categories' sum that of the root. One counter
 * passes through all the categories in the order given, so what a finding adds depends on those
 * before it. A node below 1 byte is left out, the root included.
 */
#include "NimbraCore/Infrastructure/Sizing/TreemapBuilder.h"

#include "NimbraCore/Models/Files/FileFootprint.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

void sortNodesLargestFirst(std::vector<TreemapRectNode>& nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const TreemapRectNode& a, const TreemapRectNode& b) { return a.bytes > b.bytes; });
}

std::int64_t sumOf(const std::vector<TreemapRectNode>& nodes)
{
    std::int64_t sum = 0;
    for (const auto& node : nodes)
        sum += node.bytes;
    return sum;
}

TreemapRectNode leafFor(const CleanupCandidate& candidate, std::int64_t bytes)
{
    TreemapRectNode leaf;
    leaf.id = candidate.id.toString(QUuid::WithoutBraces).toUpper();
    leaf.title = candidate.displayName;
    leaf.bytes = bytes;
    leaf.category = candidate.category;
    leaf.candidateID = candidate.id;
    return leaf;
}

// What each finding adds to the map: the whole of one that shares no file with another, and of an
// overlapping one what the findings drawn before it have not counted yet.
class TreemapDistinctCounter {
public:
    explicit TreemapDistinctCounter(const FileOverlaps& overlaps)
    {
        for (const CleanupCandidate& candidate : overlaps.overlapping())
            overlapping_.insert(candidate.id);
    }

    std::int64_t add(const CleanupCandidate& candidate)
    {
        // A size below 1 is passed back unchanged, and categoryNode() then makes no leaf for it. A
        // finding that overlaps no other needs no look at its footprint.
        if (candidate.allocatedBytes < 1 || !overlapping_.contains(candidate.id))
            return candidate.allocatedBytes;
        // The finding's share is the growth of the running total: if that goes from 100 to 130,
        // the leaf gets 30 even when the finding alone takes 100, and no growth gives 0.
        const std::int64_t before = counted_.total();
        counted_.add(candidate.allocatedBytes, candidate.footprint, candidate.identity);
        return counted_.total() - before;
    }

private:
    QSet<QUuid> overlapping_;
    DistinctByteSum counted_;
};

std::optional<TreemapRectNode> categoryNode(const CleanupCategorySummary& summary, TreemapDistinctCounter& counter)
{
    std::vector<TreemapRectNode> leaves;
    for (const auto& candidate : summary.candidates) {
        // Counted in the given order, before the sort below; sorting first could change which
        // finding keeps the shared bytes.
        if (const std::int64_t bytes = counter.add(candidate); bytes >= 1)
            leaves.push_back(leafFor(candidate, bytes));
    }
    sortNodesLargestFirst(leaves);
    // Summed from the leaves rather than taken from the summary, so a category is exactly as large
    // as its children together.
    const std::int64_t bytes = sumOf(leaves);
    if (bytes < 1)
        return std::nullopt;
    return TreemapRectNode{rawValue(summary.kind), summary.title, bytes, summary.kind, std::nullopt, std::move(leaves)};
}

} // namespace

std::optional<TreemapRectNode> TreemapBuilder::buildRoot(const std::vector<CleanupCategorySummary>& summaries)
{
    return buildRoot(summaries, FileOverlaps::of(summaries));
}

std::optional<TreemapRectNode> TreemapBuilder::buildRoot(const std::vector<CleanupCategorySummary>& summaries,
                                                         const FileOverlaps& overlaps)
{
    // Shared by all the categories: with one counter for each, a file offered in two of them would
    // count twice.
    TreemapDistinctCounter counter(overlaps);
    std::vector<TreemapRectNode> categories;
    for (const auto& summary : summaries) {
        if (auto node = categoryNode(summary, counter))
            categories.push_back(std::move(*node));
    }
    sortNodesLargestFirst(categories);
    const std::int64_t bytes = sumOf(categories);
    if (bytes < 1)
        return std::nullopt;
    return TreemapRectNode{QStringLiteral("root"), QStringLiteral("Reclaimable"), bytes, std::nullopt, std::nullopt,
                           std::move(categories)};
}
