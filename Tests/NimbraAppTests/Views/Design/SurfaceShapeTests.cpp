/*
 * Tests the outline geometry of rounded rectangles and capsules without painting anything. Each
 * test builds a path for a known rectangle and checks its bounds, its effective radius or which
 * points it contains. Probes just inside and just outside the expected curve pin it to a narrow
 * band.
 */
#include "NimbraApp/Views/Design/SurfaceShape.h"

#include <QtMath>

#include <gtest/gtest.h>

TEST(SurfaceShape, OutlineSpansTheRectangleExactly)
{
    const QRectF rect(10, 20, 200, 80);
    for (const SurfaceShape& shape : {SurfaceShape::roundedRect(18), SurfaceShape::capsule()}) {
        const QRectF bounds = shape.path(rect).boundingRect();
        EXPECT_NEAR(bounds.left(), rect.left(), 0.01);
        EXPECT_NEAR(bounds.top(), rect.top(), 0.01);
        EXPECT_NEAR(bounds.right(), rect.right(), 0.01);
        EXPECT_NEAR(bounds.bottom(), rect.bottom(), 0.01);
    }
}

TEST(SurfaceShape, ContinuousCornerEasesIntoTheEdgeOverALongerRun)
{
    const QRectF rect(0, 0, 200, 200);
    const QPainterPath continuous = SurfaceShape::roundedRect(40).path(rect);
    // A last argument of 0 gives the plain circular corner of the same radius, as the baseline for
    // comparison.
    const QPainterPath circular = continuousRoundedRect(rect, 40, 0);
    // Where the circle has already met the top edge, the continuous curve is still leaving it.
    for (const QPointF probe : {QPointF(30, 1.4), QPointF(45, 0.1)}) {
        EXPECT_TRUE(circular.contains(probe)) << probe.x();
        EXPECT_FALSE(continuous.contains(probe)) << probe.x();
    }
    // Both have met the edge well before the middle; the middle of the corner is the same circle.
    EXPECT_TRUE(continuous.contains(QPointF(70, 0.05)));
    // The corner circle is centred at (40, 40), so on the diagonal it passes through 40 - 40/√2,
    // about 11.72 on both axes.
    const qreal onArc = 40 - 40 / std::sqrt(2.0);
    EXPECT_TRUE(continuous.contains(QPointF(onArc + 0.2, onArc + 0.2)));
    EXPECT_FALSE(continuous.contains(QPointF(onArc - 0.2, onArc - 0.2)));
}

TEST(SurfaceShape, CapsuleEndsAreSemicircles)
{
    const QRectF rect(0, 0, 120, 30);
    const QPainterPath capsule = SurfaceShape::capsule().path(rect);
    EXPECT_DOUBLE_EQ(SurfaceShape::capsule().radiusIn(rect), 15);
    // Angles 100 to 240 sweep the left end, whose centre is (15, 15), half the height in from the
    // edge.
    for (int degrees = 100; degrees < 260; degrees += 20) {
        const qreal a = qDegreesToRadians(double(degrees));
        const QPointF inside(15 + 14.5 * std::cos(a), 15 + 14.5 * std::sin(a));
        const QPointF outside(15 + 15.5 * std::cos(a), 15 + 15.5 * std::sin(a));
        EXPECT_TRUE(capsule.contains(inside)) << degrees;
        EXPECT_FALSE(capsule.contains(outside)) << degrees;
    }
}

TEST(SurfaceShape, InsideStrokeRunsHalfAWidthInsideTheEdge)
{
    const QRectF rect(0, 0, 100, 60);
    const QRectF stroke = SurfaceShape::roundedRect(18).insideStrokePath(rect, 1.5).boundingRect();
    // A 1.5 wide pen centred 0.75 inside covers exactly the outermost 1.5 units.
    EXPECT_NEAR(stroke.left(), 0.75, 0.01);
    EXPECT_NEAR(stroke.bottom(), 59.25, 0.01);
    // A radius of 18 does not fit a height of 20, so it is limited to half of it.
    EXPECT_DOUBLE_EQ(SurfaceShape::roundedRect(18).radiusIn(QRectF(0, 0, 100, 20)), 10);
}
