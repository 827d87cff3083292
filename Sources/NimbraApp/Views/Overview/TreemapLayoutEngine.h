#pragma once

#include "NimbraApp/Views/Overview/LaidOutTreemapRect.h"
#include "NimbraCore/Models/Scanning/TreemapRectNode.h"

#include <QRectF>

#include <vector>

// Lays the leaves of the reclaimable-space tree out as squarified rectangles (rows whose worst
// aspect ratio stays close to 1, each laid along the shorter side of what is left, largest cells at
// the top left). The largest leaves keep their own cells and the rest fold into one aggregate; the
// number kept shrinks until every kept cell is at least 6 points wide and high, or only one leaf is
// kept. Pure functions of their arguments, safe on any thread.
class TreemapLayoutEngine {
public:
    TreemapLayoutEngine() = delete;

    // Cells in placement order (largest first). Empty without a root, without a target of positive
    // width and height, or without a leaf of at least 1 byte. maxLeaves below 1 counts as 1.
    [[nodiscard]] static std::vector<LaidOutTreemapRect> layout(const TreemapRectNode* root, const QRectF& target,
                                                                int maxLeaves);

    // The drawable leaves (at least 1 byte), depth first, then stably sorted largest first. A
    // root without children is its own only leaf.
    [[nodiscard]] static std::vector<TreemapRectNode> leaves(const TreemapRectNode& root);

    // One rectangle per weight, in input order. Weights that do not sum to more than 0, or a
    // rectangle without positive width and height, give zero rectangles.
    [[nodiscard]] static std::vector<QRectF> squarify(const std::vector<double>& weights, const QRectF& rect);

    // The smallest cell side (in points) that a kept leaf may have before the cap is lowered.
    static constexpr double minimumCellSide = 6.0;
};
