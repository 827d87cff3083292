#pragma once

#include "NimbraApp/Views/Overview/CategoryChartEntry.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Angles are degrees; 0 points right and angles grow clockwise on screen (y down), so the ring runs
// from -90 (twelve o'clock) to 270.

// One sector of the ring, identified by its kind. start and end are the drawn sector, inside the
// gaps that separate it from its neighbours.
struct DonutSlice {
    CleanupCategoryKind kind;
    QString title; // the category's English title; carried, not shown
    std::int64_t bytes = 0;
    double startDegrees = 0;
    double endDegrees = 0;

    friend bool operator==(const DonutSlice&, const DonutSlice&) = default;
};

// Turns chart entries into slices and answers hit tests. Pure functions.
class DonutSliceLayout {
public:
    DonutSliceLayout() = delete;

    // Entries below 1 byte get no slice. Every slice gets at least min(180 / n, 6) degrees, taken
    // proportionally from the larger ones; a single slice is a full ring without gaps.
    [[nodiscard]] static std::vector<DonutSlice> compute(const std::vector<CategoryChartEntry>& entries,
                                                         const std::function<QString(CleanupCategoryKind)>& englishTitle);

    // The slice under a point of the square the ring is drawn in (origin top-left). Only the band
    // from 0.64 to 1.0 of the radius hits (bounds included); the hole, the outside and the gaps
    // between sectors hit nothing, as does any frame whose shorter side is 2 points or less.
    [[nodiscard]] static std::optional<CleanupCategoryKind> hitTest(const QPointF& point, const QSizeF& size,
                                                                   const std::vector<DonutSlice>& slices);

    static constexpr double innerRatio = 0.64;
};

// One annular sector between innerRatio and outerRatio of the half side of a rectangle.
struct DonutSectorShape {
    double startDegrees = -90;
    double endDegrees = 270;
    double outerRatio = 0.92; // the only value a widget animates

    // Empty when the half side is 1 point or less or start is not before end; a sweep of at least
    // 359.5 degrees is a full annulus (non-zero winding keeps the hole empty).
    [[nodiscard]] QPainterPath path(const QRectF& rect) const;
};
