/*
 * Divides the circle among chart entries, finds the slice under a point and builds the outline of
 * a sector. compute drops empty entries, lets sweeps assign each of the others its angle, then
 * cuts a gap from both ends. hitTest and DonutSectorShape::path read the resulting angles in the
 * same clockwise convention and share innerRatio, so what is drawn and what responds to the
 * pointer line up.
 */
#include "NimbraApp/Views/Overview/DonutSliceLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The sweep of every kept entry: proportional, except that entries whose share would fall under the
// minimum are locked at the minimum and the rest is shared out again among the others.
std::vector<double> sweeps(const std::vector<double>& raw, double minimum)
{
    const std::size_t n = raw.size();
    std::vector<double> sweep(n, 0.0);
    std::vector<bool> locked(n, false);
    // Each repeated pass has locked at least one more entry, so the loop ends. Totals 98, 1 and 1
    // give raw sweeps 352.8, 3.6 and 3.6 with a minimum of 6: the first pass locks the two small
    // ones, the second gives the large one the remaining 348.
    for (;;) {
        double lockedSum = 0;
        double rawSum = 0;
        bool anyUnlocked = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (locked[i]) {
                lockedSum += minimum;
            } else {
                rawSum += raw[i];
                anyUnlocked = true;
            }
        }
        if (!anyUnlocked)
            break;
        const double remaining = std::max(360.0 - lockedSum, 0.0);
        bool lockedNow = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (locked[i])
                continue;
            // Avoids dividing by zero; written as a negation so that NaN is caught too.
            if (!(rawSum > 0)) {
                sweep[i] = minimum;
                continue;
            }
            const double s = remaining * (raw[i] / rawSum);
            if (s < minimum) {
                locked[i] = true;
                lockedNow = true;
            } else {
                // Provisional if this pass also locks an entry: the next pass works out a smaller
                // remainder and overwrites it.
                sweep[i] = s;
            }
        }
        if (!lockedNow)
            break;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (locked[i])
            sweep[i] = minimum;
    }
    return sweep;
}

} // namespace

std::vector<DonutSlice> DonutSliceLayout::compute(const std::vector<CategoryChartEntry>& entries,
                                                  const std::function<QString(CleanupCategoryKind)>& englishTitle)
{
    std::vector<CategoryChartEntry> kept;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept), [](const auto& e) { return e.total >= 1; });
    if (kept.empty())
        return {};
    // Returned early because the general path would cut a gap into the ring.
    if (kept.size() == 1)
        return {{kept[0].kind, englishTitle(kept[0].kind), kept[0].total, -90, 270}};

    // Summed in double: the 64-bit sum of huge totals could overflow.
    double sum = 0;
    // Every kept total is at least 1, so the sum is positive and the division below is defined.
    for (const auto& e : kept)
        sum += static_cast<double>(e.total);
    std::vector<double> raw;
    raw.reserve(kept.size());
    for (const auto& e : kept)
        raw.push_back(static_cast<double>(e.total) / sum * 360.0);
    // The minimum is 6 degrees up to 30 entries and shrinks after that, to 4.5 for 40. Locked
    // entries can thus take at most 180 degrees together, which leaves room for the rest.
    const double minimum = std::min(180.0 / static_cast<double>(kept.size()), 6.0);
    const std::vector<double> sweep = sweeps(raw, minimum);

    std::vector<DonutSlice> slices;
    slices.reserve(kept.size());
    double cursor = -90;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Taken off both ends, at most 1.2 degrees each. A sweep of 6 loses 0.9 twice and is drawn
        // 4.2 wide; being proportional, the gap never uses up a small slice. The cursor still
        // advances by the whole sweep.
        const double gap = std::min(sweep[i] * 0.15, 1.2);
        const double start = cursor + gap;
        cursor += sweep[i];
        slices.push_back({kept[i].kind, englishTitle(kept[i].kind), kept[i].total, start, cursor - gap});
    }
    return slices;
}

std::optional<CleanupCategoryKind> DonutSliceLayout::hitTest(const QPointF& point, const QSizeF& size,
                                                             const std::vector<DonutSlice>& slices)
{
    const double radius = std::min(size.width(), size.height()) / 2;
    if (radius <= 1)
        return std::nullopt;
    const double dx = point.x() - size.width() / 2;
    const double dy = point.y() - size.height() / 2;
    const double ratio = std::hypot(dx, dy) / radius;
    // The outer bound is 1.0 although sectors at rest are drawn to 0.92, so a hit does not depend
    // on whether the sector has grown.
    if (ratio < innerRatio || ratio > 1.0)
        return std::nullopt;
    double angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    // atan2 gives -180 to 180, while slices run from -90 to 270. A point up and to the left at
    // -135 becomes 225.
    if (angle < -90)
        angle += 360;
    for (const DonutSlice& slice : slices) {
        if (slice.startDegrees <= angle && angle <= slice.endDegrees)
            return slice.kind;
    }
    return std::nullopt;
}

QPainterPath DonutSectorShape::path(const QRectF& rect) const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const double radius = std::min(rect.width(), rect.height()) / 2;
    if (!(radius > 1) || !(startDegrees < endDegrees))
        return path;
    const QPointF centre = rect.center();
    const double inner = DonutSliceLayout::innerRatio * radius;
    const double outer = outerRatio * radius;
    const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
    const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);

    // QPainterPath counts angles counter-clockwise on screen, ours clockwise: negate them.
    if (endDegrees - startDegrees >= 359.5) {
        // The two circles run in opposite directions, so their windings cancel in the hole; in the
        // same direction the hole would be filled.
        path.arcMoveTo(outerBox, 90);
        path.arcTo(outerBox, 90, -360);
        path.closeSubpath();
        path.moveTo(centre.x(), centre.y() - inner);
        path.arcTo(innerBox, 90, 360);
        path.closeSubpath();
        return path;
    }
    const double sweep = endDegrees - startDegrees;
    path.arcMoveTo(outerBox, -startDegrees);
    path.arcTo(outerBox, -startDegrees, -sweep);
    // arcTo first draws a line from the current point to the start of its arc, which makes the
    // radial edge at endDegrees. Closing the subpath draws the edge at startDegrees.
    path.arcTo(innerBox, -endDegrees, sweep);
    path.closeSubpath();
    return path;
}
