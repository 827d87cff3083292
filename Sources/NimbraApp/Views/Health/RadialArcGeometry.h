#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

// The ring of a radial arc gauge: a 210-degree arc of the circle inscribed in the ring's frame,
// open at the bottom. Angles are measured clockwise on screen from the circle's rightmost point:
// the arc starts at 165 degrees (just below the leftmost point), passes over the top and ends at
// 375, that is 15 degrees (just below the rightmost point). Pure.
namespace RadialArcGeometry {

inline constexpr double frameWidth = 98;
inline constexpr double frameHeight = 84;
inline constexpr double lineWidth = 9;
inline constexpr double startDegrees = 165;
inline constexpr double sweepDegrees = 210;

// The fill drawn for a target: limited to 0...1, and 0 for a value that is not finite.
[[nodiscard]] double displayFraction(double fraction) noexcept;
// The square of the circle inscribed in `frame`, centred on it.
[[nodiscard]] QRectF circle(const QRectF& frame);
// The point of the circle at the given clockwise angle.
[[nodiscard]] QPointF pointAt(const QRectF& frame, double clockwiseDegrees);
// The centre line of the arc from the start to startDegrees + sweepDegrees × fraction (the
// fraction limited to 0...1); an empty path for 0.
[[nodiscard]] QPainterPath arc(const QRectF& frame, double fraction);

} // namespace RadialArcGeometry
