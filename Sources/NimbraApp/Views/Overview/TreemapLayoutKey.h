#pragma once

#include "NimbraCore/Models/Scanning/TreemapRectNode.h"

#include <QSizeF>
#include <QString>

#include <vector>

// What the cached treemap layout depends on: the drawing size and the tree. Besides the summary
// text of the root's children (bytes and child counts per category), the key holds every leaf's
// own identity, so a refresh that brings new candidates with unchanged sizes (a rescan, a Trash
// refresh) still lays the map out again instead of keeping the old cells' ids and caution marks.
// Equal exactly when the sizes are exactly equal and the tree summaries match leaf for leaf.
class TreemapLayoutKey {
public:
    TreemapLayoutKey() = default;
    TreemapLayoutKey(const QSizeF& size, const TreemapRectNode* root);

    // "" without a root; otherwise the root's bytes, "-", then per child of the root in stored
    // order "id:bytes:childCount", joined by ",". Example: 300-trash:200:3,appLogs:100:1.
    [[nodiscard]] static QString signature(const TreemapRectNode* root);

    friend bool operator==(const TreemapLayoutKey&, const TreemapLayoutKey&) = default;

private:
    struct Leaf {
        QString id;
        QString title;
        std::int64_t bytes = 0;
        std::optional<CleanupCategoryKind> category;
        std::optional<QUuid> candidateID;
        friend bool operator==(const Leaf&, const Leaf&) = default;
    };

    double width_ = 0;
    double height_ = 0;
    QString signature_;
    std::vector<Leaf> leaves_; // depth first, every leaf whatever its size
};
