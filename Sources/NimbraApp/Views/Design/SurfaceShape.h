#pragma once

#include <QPainterPath>
#include <QRectF>

// The outline of a surface: a rounded rectangle or a capsule, both with continuous ("squircle")
// corners, where the curvature eases into the straight edges instead of jumping to a circle.
class SurfaceShape {
public:
    [[nodiscard]] static SurfaceShape roundedRect(qreal cornerRadius) { return SurfaceShape(false, cornerRadius); }
    [[nodiscard]] static SurfaceShape capsule() { return SurfaceShape(true, 0); }

    [[nodiscard]] bool isCapsule() const { return capsule_; }
    // The radius used in `rect`: half the shorter side for a capsule, else the corner radius
    // limited to half the shorter side.
    [[nodiscard]] qreal radiusIn(const QRectF& rect) const;
    [[nodiscard]] QPainterPath path(const QRectF& rect) const;
    // The outline on which a border of `width` is stroked so that it lies inside the shape's edge:
    // the rectangle inset by half the width, the radius reduced by as much.
    [[nodiscard]] QPainterPath insideStrokePath(const QRectF& rect, qreal width) const;

    friend bool operator==(const SurfaceShape&, const SurfaceShape&) = default;

private:
    SurfaceShape(bool capsule, qreal radius) : capsule_(capsule), radius_(radius) {}

    bool capsule_;
    qreal radius_;
};

// A continuous-corner rounded rectangle. `smoothing` 0 gives circular corners; the default is the
// usual continuous curve. The smoothing shrinks where the rectangle is too small to hold it.
[[nodiscard]] QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius, qreal smoothing = 0.6);
