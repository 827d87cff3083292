/*
 * Computes the gauge ring's shape from a frame and a fraction, keeping no state. pointAt and arc
 * both build on circle, so points and stroke share one centre and radius.
 */
#include "NimbraApp/Views/Health/RadialArcGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace RadialArcGeometry {

double displayFraction(double fraction) noexcept
{
    // Tested first because clamp would let NaN through; infinity also gives 0, not 1.
    if (!std::isfinite(fraction))
        return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

QRectF circle(const QRectF& frame)
{
    // A 98 by 84 frame gives an 84 square, inset 7 on the left and right.
    const double side = std::min(frame.width(), frame.height());
    return {frame.center().x() - side / 2, frame.center().y() - side / 2, side, side};
}

QPointF pointAt(const QRectF& frame, double clockwiseDegrees)
{
    const QRectF square = circle(frame);
    const double radians = clockwiseDegrees * std::numbers::pi / 180;
    // Screen y grows downwards, so a clockwise turn moves the point down first.
    return {square.center().x() + square.width() / 2 * std::cos(radians), square.center().y() + square.height() / 2 * std::sin(radians)};
}

QPainterPath arc(const QRectF& frame, double fraction)
{
    QPainterPath path;
    const double shown = displayFraction(fraction);
    if (shown <= 0)
        return path;
    // QPainterPath turns counter-clockwise for positive angles.
    const QRectF square = circle(frame);
    path.arcMoveTo(square, -startDegrees);
    // Half a fill sweeps 105 degrees from 165 to 270, the top.
    path.arcTo(square, -startDegrees, -sweepDegrees * shown);
    return path;
}

} // namespace RadialArcGeometry
