#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/SurfaceEffect.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>

#include <gtest/gtest.h>

using DesignTest::colourDistance;
using DesignTest::composite;
using ThemeSurface::withOpacity;

namespace {

const QColor background(90, 90, 90);

// A grey window holding one button, so translucent fills show how much they cover.
struct ButtonHost {
    QWidget window;

    explicit ButtonHost(GlassButton* button)
    {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(button);
        layout->addStretch();
    }

    void setAccessibility(const AccessibilitySettings& settings) { DesignEnvironment::install(&window)->setAccessibility(settings); }
};

void setHovered(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

void mouse(QWidget* widget, QEvent::Type type)
{
    QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// A fill pixel clear of the border and the title: top middle, two rows in.
QColor fillPixel(const QImage& picture, const QWidget* button)
{
    return QColor(picture.pixel(button->geometry().center().x(), button->geometry().top() + 2));
}

QColor brushColour(const QBrush& brush) { return brush.color(); }

} // namespace

TEST(GlassPillButton, FillBorderAndShadowFollowHoverAndContrast)
{
    auto* pill = new GlassPillButton(QStringLiteral("Scan"));
    ButtonHost host(pill);
    QImage picture = DesignTest::render(host.window);
    EXPECT_LE(colourDistance(fillPixel(picture, pill), composite(withOpacity(Qt::white, 0.84), background)), 2);
    EXPECT_EQ(QColor(picture.pixel(pill->geometry().center().x(), pill->geometry().top())), ThemeSurface::border());
    EXPECT_NEAR(pill->surfaceEffect()->shadowColor().alphaF(), 0.04, 0.005);
    EXPECT_DOUBLE_EQ(pill->surfaceEffect()->shadowRadius(), 6);
    EXPECT_EQ(pill->surfaceEffect()->shadowOffset(), QPointF(0, 2));
    EXPECT_EQ(pill->appearance().label, ThemeSurface::primaryText());

    setHovered(pill, true);
    picture = DesignTest::render(host.window);
    EXPECT_LE(colourDistance(fillPixel(picture, pill), composite(withOpacity(Qt::white, 0.96), background)), 2);
    EXPECT_NEAR(pill->surfaceEffect()->shadowColor().alphaF(), 0.08, 0.005);
    setHovered(pill, false);
    EXPECT_NEAR(pill->surfaceEffect()->shadowColor().alphaF(), 0.04, 0.005);

    host.setAccessibility({false, true, true});
    picture = DesignTest::render(host.window);
    EXPECT_EQ(fillPixel(picture, pill), QColor(Qt::white));
    EXPECT_EQ(QColor(picture.pixel(pill->geometry().center().x(), pill->geometry().top())), ThemeSurface::borderStrong());
    EXPECT_DOUBLE_EQ(pill->appearance().borderWidth, 1.5);
}

TEST(GlassPillButton, DisabledIsDimmedFlatAndIgnoresHover)
{
    auto* pill = new GlassPillButton(QStringLiteral("Scan"));
    pill->setEnabled(false);
    ButtonHost host(pill);
    setHovered(pill, true);
    const QImage picture = DesignTest::render(host.window);
    const GlassButton::Look look = pill->appearance();
    EXPECT_EQ(look.label, withOpacity(ThemeSurface::primaryText(), 0.42));
    EXPECT_EQ(brushColour(look.border), withOpacity(ThemeSurface::border(), 0.6));
    EXPECT_EQ(brushColour(look.fill), withOpacity(Qt::white, 0.84));
    EXPECT_EQ(pill->surfaceEffect()->shadowColor().alpha(), 0);
    EXPECT_LE(colourDistance(fillPixel(picture, pill), composite(withOpacity(Qt::white, 0.84), background)), 2);

    host.setAccessibility({false, false, true});
    EXPECT_EQ(brushColour(pill->appearance().border), withOpacity(ThemeSurface::border(), 0.6));
    EXPECT_DOUBLE_EQ(pill->appearance().borderWidth, 1.5);
}

TEST(PrimaryGlassButton, BlueOrRedGradientWithAMatchingShadow)
{
    struct Case {
        bool destructive;
        QColor top, bottom;
    };
    for (const Case& c : {Case{false, QColor(0, 110, 230), ThemeSurface::accentHover()},
                          Case{true, ThemeSurface::destructive(), QColor(185, 28, 28)}}) {
        SCOPED_TRACE(c.destructive);
        auto* button = new PrimaryGlassButton(QStringLiteral("Delete"), c.destructive);
        ButtonHost host(button);
        const QImage picture = DesignTest::render(host.window);
        const QRect g = button->geometry();
        // Near the top and bottom edges the gradient is close to its end colours.
        EXPECT_LE(colourDistance(QColor(picture.pixel(g.center().x(), g.top() + 2)), c.top), 12);
        EXPECT_LE(colourDistance(QColor(picture.pixel(g.center().x(), g.bottom() - 2)), c.bottom), 12);
        EXPECT_EQ(button->surfaceEffect()->shadowColor(), withOpacity(c.top, 0.2));
        EXPECT_DOUBLE_EQ(button->surfaceEffect()->shadowRadius(), 8);
        EXPECT_EQ(button->surfaceEffect()->shadowOffset(), QPointF(0, 3));
        setHovered(button, true);
        EXPECT_EQ(button->surfaceEffect()->shadowColor(), withOpacity(c.top, 0.3));
        const QGradientStops stops = button->appearance().fill.gradient()->stops();
        EXPECT_EQ(stops.first().second, withOpacity(c.top, 0.94));
        EXPECT_EQ(stops.last().second, withOpacity(c.bottom, 0.94));
    }
}

TEST(PrimaryGlassButton, DisabledAndHighContrastLooks)
{
    auto* button = new PrimaryGlassButton(QStringLiteral("Clean"));
    button->setEnabled(false);
    ButtonHost host(button);
    DesignTest::render(host.window);
    GlassButton::Look look = button->appearance();
    EXPECT_EQ(look.fill.gradient()->stops().first().second, withOpacity(QColor(0, 110, 230), 0.42));
    EXPECT_EQ(look.label, withOpacity(Qt::white, 0.72));
    EXPECT_EQ(button->surfaceEffect()->shadowColor().alpha(), 0);

    button->setEnabled(true);
    host.setAccessibility({false, false, true});
    look = button->appearance();
    EXPECT_EQ(look.label, QColor(Qt::white));
    EXPECT_EQ(brushColour(look.border), withOpacity(Qt::white, 0.75));
    EXPECT_DOUBLE_EQ(look.borderWidth, 1);
}

TEST(GlassButton, PressScalesBothStylesUnlessReduceMotion)
{
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion);
        auto* pill = new GlassPillButton(QStringLiteral("Stop"));
        auto* primary = new PrimaryGlassButton(QStringLiteral("Scan"));
        ButtonHost host(pill);
        host.window.layout()->addWidget(primary);
        host.setAccessibility({reduceMotion, false, false});
        DesignTest::render(host.window);
        int clicks = 0;
        QObject::connect(pill, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        for (GlassButton* button : {static_cast<GlassButton*>(pill), static_cast<GlassButton*>(primary)}) {
            mouse(button, QEvent::MouseButtonPress);
            EXPECT_DOUBLE_EQ(button->surfaceEffect()->scale(), reduceMotion ? 1.0 : 0.98);
            mouse(button, QEvent::MouseButtonRelease);
            EXPECT_DOUBLE_EQ(button->surfaceEffect()->scale(), 1.0);
        }
        EXPECT_EQ(clicks, 1);
    }
}
