#include "NimbraApp/Views/Overview/TreemapLayoutEngine.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

using Leaves = std::vector<const TreemapRectNode*>;

// Depth first, in stored child order; an explicit stack because the tree's depth is the caller's.
Leaves drawableLeaves(const TreemapRectNode& root)
{
    Leaves out;
    std::vector<const TreemapRectNode*> pending{&root};
    while (!pending.empty()) {
        const TreemapRectNode* node = pending.back();
        pending.pop_back();
        if (node->children.empty()) {
            if (node->bytes >= 1)
                out.push_back(node);
            continue;
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back(&*it);
    }
    return out;
}

// Largest first; equal sizes keep their depth-first order, as a stable sort would.
void sortLargestFirst(Leaves& leaves, std::size_t count)
{
    std::vector<std::pair<const TreemapRectNode*, std::size_t>> ranked;
    ranked.reserve(leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i)
        ranked.emplace_back(leaves[i], i);
    const auto larger = [](const auto& a, const auto& b) {
        return a.first->bytes != b.first->bytes ? a.first->bytes > b.first->bytes : a.second < b.second;
    };
    // Only the cells that can be kept need their order; the rest only add up to the aggregate.
    if (count >= ranked.size())
        std::sort(ranked.begin(), ranked.end(), larger);
    else
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count), ranked.end(), larger);
    for (std::size_t i = 0; i < ranked.size(); ++i)
        leaves[i] = ranked[i].first;
}

// The byte sums of the leaves folded into the aggregate for every keep count up to `count`.
// Summed in 128 bits, so only the final value is clamped to the 64-bit range.
std::vector<std::int64_t> foldedSums(const Leaves& leaves, std::size_t count)
{
    __int128 rest = 0;
    for (const TreemapRectNode* leaf : leaves)
        rest += leaf->bytes;
    std::vector<std::int64_t> sums(count + 1, 0);
    for (std::size_t k = 0; k <= count; ++k) {
        sums[k] = rest > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                                    : static_cast<std::int64_t>(rest);
        if (k < leaves.size())
            rest -= leaves[k]->bytes;
    }
    return sums;
}

struct LayoutEntry {
    const TreemapRectNode* node; // null for the aggregate
    std::int64_t bytes;
    int folded;
};

LaidOutTreemapRect cellFor(const LayoutEntry& entry, const QRectF& rect)
{
    if (!entry.node)
        return {QStringLiteral("other"), QStringLiteral("Other"), entry.bytes, std::nullopt, std::nullopt, rect, true,
                entry.folded};
    const TreemapRectNode& leaf = *entry.node;
    return {leaf.id, leaf.title, leaf.bytes, leaf.category, leaf.candidateID, rect, false, 0};
}

// One pass of the shrinking loop: the entries in placement order and their rectangles. Cells are
// made only from the last pass, so the passes that get thrown away copy no texts.
struct Placement {
    std::vector<LayoutEntry> entries;
    std::vector<QRectF> rects;

    [[nodiscard]] std::size_t tinyKeptCells() const
    {
        std::size_t tiny = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].node
                && (rects[i].width() < TreemapLayoutEngine::minimumCellSide
                    || rects[i].height() < TreemapLayoutEngine::minimumCellSide))
                ++tiny;
        }
        return tiny;
    }

    [[nodiscard]] std::vector<LaidOutTreemapRect> cells() const
    {
        std::vector<LaidOutTreemapRect> out;
        out.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            out.push_back(cellFor(entries[i], rects[i]));
        return out;
    }
};

Placement build(const Leaves& leaves, const std::vector<std::int64_t>& folded, std::size_t keep, const QRectF& target)
{
    Placement placement;
    auto& entries = placement.entries;
    entries.reserve(keep + 1);
    for (std::size_t i = 0; i < keep; ++i)
        entries.push_back({leaves[i], leaves[i]->bytes, 0});
    if (keep < leaves.size()) {
        const auto count = static_cast<int>(std::min<std::size_t>(leaves.size() - keep, std::numeric_limits<int>::max()));
        entries.push_back({nullptr, folded[keep], count});
        // Appended last, so a stable sort leaves it behind kept leaves of equal size.
        std::stable_sort(entries.begin(), entries.end(), [](const LayoutEntry& a, const LayoutEntry& b) { return a.bytes > b.bytes; });
    }

    std::vector<double> weights;
    weights.reserve(entries.size());
    for (const LayoutEntry& entry : entries)
        weights.push_back(static_cast<double>(entry.bytes));
    placement.rects = TreemapLayoutEngine::squarify(weights, target);
    return placement;
}

// Sum, largest and smallest area of a row, kept as the row grows. The sum is accumulated in row
// order, exactly as summing the row afresh would.
struct RowStats {
    double sum = 0;
    double largest = 0;
    double smallest = 0;
    std::size_t count = 0;

    [[nodiscard]] RowStats adding(double area) const noexcept
    {
        if (count == 0)
            return {area, area, area, 1};
        return {sum + area, std::max(largest, area), std::min(smallest, area), count + 1};
    }
};

double worstRatio(const RowStats& row, double side) noexcept
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double s = row.sum;
    if (!(s > 0) || !(side > 0) || !(row.smallest > 0))
        return infinity;
    const double a = side * side * row.largest / (s * s);
    const double b = (s * s) / (side * side * row.smallest);
    return a <= b ? b : a;
}

struct Remaining {
    double x, y, width, height;
};

// Lays areas[first, last) as one row along the shorter side of `remaining` and shrinks it.
void place(const std::vector<double>& areas, std::size_t first, std::size_t last, Remaining& remaining,
           std::vector<QRectF>& out)
{
    double sum = 0;
    for (std::size_t k = first; k < last; ++k)
        sum += areas[k];
    if (remaining.width >= remaining.height) {
        const double thickness = sum / remaining.height;
        double offset = 0;
        for (std::size_t k = first; k < last; ++k) {
            const double height = areas[k] / thickness;
            out.emplace_back(remaining.x, remaining.y + offset, thickness, height);
            offset += height;
        }
        remaining = {remaining.x + thickness, remaining.y, std::max(remaining.width - thickness, 0.0), remaining.height};
    } else {
        const double thickness = sum / remaining.width;
        double offset = 0;
        for (std::size_t k = first; k < last; ++k) {
            const double width = areas[k] / thickness;
            out.emplace_back(remaining.x + offset, remaining.y, width, thickness);
            offset += width;
        }
        remaining = {remaining.x, remaining.y + thickness, remaining.width, std::max(remaining.height - thickness, 0.0)};
    }
}

} // namespace

std::vector<LaidOutTreemapRect> TreemapLayoutEngine::layout(const TreemapRectNode* root, const QRectF& target, int maxLeaves)
{
    if (!root || !(target.width() > 0 && target.height() > 0))
        return {};
    Leaves leaves = drawableLeaves(*root);
    if (leaves.empty())
        return {};
    std::size_t keep = std::min(static_cast<std::size_t>(std::max(maxLeaves, 1)), leaves.size());
    sortLargestFirst(leaves, keep);
    const std::vector<std::int64_t> folded = foldedSums(leaves, keep);

    Placement result = build(leaves, folded, keep, target);
    while (keep > 1) {
        const std::size_t tiny = result.tinyKeptCells();
        if (tiny == 0)
            break;
        // Lowered by the number of small cells at once, not one at a time.
        keep = tiny >= keep ? 1 : keep - tiny;
        result = build(leaves, folded, keep, target);
    }
    return result.cells();
}

std::vector<TreemapRectNode> TreemapLayoutEngine::leaves(const TreemapRectNode& root)
{
    Leaves sorted = drawableLeaves(root);
    sortLargestFirst(sorted, sorted.size());
    std::vector<TreemapRectNode> out;
    out.reserve(sorted.size());
    for (const TreemapRectNode* leaf : sorted)
        out.push_back(*leaf);
    return out;
}

std::vector<QRectF> TreemapLayoutEngine::squarify(const std::vector<double>& weights, const QRectF& rect)
{
    if (weights.empty())
        return {};
    double total = 0;
    for (double w : weights)
        total += w;
    if (!(total > 0 && rect.width() > 0 && rect.height() > 0))
        return std::vector<QRectF>(weights.size(), QRectF(0, 0, 0, 0));

    const double scale = rect.width() * rect.height() / total;
    std::vector<double> areas;
    areas.reserve(weights.size());
    for (double w : weights)
        areas.push_back(scale * w);

    std::vector<QRectF> out;
    out.reserve(weights.size());
    Remaining remaining{rect.x(), rect.y(), rect.width(), rect.height()};
    std::size_t rowStart = 0;
    RowStats row;
    std::size_t i = 0;
    while (i < areas.size()) {
        const double side = std::min(remaining.width, remaining.height);
        const RowStats candidate = row.adding(areas[i]);
        // A NaN ratio compares false and so closes the row.
        if (row.count == 0 || worstRatio(candidate, side) <= worstRatio(row, side)) {
            row = candidate;
            ++i;
        } else {
            place(areas, rowStart, i, remaining, out);
            rowStart = i;
            row = {};
        }
    }
    if (row.count > 0)
        place(areas, rowStart, i, remaining, out);
    return out;
}
