/*
 * Paints a gauge tile and moves its arc towards the current value. content_ holds the target and
 * animatedFraction_ the fill being drawn. setContent and showEvent send a changed target to
 * setFraction, whose animation comes back through setAnimatedFraction and repaints the tile.
 * shown_ holds that back until the first show, so the arc is seen growing from 0. Layout and
 * painting share ringFrame, the subtitle box and the font helpers, which keeps the size hint in
 * line with what is drawn.
 */
#include "NimbraApp/Views/Health/RadialArcGaugeView.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/EnvironmentRefresh.h"
#include "NimbraApp/Views/Design/FittedTextLine.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Health/RadialArcGeometry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

constexpr qreal valueMinimumScale = 0.85;
constexpr int valueBlockOffset = 4;

QFont gaugeValueFont() { return AppFont::fontOfSize(20, QFont::Bold); }

// Absolute spacing adds 0.8 pixels after each letter, so the label must be measured with this very
// font or its elision would be off.
QFont microFont()
{
    QFont font = AppFont::fontOfSize(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

QFont subtitleFont() { return AppFont::font(AppFont::TextStyle::caption); }

} // namespace

RadialArcGaugeView::RadialArcGaugeView(Content content, QWidget* parent) : QWidget(parent), content_(std::move(content))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateDescriptions();
}

void RadialArcGaugeView::setContent(Content content)
{
    // Equal content neither repaints the tile nor restarts a running animation.
    if (content == content_)
        return;
    // Read before content_ is replaced. The limited fractions are compared, not the raw ones: a
    // change from 1.2 to 1.5 shows as 1 both times and starts no animation.
    const double before = displayFraction();
    content_ = std::move(content);
    updateDescriptions();
    if (shown_ && displayFraction() != before)
        setFraction(displayFraction());
    // Needed even when the fraction stays the same, because the texts or the tint may have
    // changed.
    update();
}

double RadialArcGaugeView::displayFraction() const { return RadialArcGeometry::displayFraction(content_.fraction); }

void RadialArcGaugeView::setAnimatedFraction(double fraction)
{
    // Stored without limiting, so a spring's overshoot is kept here and dealt with when the ring
    // is painted.
    animatedFraction_ = fraction;
    update();
}

void RadialArcGaugeView::setFraction(double fraction)
{
    // The string must match the Q_PROPERTY name in the header, as the animation finds its target
    // by that name.
    AppMotion::animate(this, "animatedFraction", fraction, AppMotion::barGrow, DesignEnvironment::of(this).accessibility.reduceMotion);
}

QRectF RadialArcGaugeView::ringFrame() const
{
    // Centred across the tile but at a fixed distance from the top: in a 200-wide tile the frame
    // starts at x = 100 - 49 = 51 and y = 12 + 4 = 16.
    return {width() / 2.0 - RadialArcGeometry::frameWidth / 2, double(padding + ringTopSpace), RadialArcGeometry::frameWidth,
            RadialArcGeometry::frameHeight};
}

QRectF RadialArcGaugeView::subtitleBox() const
{
    const qreal top = ringFrame().bottom() + spacing;
    // The limit at 0 matters for a tile narrower than its two paddings, 24, where the width would
    // turn negative.
    return {double(padding), top, std::max(width() - 2.0 * padding, 0.0), QFontMetricsF(subtitleFont()).height()};
}

QString RadialArcGaugeView::shownValueText() const
{
    // Uses the same arguments as paintValueBlock, whose frame is also frameWidth wide, so the
    // reported text and scale match the painted ones.
    return FittedTextLine::fit(gaugeValueFont(), content_.valueText, RadialArcGeometry::frameWidth, valueMinimumScale).text;
}

qreal RadialArcGaugeView::valueTextScale() const
{
    return FittedTextLine::fit(gaugeValueFont(), content_.valueText, RadialArcGeometry::frameWidth, valueMinimumScale).scale;
}

QString RadialArcGaugeView::shownSubtitle() const
{
    return QFontMetricsF(subtitleFont()).elidedText(content_.subtitle, Qt::ElideRight, subtitleBox().width());
}

qreal RadialArcGaugeView::borderWidth() const
{
    return DesignEnvironment::of(this).accessibility.increaseContrast ? 1.5 : 1.0;
}

QColor RadialArcGaugeView::borderColor() const
{
    return DesignEnvironment::of(this).accessibility.increaseContrast ? ThemeSurface::borderStrong() : ThemeSurface::border();
}

QSize RadialArcGaugeView::sizeHint() const
{
    // Adds up the same steps ringFrame and subtitleBox take from the top: 12 + 4 + 84 + 4, the
    // subtitle's line height, then 12 of bottom padding.
    const qreal height = padding + ringTopSpace + RadialArcGeometry::frameHeight + spacing + QFontMetricsF(subtitleFont()).height() + padding;
    return {qCeil(RadialArcGeometry::frameWidth) + 2 * padding, qCeil(height)};
}

QSize RadialArcGaugeView::minimumSizeHint() const { return sizeHint(); }

// The tooltip depends on the width as well as the content, so this runs after a resize too, not
// just when the content changes.
void RadialArcGaugeView::updateDescriptions()
{
    setAccessibleName(content_.microLabel);
    setAccessibleDescription(content_.valueText + QStringLiteral(", ") + content_.subtitle);
    setToolTip(shownSubtitle() == content_.subtitle ? QString() : content_.subtitle);
}

void RadialArcGaugeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    shown_ = true;
    // shown_ is not reset on hiding, so content set on a hidden tile that was shown before has
    // already started its animation. Showing the tile again with its fill at the target starts
    // nothing.
    if (animatedFraction_ != displayFraction())
        setFraction(displayFraction());
}

void RadialArcGaugeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateDescriptions();
}

bool RadialArcGaugeView::event(QEvent* event)
{
    // A repaint is enough, because the border's colour and width are read from the environment
    // while painting. The event still goes on to QWidget for its normal handling.
    if (EnvironmentRefresh::environmentMayHaveChanged(event))
        update();
    return QWidget::event(event);
}

void RadialArcGaugeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape box = SurfaceShape::roundedRect(12);
    painter.fillPath(box.path(rect()), ThemeSurface::cardSubtleFill());
    SurfacePainter::strokeInsideEdge(painter, box, rect(), borderColor(), borderWidth());
    const QRectF frame = ringFrame();
    paintRing(painter, frame);
    paintValueBlock(painter, frame);
    painter.setFont(subtitleFont());
    painter.setPen(ThemeSurface::secondaryText());
    painter.drawText(subtitleBox(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shownSubtitle());
}

void RadialArcGaugeView::paintRing(QPainter& painter, const QRectF& frame) const
{
    QPen pen(ThemeSurface::track(), RadialArcGeometry::lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter.strokePath(RadialArcGeometry::arc(frame, 1), pen);
    // The spring may overshoot its target; the arc never runs past either end of the track.
    if (animatedFraction_ <= 0)
        return;
    // Only the colour changes, so the fill keeps the track's width and round caps and covers it
    // exactly. A fraction above 1 is limited inside arc.
    pen.setColor(content_.tint);
    painter.strokePath(RadialArcGeometry::arc(frame, animatedFraction_), pen);
}

void RadialArcGaugeView::paintValueBlock(QPainter& painter, const QRectF& frame) const
{
    const QFontMetricsF valueMetrics(gaugeValueFont());
    const QFontMetricsF microMetrics(microFont());
    const qreal blockHeight = valueMetrics.height() + 1 + microMetrics.height();
    const qreal top = frame.center().y() + valueBlockOffset - blockHeight / 2;
    const QRectF valueBox(frame.left(), top, frame.width(), valueMetrics.height());
    painter.setPen(ThemeSurface::primaryText());
    FittedTextLine::draw(painter, valueBox,
                         gaugeValueFont(), FittedTextLine::fit(gaugeValueFont(), content_.valueText, frame.width(), valueMinimumScale),
                         Qt::AlignHCenter);
    // The label may extend past the ring frame by the padding on each side, 98 + 24 = 122, which
    // is exactly the tile's minimum width.
    const QRectF microBox(frame.left() - padding, valueBox.bottom() + 1, frame.width() + 2 * padding, microMetrics.height());
    painter.setFont(microFont());
    painter.setPen(ThemeSurface::tertiaryText());
    painter.drawText(microBox, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     microMetrics.elidedText(content_.microLabel, Qt::ElideRight, microBox.width()));
}
