/*
 * Turns two fractions into a capsule bar with two coloured segments, keeping the geometry in the
 * static function layout(). setFractions stores the targets in options_ and lets AppMotion move
 * the shown values towards them by writing the Qt properties by name; the property setters store
 * the value and schedule a repaint. paintEvent lays the bar out from the shown values, not from
 * the targets. The first showEvent starts the reveal, which scales the filled width from 0 to 1.
 */
#include "NimbraApp/Views/Design/AnimatedSegmentBar.h"

#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// NaN fails every comparison, so a test for value < 0 alone would let it through into the widths.
double nonNegativeFraction(double value) { return (std::isnan(value) || value < 0) ? 0 : value; }

constexpr qreal segmentGap = 1.5;
constexpr qreal gapThreshold = 8;
constexpr qreal minimumSegment = 2;

} // namespace

// The shown fractions start at their targets, so a new bar animates only its reveal. They are
// taken over unclamped, because layout() clamps whatever it is given.
AnimatedSegmentBar::AnimatedSegmentBar(Options options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      shownPrimary_(options_.primaryFraction),
      shownSecondary_(options_.secondaryFraction)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qCeil(options_.height));
}

AnimatedSegmentBar::Layout AnimatedSegmentBar::layout(double primaryFraction, double secondaryFraction, qreal width,
                                                      qreal minVisibleWidth, double revealProgress, bool reduceMotion)
{
    Layout result;
    const double p = nonNegativeFraction(primaryFraction);
    const double s = nonNegativeFraction(secondaryFraction);
    const double total = std::min(p + s, 1.0);
    // Any positive total gets at least minVisibleWidth: 0.001 of a 200 pixel bar would be 0.2
    // pixels and is drawn as 6 with the default options.
    result.fullWidth = total <= 0 ? 0 : std::max(total * width, minVisibleWidth);
    result.visibleWidth = reduceMotion ? result.fullWidth : result.fullWidth * revealProgress;
    // Divides by the uncapped sum, so the ratio of the segments survives a total above 1: 0.9 and
    // 0.6 fill the bar and the first segment still gets 0.6 of it.
    const double share = total > 0 ? p / (p + s) : 0;
    const bool both = p > 0 && s > 0;
    // The gap appears only between two segments and once the bar is wide enough. At width 200,
    // fractions 0.3 and 0.1 and full reveal, 80 pixels are visible and 78.5 remain after the gap,
    // split into 58.875 and 19.625.
    result.gap = (both && result.visibleWidth > gapThreshold) ? segmentGap : 0;
    qreal available = result.visibleWidth - result.gap;
    qreal first = 0;
    qreal second = 0;
    // The gap is set only above gapThreshold, so this is reached only when visibleWidth itself is
    // negative.
    if (available < 0) {
        available = 0;
    } else if (both && available >= 2 * minimumSegment) {
        // Keeps both segments at minimumSegment or wider; the branch condition guarantees that
        // there is room for both. With 50 available and a share of 0.99, the second would get 0.5,
        // is raised to 2, and the first takes 48.
        second = std::min(std::max((1 - share) * available, minimumSegment), available - minimumSegment);
        first = std::max(available - second, minimumSegment);
    } else {
        second = (1 - share) * available;
        first = share * available;
    }
    result.showFirst = result.fullWidth > 0 && p > 0;
    result.showSecond = result.fullWidth > 0 && s > 0;
    // A segment without a neighbour takes the whole visible width, whatever the split above
    // produced.
    result.firstWidth = s > 0 ? first : result.visibleWidth;
    result.secondWidth = p > 0 ? second : result.visibleWidth;
    return result;
}

bool AnimatedSegmentBar::reduceMotion() const { return DesignEnvironment::of(this).accessibility.reduceMotion; }

AnimatedSegmentBar::Layout AnimatedSegmentBar::currentLayout() const
{
    return layout(shownPrimary_, shownSecondary_, width(), options_.minVisibleWidth, revealProgress_, reduceMotion());
}

// Compares with the stored targets rather than the shown values, so repeating the current targets
// does not restart an animation in progress. The raw values are stored and the clamped ones
// animated, which keeps the shown values from heading below 0.
void AnimatedSegmentBar::setFractions(double primaryFraction, double secondaryFraction)
{
    const bool still = reduceMotion();
    if (primaryFraction != options_.primaryFraction) {
        options_.primaryFraction = primaryFraction;
        AppMotion::animate(this, "shownPrimaryFraction", nonNegativeFraction(primaryFraction), AppMotion::barGrow, still);
    }
    if (secondaryFraction != options_.secondaryFraction) {
        options_.secondaryFraction = secondaryFraction;
        AppMotion::animate(this, "shownSecondaryFraction", nonNegativeFraction(secondaryFraction), AppMotion::barGrow, still);
    }
}

void AnimatedSegmentBar::setRevealProgress(double progress)
{
    revealProgress_ = progress;
    update();
}

void AnimatedSegmentBar::setShownPrimaryFraction(double fraction)
{
    shownPrimary_ = fraction;
    update();
}

void AnimatedSegmentBar::setShownSecondaryFraction(double fraction)
{
    shownSecondary_ = fraction;
    update();
}

QSize AnimatedSegmentBar::sizeHint() const { return {120, qCeil(options_.height)}; }

QSize AnimatedSegmentBar::minimumSizeHint() const { return {0, qCeil(options_.height)}; }

void AnimatedSegmentBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The reveal plays once per widget; hiding and showing it again leaves the bar as it is.
    if (revealed_)
        return;
    revealed_ = true;
    AppMotion::animate(this, "revealProgress", 1.0, AppMotion::barGrow, reduceMotion());
}

bool AnimatedSegmentBar::event(QEvent* event)
{
    // When the environment changes and reduce motion is on, animate() stops whatever is running
    // and sets the final values at once. A bar not yet shown keeps its current reveal progress,
    // because the first showEvent still has to complete it.
    if (event->type() == DesignEnvironment::changeEventType() && reduceMotion()) {
        AppMotion::animate(this, "revealProgress", revealed_ ? 1.0 : revealProgress_, AppMotion::barGrow, true);
        AppMotion::animate(this, "shownPrimaryFraction", nonNegativeFraction(options_.primaryFraction), AppMotion::barGrow, true);
        AppMotion::animate(this, "shownSecondaryFraction", nonNegativeFraction(options_.secondaryFraction), AppMotion::barGrow, true);
    }
    return QWidget::event(event);
}

void AnimatedSegmentBar::paintEvent(QPaintEvent*)
{
    const qreal barHeight = options_.height;
    const QRectF bar(0, (height() - barHeight) / 2, width(), barHeight);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape capsule = SurfaceShape::capsule();
    painter.setClipPath(capsule.path(bar));
    painter.fillPath(capsule.path(bar), options_.trackColor);
    const Layout widths = currentLayout();
    if (widths.fullWidth <= 0 || widths.visibleWidth <= 0)
        return;
    const QRectF filled(bar.left(), bar.top(), widths.visibleWidth, barHeight);
    // Gives the filled part its own capsule outline. Intersecting with the track's clip also holds
    // the fill inside the track while the spring overshoots and visibleWidth exceeds the bar.
    painter.setClipPath(capsule.path(filled), Qt::IntersectClip);
    qreal x = bar.left();
    if (widths.showFirst) {
        painter.fillRect(QRectF(x, bar.top(), widths.firstWidth, barHeight), options_.primaryStyle);
        x += widths.firstWidth + widths.gap;
    }
    if (widths.showSecond)
        painter.fillRect(QRectF(x, bar.top(), widths.secondWidth, barHeight), options_.secondaryStyle);
}
