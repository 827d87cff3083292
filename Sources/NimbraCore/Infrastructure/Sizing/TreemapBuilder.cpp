#include "NimbraCore/Infrastructure/Sizing/TreemapBuilder.h"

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

TreemapRectNode leafFor(const CleanupCandidate& candidate)
{
    TreemapRectNode leaf;
    leaf.id = candidate.id.toString(QUuid::WithoutBraces).toUpper();
    leaf.title = candidate.displayName;
    leaf.bytes = candidate.allocatedBytes;
    leaf.category = candidate.category;
    leaf.candidateID = candidate.id;
    return leaf;
}

std::optional<TreemapRectNode> categoryNode(const CleanupCategorySummary& summary)
{
    std::vector<TreemapRectNode> leaves;
    for (const auto& candidate : summary.candidates) {
        if (candidate.allocatedBytes >= 1)
            leaves.push_back(leafFor(candidate));
    }
    sortNodesLargestFirst(leaves);
    const std::int64_t bytes = sumOf(leaves);
    if (bytes < 1)
        return std::nullopt;
    return TreemapRectNode{rawValue(summary.kind), summary.title, bytes, summary.kind, std::nullopt, std::move(leaves)};
}

} // namespace

std::optional<TreemapRectNode> TreemapBuilder::buildRoot(const std::vector<CleanupCategorySummary>& summaries)
{
    std::vector<TreemapRectNode> categories;
    for (const auto& summary : summaries) {
        if (auto node = categoryNode(summary))
            categories.push_back(std::move(*node));
    }
    sortNodesLargestFirst(categories);
    const std::int64_t bytes = sumOf(categories);
    if (bytes < 1)
        return std::nullopt;
    return TreemapRectNode{QStringLiteral("root"), QStringLiteral("Reclaimable"), bytes, std::nullopt, std::nullopt,
                           std::move(categories)};
}
