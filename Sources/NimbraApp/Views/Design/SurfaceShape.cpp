#include "NimbraApp/Views/Design/SurfaceShape.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct CornerParameters {
    qreal radius; // of the circular middle section
    qreal p;      // length of edge the corner takes
    qreal a, b, c, d, arcChord;
};

// The corner is a circular arc between two cubic transitions; smoothing widens the transitions and
// shortens the arc. `budget` is the most edge a corner may take.
CornerParameters cornerParameters(qreal radius, qreal smoothing, qreal budget)
{
    const qreal r = std::min(radius, budget);
    if (r <= 0)
        return {0, 0, 0, 0, 0, 0, 0};
    const qreal s = std::clamp(std::min(smoothing, budget / r - 1), 0.0, 1.0);
    const qreal p = std::min((1 + s) * r, budget);
    const qreal arcMeasure = 90 * (1 - s);
    const qreal arcChord = std::sin(qDegreesToRadians(arcMeasure / 2)) * r * std::sqrt(2.0);
    const qreal alpha = (90 - arcMeasure) / 2;
    const qreal p3ToP4 = r * std::tan(qDegreesToRadians(alpha / 2));
    const qreal beta = 45 * s;
    const qreal c = p3ToP4 * std::cos(qDegreesToRadians(beta));
    const qreal d = c * std::tan(qDegreesToRadians(beta));
    const qreal b = (p - arcChord - c - d) / 3;
    return {r, p, 2 * b, b, c, d, arcChord};
}

struct Corner {
    QPointF vertex;
    QPointF back;    // unit vector along the edge the outline arrives on, pointing away from the corner
    QPointF forward; // unit vector along the edge it leaves on
};

QPointF at(const Corner& corner, qreal alongBack, qreal alongForward)
{
    return corner.vertex + corner.back * alongBack + corner.forward * alongForward;
}

qreal dotProduct(QPointF u, QPointF v) { return u.x() * v.x() + u.y() * v.y(); }

// Appends a circular arc from the current point to `end` around `centre` as one cubic.
void arcTo(QPainterPath& path, QPointF centre, QPointF end, qreal radius)
{
    const QPointF start = path.currentPosition();
    const QPointF rs = (start - centre) / radius;
    const QPointF re = (end - centre) / radius;
    const QPointF chord = end - start;
    QPointF ts(-rs.y(), rs.x());
    if (dotProduct(ts, chord) < 0)
        ts = -ts;
    QPointF te(-re.y(), re.x());
    if (dotProduct(te, chord) < 0)
        te = -te;
    const qreal angle = std::acos(std::clamp(dotProduct(rs, re), -1.0, 1.0));
    const qreal k = 4.0 / 3.0 * std::tan(angle / 4) * radius;
    path.cubicTo(start + ts * k, end - te * k, end);
}

void appendCorner(QPainterPath& path, const Corner& corner, const CornerParameters& q)
{
    path.lineTo(at(corner, q.p, 0));
    if (q.radius <= 0)
        return;
    const QPointF arcStart = at(corner, q.p - q.a - q.b - q.c, q.d);
    path.cubicTo(at(corner, q.p - q.a, 0), at(corner, q.p - q.a - q.b, 0), arcStart);
    arcTo(path, at(corner, q.radius, q.radius), at(corner, q.d, q.p - q.a - q.b - q.c), q.radius);
    path.cubicTo(at(corner, 0, q.p - q.a - q.b), at(corner, 0, q.p - q.a), at(corner, 0, q.p));
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius, qreal smoothing)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const CornerParameters q = cornerParameters(radius, smoothing, std::min(rect.width(), rect.height()) / 2);
    const std::array<Corner, 4> corners = {{
        {rect.topRight(), {-1, 0}, {0, 1}},
        {rect.bottomRight(), {0, -1}, {-1, 0}},
        {rect.bottomLeft(), {1, 0}, {0, -1}},
        {rect.topLeft(), {0, 1}, {1, 0}},
    }};
    path.moveTo(rect.left() + q.p, rect.top());
    for (const Corner& corner : corners)
        appendCorner(path, corner, q);
    path.closeSubpath();
    return path;
}

qreal SurfaceShape::radiusIn(const QRectF& rect) const
{
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    return capsule_ ? half : std::min(radius_, half);
}

QPainterPath SurfaceShape::path(const QRectF& rect) const { return continuousRoundedRect(rect, radiusIn(rect)); }

QPainterPath SurfaceShape::insideStrokePath(const QRectF& rect, qreal width) const
{
    const qreal inset = width / 2;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    return continuousRoundedRect(inner, std::max<qreal>(0, radiusIn(rect) - inset));
}
