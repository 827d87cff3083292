/*
 * Checks cards, callouts, glass panels and the backdrop by laying them out in a window of one
 * known colour, rendering it and comparing geometry and single pixels. Expected colours are mostly
 * composed from the theme's own values, with a small tolerance where blending rounds.
 * Accessibility settings go through the environment installed on the window, and a second render
 * then shows how the same surface reacts. Widgets are built and placed in a layout before the
 * first render, because sample points are taken from their final geometry.
 */
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "TestSupport/CollectedMessages.h"

#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/GlassChromePanel.h"
#include "NimbraApp/Views/Design/LiquidGlassBackdrop.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/SurfaceEffect.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using DesignTest::colourDistance;
using DesignTest::composite;

namespace {

// A plain window of one colour, so every pixel that differs was drawn by the surface under test.
struct SurfaceHost {
    QWidget window;

    explicit SurfaceHost(const QColor& background, QSize size = {400, 300})
    {
        // A plain QWidget paints its palette's Window colour only with this switched on.
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        window.resize(size);
    }

    // Replaces the whole set of flags. Going from {false, false, true} to {false, true, false}
    // therefore turns reduced transparency on and increased contrast off again.
    void setAccessibility(const AccessibilitySettings& settings)
    {
        DesignEnvironment::install(&window)->setAccessibility(settings);
    }
};

// The fixed size keeps layouts from stretching the content, so the expected heights follow from
// the numbers passed in.
QWidget* fixedContent(int width, int height)
{
    auto* content = new QWidget;
    content->setFixedSize(width, height);
    return content;
}

// Takes window coordinates as image pixels, so points from widget geometry can be passed in
// directly.
QColor at(const QImage& image, QPoint point) { return QColor(image.pixel(point)); }

} // namespace

TEST(CardSurface, IsAsTallAsItsPaddedContentAndAsWideAsItsContainer)
{
    SurfaceHost host(ThemeSurface::canvas());
    auto* layout = new QVBoxLayout(&host.window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* card = new CardSurface(false);
    QWidget* content = fixedContent(40, 20); // narrow content
    card->setContent(content);
    layout->addWidget(card);
    // Absorbs the spare height, leaving the card at the height it asks for.
    layout->addStretch();
    DesignTest::render(host.window);
    // Content of 20 plus 16 of padding above and below gives 52. The width is the window's 400
    // less two margins of 20, although the content is only 40 wide.
    EXPECT_EQ(card->height(), 20 + 32);
    EXPECT_EQ(card->width(), 360);
    EXPECT_EQ(content->geometry().topLeft(), QPoint(16, 16));
}

TEST(CardSurface, GrowsWithTextThatWrapsAtItsWidth)
{
    // A 260 wide window leaves 220 for the card and 188 for the text inside its padding, so the
    // label has to wrap and its height depends on that width.
    SurfaceHost host(ThemeSurface::canvas(), {260, 400});
    auto* layout = new QVBoxLayout(&host.window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* card = new CardSurface(false);
    auto* text = new QLabel(QStringLiteral("A sentence long enough to wrap onto several lines in a narrow card, "
                                           "so the card must be as tall as all of its lines."));
    text->setWordWrap(true);
    card->setContent(text);
    layout->addWidget(card);
    layout->addStretch();
    DesignTest::render(host.window);
    // The two checks bound the height from both sides: the label gets at least what its wrapped
    // lines need, and the card adds nothing but its padding.
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "no line is cut off";
    EXPECT_EQ(card->height(), text->height() + 2 * CardSurface::padding) << "and no more than the text";
}

TEST(CardSurface, FillingCardsShareTheRowHeightAndPinContentTopLeading)
{
    SurfaceHost host(ThemeSurface::canvas(), {400, 200});
    auto* row = new QHBoxLayout(&host.window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* shortCard = new CardSurface(true);
    auto* tallCard = new CardSurface(true);
    QWidget* shortContent = fixedContent(50, 20);
    shortCard->setContent(shortContent);
    // Even the taller card needs only 120 + 32 = 152, so a height of 200 for both shows that they
    // fill the row and do not merely match each other.
    tallCard->setContent(fixedContent(50, 120));
    row->addWidget(shortCard);
    row->addWidget(tallCard);
    DesignTest::render(host.window);
    EXPECT_EQ(shortCard->height(), 200);
    EXPECT_EQ(tallCard->height(), 200);
    // The spare height goes below the short content; centring would have moved it down from 16.
    EXPECT_EQ(shortContent->geometry().topLeft(), QPoint(16, 16));
}

TEST(CardSurface, DrawsWhiteWithAHairlineInsideItsEdgeAndAFaintShadowBelow)
{
    SurfaceHost host(ThemeSurface::canvas());
    auto* layout = new QVBoxLayout(&host.window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* card = new CardSurface(false);
    card->setContent(fixedContent(40, 40));
    auto* flat = new GlassPanel(false);
    // Equals the card's 40 + 32, so the elevated and the flat surface differ in shadow and not in
    // size.
    flat->setFixedHeight(72);
    layout->addWidget(card);
    // Keeps the card's shadow away from the flat panel, whose surroundings must show the bare
    // canvas.
    layout->addSpacing(30);
    layout->addWidget(flat);
    layout->addStretch();
    const QImage picture = DesignTest::render(host.window);
    const QRect c = card->geometry();
    const QRect f = flat->geometry();
    EXPECT_EQ(at(picture, c.center()), ThemeSurface::cardFill());
    EXPECT_EQ(at(picture, {c.left(), c.center().y()}), ThemeSurface::border());
    // The second pixel in is already fill, so the border is one pixel wide and lies within the
    // card's own rectangle.
    EXPECT_EQ(at(picture, {c.left() + 1, c.center().y()}), ThemeSurface::cardFill());
    // Elevated: a shadow darkens the canvas just below; flat: nothing does.
    const QColor belowCard = at(picture, {c.center().x(), c.bottom() + 4});
    EXPECT_LT(belowCard.lightness(), ThemeSurface::canvas().lightness());
    EXPECT_LE(colourDistance(belowCard, ThemeSurface::canvas()), 12); // faint
    EXPECT_EQ(at(picture, {f.center().x(), f.bottom() + 4}), ThemeSurface::canvas());
    EXPECT_EQ(at(picture, f.center()), ThemeSurface::cardFill());
    EXPECT_EQ(at(picture, {f.left(), f.center().y()}), ThemeSurface::border());
}

// A button draws through an effect of its own (its shadow, its press) inside a card that draws
// through one too; both must come out in place, opaque and while the card fades.
TEST(CardSurface, DrawsAButtonWithItsOwnShadowInPlaceOpaqueOrFading)
{
    // Created before the first render, so that painter warnings from both the opaque and the
    // fading pass are among the texts checked at the end.
    const CollectedMessages warnings(QStringLiteral("Painter"));
    SurfaceHost host(ThemeSurface::canvas());
    auto* layout = new QVBoxLayout(&host.window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* card = new CardSurface(false);
    auto* button = new PrimaryGlassButton(QStringLiteral("Clean"));
    card->setContent(button);
    layout->addWidget(card);
    layout->addStretch();

    const QImage opaque = DesignTest::render(host.window);
    // The button sits inside the card, so its own geometry is not in window coordinates and each
    // point has to be mapped.
    const auto inside = [&](QPoint point) { return button->mapTo(&host.window, point); };
    const QPoint fill = inside({4, button->height() / 2});
    const QPoint end = inside({button->width() - 4, button->height() / 2});
    // Four pixels past the button is still within the card's 16 of padding.
    const QPoint beyond = inside({button->width() + 4, button->height() / 2}); // the card, right of the button
    EXPECT_GT(colourDistance(at(opaque, end), ThemeSurface::cardFill()), 60) << "the whole button";
    EXPECT_GT(colourDistance(at(opaque, fill), ThemeSurface::cardFill()), 60) << "the button is drawn";
    EXPECT_LE(colourDistance(at(opaque, beyond), ThemeSurface::cardFill()), 12) << "and drawn in its place";

    // Fades the card's content as a whole; the button keeps its own effect and has to follow.
    card->surfaceEffect()->setContentOpacity(0.5);
    const QImage fading = DesignTest::render(host.window);
    const QColor halfway = at(fading, fill);
    // Two lower bounds place the faded button between the extremes: it has neither vanished into
    // the canvas nor stayed at full strength.
    EXPECT_GT(colourDistance(halfway, ThemeSurface::canvas()), 30) << "the button fades with its card";
    EXPECT_GT(colourDistance(halfway, at(opaque, fill)), 30);
    // At half opacity the white card becomes white with alpha 128 over the canvas.
    EXPECT_LE(colourDistance(at(fading, beyond), composite(QColor(255, 255, 255, 128), ThemeSurface::canvas())), 12);
    EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.texts().join(QLatin1Char('\n')).toStdString();
}

TEST(CardSurface, IncreasedContrastWidensTheBorderWithoutGrowingTheCard)
{
    SurfaceHost host(ThemeSurface::canvas());
    auto* layout = new QVBoxLayout(&host.window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* card = new CardSurface(false);
    card->setContent(fixedContent(40, 40));
    layout->addWidget(card);
    layout->addStretch();
    const QImage normal = DesignTest::render(host.window);
    // Compared again after the contrast change: a wider border has to grow inwards, so the layout
    // must not move.
    const QRect before = card->geometry();
    host.setAccessibility({false, false, true});
    const QImage strong = DesignTest::render(host.window);
    EXPECT_EQ(card->geometry(), before);
    const int y = before.center().y();
    EXPECT_EQ(at(strong, {before.left(), y}), ThemeSurface::borderStrong());
    const QColor halfCovered = at(strong, {before.left() + 1, y});
    // The border is now 1.5 wide, so it covers the first pixel fully and the second by half, which
    // is the strong border at 50% over white.
    EXPECT_LE(colourDistance(halfCovered, composite(ThemeSurface::withOpacity(ThemeSurface::borderStrong(), 0.5), Qt::white)), 3);
    EXPECT_EQ(at(normal, {before.left() + 1, y}), ThemeSurface::cardFill());

    host.setAccessibility({false, true, false}); // reduced transparency changes nothing on a card
    // Comparing whole images also proves that the widened border is gone once increased contrast
    // is off.
    EXPECT_EQ(DesignTest::render(host.window), normal);
}

TEST(CalloutBox, IsAnOpaqueTintedBoxAcrossTheFullWidth)
{
    // Black behind the box makes any transparency in its fill show up as a darker colour.
    SurfaceHost host(Qt::black);
    auto* layout = new QVBoxLayout(&host.window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* callout = new CalloutBox(ThemeSurface::caution(), 0.08);
    QWidget* content = fixedContent(30, 14);
    callout->setContent(content);
    layout->addWidget(callout);
    layout->addStretch();
    QImage picture = DesignTest::render(host.window);
    const QRect box = callout->geometry();
    EXPECT_EQ(box.width(), 360);
    // Content of 14 plus 12 of padding on each side.
    EXPECT_EQ(box.height(), 14 + 24);
    EXPECT_EQ(content->geometry().topLeft(), QPoint(12, 12));
    // The tint is laid over opaque white first. The border is then blended over this wash, not
    // over bare white, hence the nested composite below.
    const QColor wash = composite(ThemeSurface::withOpacity(ThemeSurface::caution(), 0.08), Qt::white);
    EXPECT_LE(colourDistance(at(picture, {box.center().x(), box.center().y()}), wash), 1); // black does not show through
    EXPECT_LE(colourDistance(at(picture, {box.center().x(), box.top()}), composite(ThemeSurface::withOpacity(ThemeSurface::caution(), 0.3), wash)), 1);
    EXPECT_LE(colourDistance(at(picture, {box.center().x(), box.top() + 1}), wash), 1);
    EXPECT_EQ(at(picture, {box.center().x(), box.bottom() + 3}), QColor(Qt::black)); // no shadow

    host.setAccessibility({false, false, true});
    picture = DesignTest::render(host.window);
    const QColor strongEdge = composite(ThemeSurface::withOpacity(ThemeSurface::caution(), 0.72), wash);
    EXPECT_LE(colourDistance(at(picture, {box.center().x(), box.top()}), strongEdge), 1);
    // The second row differs from the wash because half of it is covered by the wider border.
    EXPECT_GT(colourDistance(at(picture, {box.center().x(), box.top() + 1}), wash), 20); // 1.5 wide
}

TEST(GlassChromePanel, IsTranslucentUnlessTransparencyIsReduced)
{
    SurfaceHost host(Qt::black);
    auto* layout = new QHBoxLayout(&host.window);
    layout->setContentsMargins(30, 30, 30, 30);
    auto* dock = new GlassChromePanel(SurfaceShape::roundedRect(18));
    auto* pill = new GlassChromePanel(SurfaceShape::capsule());
    pill->setFixedHeight(40);
    layout->addWidget(dock);
    layout->addWidget(pill);
    QImage picture = DesignTest::render(host.window);
    const QRect d = dock->geometry();
    const QColor translucent = at(picture, d.center());
    // Over black, a light translucent panel gives a mid tone: an opaque one would exceed 200 and a
    // nearly clear one would stay under 100.
    EXPECT_GT(translucent.red(), 100);
    EXPECT_LT(translucent.red(), 200);
    // With a height of 40 the end has a radius of 20, and this pixel is about 26 from the centre
    // of that curve.
    EXPECT_EQ(at(picture, pill->geometry().topLeft() + QPoint(1, 1)).red(), 0); // outside the capsule's curve
    // Fetched once and read again after the settings change, so the panel has to update this
    // effect in place; replacing it would leave the pointer dangling.
    auto* effect = qobject_cast<SurfaceEffect*>(dock->graphicsEffect());
    EXPECT_DOUBLE_EQ(effect->shadowRadius(), 14);
    EXPECT_EQ(effect->shadowOffset(), QPointF(0, 4));
    EXPECT_NEAR(effect->shadowColor().alphaF(), 0.06, 0.005);

    host.setAccessibility({false, false, true});
    picture = DesignTest::render(host.window);
    EXPECT_EQ(at(picture, {d.left(), d.center().y()}), ThemeSurface::borderStrong());

    host.setAccessibility({false, true, false});
    picture = DesignTest::render(host.window);
    // Reduced transparency swaps the glass for the opaque card fill and the ordinary hairline, and
    // tightens the shadow from 14 to 12.
    EXPECT_EQ(at(picture, d.center()), ThemeSurface::cardFill());
    EXPECT_EQ(at(picture, {d.left(), d.center().y()}), ThemeSurface::border());
    EXPECT_DOUBLE_EQ(effect->shadowRadius(), 12);
}

TEST(LiquidGlassBackdrop, WashesTheCanvasWithCornerGlowsOrIsFlatWhenReduced)
{
    SurfaceHost host(Qt::black);
    auto* layout = new QVBoxLayout(&host.window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LiquidGlassBackdrop);
    QImage picture = DesignTest::render(host.window);
    // The glow at 42% over the wash comes to roughly (229, 239, 252).
    const QColor topLeading = composite(ThemeSurface::withOpacity(QColor(219, 234, 254), 0.42), QColor(237, 243, 250));
    EXPECT_LE(colourDistance(at(picture, {0, 0}), topLeading), 3);
    // Compares the excess of blue over red, so the corner must be bluer than the canvas and not
    // just lighter or darker.
    EXPECT_GT(at(picture, {0, 0}).blue() - at(picture, {0, 0}).red(), ThemeSurface::canvas().blue() - ThemeSurface::canvas().red());
    EXPECT_EQ(at(picture, {0, 0}).alpha(), 255);

    host.setAccessibility({false, true, false});
    picture = DesignTest::render(host.window);
    // The first pixel, the centre and the last pixel of the 400 by 300 window: with the glows
    // gone, all three must be the same flat canvas.
    for (const QPoint p : {QPoint(0, 0), QPoint(200, 150), QPoint(399, 299)})
        EXPECT_EQ(at(picture, p), ThemeSurface::canvas());
}
