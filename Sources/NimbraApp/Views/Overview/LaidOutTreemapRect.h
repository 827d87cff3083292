#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QRectF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

// One drawn cell of the treemap: a leaf of the reclaimable-space tree, or the single aggregate
// ("other") that stands for every leaf too small to keep a cell of its own. The aggregate carries
// the English texts "other"/"Other"; views translate them. Equality is exact, the rectangle
// included (QRectF's own comparison is fuzzy).
struct LaidOutTreemapRect {
    QString id;
    QString title;
    std::int64_t bytes = 0;
    std::optional<CleanupCategoryKind> category;
    std::optional<QUuid> candidateID;
    QRectF rect;
    bool isOther = false;
    int otherCount = 0; // leaves folded into the aggregate; 0 for every other cell

    friend bool operator==(const LaidOutTreemapRect& a, const LaidOutTreemapRect& b) noexcept
    {
        return a.id == b.id && a.title == b.title && a.bytes == b.bytes && a.category == b.category
            && a.candidateID == b.candidateID && a.rect.x() == b.rect.x() && a.rect.y() == b.rect.y()
            && a.rect.width() == b.rect.width() && a.rect.height() == b.rect.height() && a.isOther == b.isOther
            && a.otherCount == b.otherCount;
    }
};
