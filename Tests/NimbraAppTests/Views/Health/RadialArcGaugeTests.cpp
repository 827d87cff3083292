#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/FittedTextLine.h"
#include "NimbraApp/Views/Health/RadialArcGaugeView.h"
#include "NimbraApp/Views/Health/RadialArcGeometry.h"
#include "TestSupport/EventLoopWait.h"

#include <QFontMetricsF>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double epsilon = 1e-6;
// Arcs are drawn as Bézier curves, true to the circle within a few hundredths of a point.
constexpr double onCircle = 0.05;

void expectNear(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), onCircle);
    EXPECT_NEAR(actual.y(), expected.y(), onCircle);
}

QPointF pathStart(const QPainterPath& path) { return path.elementAt(0); }

// A gauge in a window of its own whose design environment the test sets.
struct GaugeWindow {
    explicit GaugeWindow(RadialArcGaugeView::Content content, AccessibilitySettings settings = {true, false, false})
    {
        DesignTest::useInterfaceFont();
        environment = DesignEnvironment::install(&window);
        environment->setAccessibility(settings);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        gauge = new RadialArcGaugeView(std::move(content), &window);
        layout->addWidget(gauge);
        window.resize(240, gauge->sizeHint().height());
    }

    QWidget window;
    DesignEnvironment* environment = nullptr;
    RadialArcGaugeView* gauge = nullptr;
};

RadialArcGaugeView::Content gaugeContent(double fraction, QColor tint = QColor(255, 0, 255))
{
    return {QStringLiteral("40%"), QStringLiteral("SSD LIFE"), QStringLiteral("38°C · Verified"), fraction, tint};
}

// How many pixels of the picture are close to `colour`.
int pixelsNear(const QImage& picture, QColor colour)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += DesignTest::colourDistance(picture.pixelColor(x, y), colour) < 40 ? 1 : 0;
    return count;
}

} // namespace

TEST(RadialArcGeometry, TheDisplayFractionIsLimitedAndIgnoresWhatIsNotANumber)
{
    const std::pair<double, double> cases[] = {
        {0, 0},
        {0.4, 0.4},
        {1, 1},
        {1.2, 1},
        {-0.3, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [fraction, shown] : cases)
        EXPECT_EQ(RadialArcGeometry::displayFraction(fraction), shown) << fraction;
}

TEST(RadialArcGeometry, TheArcRunsClockwiseOverTheTopFromBelowTheLeftToBelowTheRight)
{
    const QRectF frame(10, 20, RadialArcGeometry::frameWidth, RadialArcGeometry::frameHeight);
    EXPECT_EQ(RadialArcGeometry::circle(frame), QRectF(17, 20, 84, 84)) << "inscribed: 84 across, centred in the 98 by 84 frame";
    const QPointF centre(59, 62);
    const double r = 42;
    const double below = r * std::sin(15 * M_PI / 180); // 15 degrees under the horizontal
    const double across = r * std::cos(15 * M_PI / 180);

    const QPainterPath track = RadialArcGeometry::arc(frame, 1);
    expectNear(pathStart(track), {centre.x() - across, centre.y() + below});
    expectNear(track.currentPosition(), {centre.x() + across, centre.y() + below});
    EXPECT_NEAR(track.boundingRect().top(), centre.y() - r, onCircle) << "passes over the top";
    EXPECT_NEAR(track.boundingRect().bottom(), centre.y() + below, onCircle) << "the gap of 150 degrees is at the bottom";
    EXPECT_NEAR(track.length(), r * 210 * M_PI / 180, 0.2);

    expectNear(RadialArcGeometry::arc(frame, 0.5).currentPosition(), {centre.x(), centre.y() - r});
    expectNear(pathStart(RadialArcGeometry::arc(frame, 0.5)), pathStart(track));
    expectNear(RadialArcGeometry::pointAt(frame, 165), pathStart(track));
    EXPECT_TRUE(RadialArcGeometry::arc(frame, 0).isEmpty());
    EXPECT_NEAR(RadialArcGeometry::arc(frame, 3).length(), track.length(), epsilon) << "never past the end";
}

TEST(RadialArcGauge, AnEmptyFillDrawsOnlyTheTrackAndAFullOneTheWholeOfIt)
{
    const QColor tint(255, 0, 255);
    GaugeWindow empty(gaugeContent(0, tint));
    EXPECT_EQ(pixelsNear(DesignTest::render(empty.window), tint), 0) << "no arc, not even the dot of a round cap";

    for (double fraction : {1.0, 1.7}) {
        GaugeWindow full(gaugeContent(fraction, tint));
        const QImage picture = DesignTest::render(full.window);
        const QRectF frame = full.gauge->ringFrame();
        for (double degrees : {170.0, 270.0, 10.0}) {
            const QPoint at = RadialArcGeometry::pointAt(frame, degrees).toPoint();
            EXPECT_LT(DesignTest::colourDistance(picture.pixelColor(at), tint), 40) << fraction << " at " << degrees;
        }
        const QPoint gap = RadialArcGeometry::pointAt(frame, 90).toPoint();
        EXPECT_GT(DesignTest::colourDistance(picture.pixelColor(gap), tint), 100) << "the bottom stays open";
    }
}

TEST(RadialArcGauge, UnderReduceMotionTheFillIsSetAtOnceWhenShownAndOnEveryChange)
{
    GaugeWindow host(gaugeContent(0.4));
    EXPECT_EQ(host.gauge->animatedFraction(), 0) << "nothing is drawn before the tile is shown";
    host.window.show();
    EXPECT_DOUBLE_EQ(host.gauge->animatedFraction(), 0.4);
    host.gauge->setContent(gaugeContent(0.7));
    EXPECT_DOUBLE_EQ(host.gauge->animatedFraction(), 0.7);
    EXPECT_FALSE(AppMotion::running(host.gauge, "animatedFraction"));
}

TEST(RadialArcGauge, ANewTileGrowsFromZeroAndAChangeMovesOnFromTheFillShown)
{
    GaugeWindow host(gaugeContent(0.4), {});
    host.window.show();
    EXPECT_TRUE(AppMotion::running(host.gauge, "animatedFraction")) << "the tile grows when shown";
    ASSERT_TRUE(waitUntil([&] { return !AppMotion::running(host.gauge, "animatedFraction"); }));
    EXPECT_DOUBLE_EQ(host.gauge->animatedFraction(), 0.4);

    host.gauge->setContent(gaugeContent(0.6));
    EXPECT_TRUE(AppMotion::running(host.gauge, "animatedFraction"));
    double lowest = host.gauge->animatedFraction();
    ASSERT_TRUE(waitUntil([&] {
        lowest = std::min(lowest, host.gauge->animatedFraction());
        return !AppMotion::running(host.gauge, "animatedFraction");
    }));
    EXPECT_GE(lowest, 0.4 - epsilon) << "from the fill it showed, not from 0";
    EXPECT_DOUBLE_EQ(host.gauge->animatedFraction(), 0.6);

    host.gauge->setContent(gaugeContent(1.2));
    ASSERT_TRUE(waitUntil([&] { return !AppMotion::running(host.gauge, "animatedFraction"); }));
    host.gauge->setContent(gaugeContent(1.5));
    EXPECT_FALSE(AppMotion::running(host.gauge, "animatedFraction")) << "the display fraction stayed 1";
}

TEST(RadialArcGauge, ReadsAsOneElementAndKeepsItsTextsOnOneLine)
{
    RadialArcGaugeView::Content long_ = gaugeContent(0.5);
    long_.subtitle = QStringLiteral("1104 cycles · Service Recommended · and a good deal more that cannot fit");
    GaugeWindow host(long_);
    host.window.resize(180, host.window.height());
    host.window.show();
    EXPECT_EQ(host.gauge->accessibleName(), QStringLiteral("SSD LIFE"));
    EXPECT_EQ(host.gauge->accessibleDescription(), QStringLiteral("40%, ") + long_.subtitle);
    EXPECT_TRUE(host.gauge->shownSubtitle().endsWith(QStringLiteral("…")));
    EXPECT_EQ(host.gauge->toolTip(), long_.subtitle) << "the elided line is there in full";

    const QFont font = AppFont::fontOfSize(20, QFont::Bold);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(QStringLiteral("1234567%"));
    const FittedTextLine::Fit slight = FittedTextLine::fit(font, QStringLiteral("1234567%"), natural * 0.9, 0.85);
    EXPECT_EQ(slight.text, QStringLiteral("1234567%")) << "first it shrinks";
    EXPECT_NEAR(slight.scale, 0.9, 1e-6);
    const FittedTextLine::Fit tight = FittedTextLine::fit(font, QStringLiteral("1234567%"), natural * 0.5, 0.85);
    EXPECT_EQ(tight.scale, 0.85) << "never below 85 %";
    EXPECT_TRUE(tight.text.endsWith(QStringLiteral("…")));
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(tight.text) * tight.scale, natural * 0.5);
}

TEST(RadialArcGauge, IncreasedContrastStrengthensTheBorder)
{
    GaugeWindow host(gaugeContent(0.5));
    EXPECT_EQ(host.gauge->borderWidth(), 1.0);
    host.environment->setAccessibility({true, false, true});
    EXPECT_EQ(host.gauge->borderWidth(), 1.5);
    EXPECT_EQ(host.gauge->borderColor(), ThemeSurface::borderStrong());
}
