#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "TestSupport/EventLoopWait.h"

#include "NimbraApp/Views/Design/AnimatedSegmentBar.h"
#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/StaggeredAppearModifier.h"
#include "NimbraApp/Views/Design/SurfaceEffect.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QAbstractAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using DesignTest::spin;

TEST(AppMotion, SpringsStartAtRestSettleOnTargetAndOvershootLittle)
{
    for (const SpringCurve* curve : {&AppMotion::snappy, &AppMotion::fluid, &AppMotion::barGrow}) {
        SCOPED_TRACE(curve->response);
        EXPECT_DOUBLE_EQ(curve->valueAt(0), 0);
        EXPECT_NEAR(curve->valueAt(curve->settlingSeconds()), 1, 0.001);
        EXPECT_DOUBLE_EQ(AppMotion::progress(*curve, 1), 1);
        double peak = 0;
        for (double t = 0; t < curve->settlingSeconds(); t += 0.001)
            peak = std::max(peak, curve->valueAt(t));
        EXPECT_GT(peak, 1.0);  // under-damped: a slight overshoot
        EXPECT_LT(peak, 1.02); // damping 0.82 or more keeps it under 2 %
    }
    // A slower response takes longer to settle.
    EXPECT_LT(AppMotion::snappy.durationMilliseconds(), AppMotion::fluid.durationMilliseconds());
    EXPECT_LT(AppMotion::fluid.durationMilliseconds(), AppMotion::barGrow.durationMilliseconds());
    EXPECT_GT(AppMotion::snappy.valueAt(0.1), AppMotion::barGrow.valueAt(0.1));
}

TEST(AppMotion, ReduceMotionSetsTheValueAtOnceAndTheNewestChangeWins)
{
    QObject target;
    target.setProperty("level", 0.0);
    EXPECT_EQ(AppMotion::animate(&target, "level", 5.0, AppMotion::snappy, true), nullptr);
    EXPECT_DOUBLE_EQ(target.property("level").toDouble(), 5.0);

    QAbstractAnimation* motion = AppMotion::animate(&target, "level", 10.0, AppMotion::snappy, false);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(AppMotion::running(&target, "level"), motion);
    motion->pause();
    motion->setCurrentTime(60);
    const double early = target.property("level").toDouble();
    EXPECT_GT(early, 5.0);
    EXPECT_LT(early, 10.0);
    motion->setCurrentTime(motion->duration());
    EXPECT_DOUBLE_EQ(target.property("level").toDouble(), 10.0);

    motion = AppMotion::animate(&target, "level", 20.0, AppMotion::snappy, false);
    motion->pause();
    AppMotion::animate(&target, "level", 2.0, AppMotion::snappy, true);
    EXPECT_EQ(AppMotion::running(&target, "level"), nullptr);
    DesignTest::settle();
    EXPECT_DOUBLE_EQ(target.property("level").toDouble(), 2.0);
}

TEST(AnimatedSegmentBar, LayoutFollowsTheClampingAndMinimumRules)
{
    struct Case {
        const char* name;
        double p, s, width, reveal;
        bool reduceMotion;
        double full, visible, gap, first, second;
        bool showFirst, showSecond;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"both zero: track only", 0, 0, 300, 1, false, 0, 0, 0, 0, 0, false, false},
        {"tiny share raised to the minimum", 0.001, 0, 300, 1, false, 6, 6, 0, 6, 0, true, false},
        {"second raised to 2 points", 0.5, 0.002, 200, 1, false, 100.4, 100.4, 1.5, 96.9, 2, true, true},
        {"sum above 1 fills the bar in proportion", 0.9, 0.6, 200, 1, false, 200, 200, 1.5, 119.1, 79.4, true, true},
        {"negative and NaN count as 0", -0.4, nan, 300, 1, false, 0, 0, 0, 0, 0, false, false},
        {"NaN second leaves the first alone", 0.5, nan, 300, 1, false, 150, 150, 0, 150, 0, true, false},
        {"only the second segment takes the visible width", 0, 0.25, 200, 1, false, 50, 50, 0, 0, 50, false, true},
        {"no gap at 8 points or less", 0.02, 0.02, 200, 1, false, 8, 8, 0, 4, 4, true, true},
        {"under 4 points the split is proportional", 0.003, 0.001, 200, 0.5, false, 6, 3, 0, 2.25, 0.75, true, true},
        {"half revealed", 0.5, 0, 200, 0.5, false, 100, 50, 0, 50, 0, true, false},
        {"reduce motion shows the full width at once", 0.5, 0, 200, 0, true, 100, 100, 0, 100, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = AnimatedSegmentBar::layout(c.p, c.s, c.width, 6, c.reveal, c.reduceMotion);
        EXPECT_NEAR(layout.fullWidth, c.full, 1e-9);
        EXPECT_NEAR(layout.visibleWidth, c.visible, 1e-9);
        EXPECT_NEAR(layout.gap, c.gap, 1e-9);
        if (c.showFirst) {
            EXPECT_NEAR(layout.firstWidth, c.first, 1e-9);
        }
        if (c.showSecond) {
            EXPECT_NEAR(layout.secondWidth, c.second, 1e-9);
        }
        EXPECT_EQ(layout.showFirst, c.showFirst);
        EXPECT_EQ(layout.showSecond, c.showSecond);
    }
}

namespace {

struct BarHost {
    QWidget window;
    AnimatedSegmentBar* bar;

    BarHost(double p, double s, bool reduceMotion)
    {
        DesignEnvironment::install(&window)->setAccessibility({reduceMotion, false, false});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new AnimatedSegmentBar({p, s, QColor(Qt::red), QColor(Qt::blue), ThemeSurface::track(), 8, 6}, &window);
        layout->addWidget(bar);
        window.resize(200, 8);
    }
};

} // namespace

TEST(AnimatedSegmentBar, GrowsInOnceUnlessReduceMotionDrawsItAtOnce)
{
    BarHost still(0.5, 0.25, true);
    QImage picture = DesignTest::render(still.window);
    EXPECT_EQ(QColor(picture.pixel(90, 4)), QColor(Qt::red));   // first segment ends at 98.5 (of 148.5)
    EXPECT_EQ(QColor(picture.pixel(130, 4)), QColor(Qt::blue)); // second from 100 to 150
    EXPECT_EQ(QColor(picture.pixel(170, 4)), ThemeSurface::track());
    EXPECT_EQ(AppMotion::running(still.bar, "revealProgress"), nullptr);

    BarHost moving(0.5, 0.25, false);
    moving.window.show();
    QAbstractAnimation* reveal = AppMotion::running(moving.bar, "revealProgress");
    ASSERT_NE(reveal, nullptr);
    reveal->pause();
    reveal->setCurrentTime(80);
    EXPECT_GT(moving.bar->revealProgress(), 0.0);
    EXPECT_LT(moving.bar->revealProgress(), 1.0);
    EXPECT_LT(moving.bar->currentLayout().visibleWidth, 150.0);
    reveal->setCurrentTime(reveal->duration());
    EXPECT_DOUBLE_EQ(moving.bar->revealProgress(), 1.0);
    picture = DesignTest::render(moving.window);
    EXPECT_EQ(QColor(picture.pixel(130, 4)), QColor(Qt::blue));

    moving.bar->hide();
    moving.bar->show();
    EXPECT_EQ(AppMotion::running(moving.bar, "revealProgress"), nullptr); // grows in only once
}

TEST(AnimatedSegmentBar, FractionChangesAnimateEachOnItsOwn)
{
    BarHost host(0.5, 0.25, false);
    host.bar->setFractions(0.2, 0.25);
    QAbstractAnimation* primary = AppMotion::running(host.bar, "shownPrimaryFraction");
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(AppMotion::running(host.bar, "shownSecondaryFraction"), nullptr); // unchanged, not animated
    primary->pause();
    primary->setCurrentTime(80);
    EXPECT_LT(host.bar->shownPrimaryFraction(), 0.5);
    EXPECT_GT(host.bar->shownPrimaryFraction(), 0.2);
    primary->setCurrentTime(primary->duration());
    EXPECT_DOUBLE_EQ(host.bar->shownPrimaryFraction(), 0.2);

    DesignEnvironment::install(&host.window)->setAccessibility({true, false, false});
    host.bar->setFractions(-1, 0.9);
    EXPECT_DOUBLE_EQ(host.bar->shownPrimaryFraction(), 0.0);
    EXPECT_DOUBLE_EQ(host.bar->shownSecondaryFraction(), 0.9);
}

TEST(StaggeredAppear, FadesInOnceAfterItsStepDelay)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new CardSurface(false);
    auto* fifth = new CardSurface(false);
    layout->addWidget(first);
    layout->addWidget(fifth);
    StaggeredAppearModifier::apply(first, 0);
    StaggeredAppearModifier* fifthFade = StaggeredAppearModifier::apply(fifth, 4);
    EXPECT_DOUBLE_EQ(first->surfaceEffect()->contentOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(fifth->surfaceEffect()->contentOpacity(), 0.0);
    window.show();
    QAbstractAnimation* fade = AppMotion::running(fifthFade, "opacity");
    ASSERT_NE(fade, nullptr);
    fade->pause();
    fade->setCurrentTime(210);
    EXPECT_DOUBLE_EQ(fifth->surfaceEffect()->contentOpacity(), 0.0); // waits 4 × 0.055 s
    fade->setCurrentTime(300);
    EXPECT_GT(fifth->surfaceEffect()->contentOpacity(), 0.0);
    fade->setCurrentTime(fade->duration());
    EXPECT_DOUBLE_EQ(fifth->surfaceEffect()->contentOpacity(), 1.0);
    EXPECT_TRUE(fifthFade->appeared());

    fifth->hide();
    fifth->show();
    EXPECT_EQ(AppMotion::running(fifthFade, "opacity"), nullptr); // no second fade
    EXPECT_DOUBLE_EQ(fifth->surfaceEffect()->contentOpacity(), 1.0);
}

TEST(StaggeredAppear, ReduceMotionShowsTheCardOpaqueAtOnce)
{
    QWidget window;
    DesignEnvironment::install(&window)->setAccessibility({true, false, false});
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QWidget;
    layout->addWidget(label);
    StaggeredAppearModifier* fade = StaggeredAppearModifier::apply(label, 3);
    EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
    window.show();
    EXPECT_TRUE(fade->appeared());
    EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
}

TEST(StaggeredAppear, ButtonsOnAFadingCardShowOnceItHasAppeared)
{
    DesignTest::useInterfaceFont();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* card = new CardSurface(false);
    auto* button = new GlassPillButton(QStringLiteral("Manage"));
    card->setContent(button);
    layout->addWidget(card);
    StaggeredAppearModifier* fade = StaggeredAppearModifier::apply(card, 0);
    window.resize(240, 120);
    window.show();
    QAbstractAnimation* animation = AppMotion::running(fade, "opacity");
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(waitUntil([&] { return AppMotion::running(fade, "opacity") == nullptr; })) << "the fade ends";
    DesignTest::settle();
    EXPECT_TRUE(button->graphicsEffect()->isEnabled());

    const QImage picture = DesignTest::render(window);
    const QRect label = button->geometry().translated(card->mapTo(&window, QPoint())).adjusted(14, 7, -14, -7);
    int dark = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            dark += QColor(picture.pixel(x, y)).lightness() < 128 ? 1 : 0;
    EXPECT_GT(dark, 20); // the title is drawn where the button is
}
