/*
 * Builds treemap node trees from the bottom up, for tests that need a tree without a scan behind
 * it. Leaves go into a category and categories into a root, and both of those levels take their
 * bytes from the sum of their direct children.
 */
#pragma once

#include "NimbraCore/Models/Scanning/TreemapRectNode.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <initializer_list>
#include <vector>

// Small trees for the treemap tests: a root over category nodes over candidate leaves.
namespace TreemapTestTrees {

// Each call draws a new candidate UUID, so two leaves given the same id string still differ as
// candidates.
inline TreemapRectNode leaf(const QString& id, std::int64_t bytes,
                            CleanupCategoryKind kind = CleanupCategoryKind::appCaches)
{
    return {id, QStringLiteral("item ") + id, bytes, kind, QUuid::createUuid(), {}};
}

inline TreemapRectNode category(CleanupCategoryKind kind, std::vector<TreemapRectNode> leaves)
{
    std::int64_t sum = 0;
    for (const auto& l : leaves)
        sum += l.bytes;
    // The sum is finished before the vector is moved from.
    return {rawValue(kind), rawValue(kind), sum, kind, std::nullopt, std::move(leaves)};
}

inline TreemapRectNode root(std::vector<TreemapRectNode> children)
{
    std::int64_t sum = 0;
    for (const auto& c : children)
        sum += c.bytes;
    return {QStringLiteral("root"), QStringLiteral("Reclaimable"), sum, std::nullopt, std::nullopt, std::move(children)};
}

// One category holding leaves of the given sizes, ids "0", "1", ...
inline TreemapRectNode flat(std::initializer_list<std::int64_t> sizes)
{
    std::vector<TreemapRectNode> leaves;
    int i = 0;
    // Sizes {5, 3} give leaves "0" and "1", a category of 8 and a root of 8.
    for (auto s : sizes)
        leaves.push_back(leaf(QString::number(i++), s));
    return root({category(CleanupCategoryKind::appCaches, std::move(leaves))});
}

} // namespace TreemapTestTrees
