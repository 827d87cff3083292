/*
 * Draws a percentage and its caption above a capsule-shaped progress bar. Text is measured and
 * painted with the same font helpers, and the bar's rectangles are computed from the current size
 * on demand, so nothing needs recalculating after a resize except the tooltip. The fraction passes
 * through RadialArcGeometry::displayFraction, the same limit the radial gauge uses.
 */
#include "NimbraApp/Views/Health/HealthProgressRow.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Health/RadialArcGeometry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

constexpr qreal textSpacing = 8;
constexpr qreal progressBarSpacing = 6;

QFont percentFont() { return AppFont::fontOfSize(20, QFont::Bold); }
QFont progressCaptionFont() { return AppFont::font(AppFont::TextStyle::caption); }

} // namespace

HealthProgressRow::HealthProgressRow(HardwareHealthDetailsModel::Progress progress, QColor tint, QWidget* parent)
    : QWidget(parent), progress_(std::move(progress)), tint_(std::move(tint))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(progress_.percentText + QLatin1Char(' ') + progress_.caption);
}

QSize HealthProgressRow::sizeHint() const
{
    const QFontMetricsF percent(percentFont()), caption(progressCaptionFont());
    const qreal width = percent.horizontalAdvance(progress_.percentText) + textSpacing + caption.horizontalAdvance(progress_.caption);
    return {qCeil(width), qCeil(percent.height() + progressBarSpacing + barHeight)};
}

QSize HealthProgressRow::minimumSizeHint() const
{
    // Keeps room for the whole percentage only; the caption may shrink to nothing, since
    // captionWidth gives it whatever is left.
    return {qCeil(QFontMetricsF(percentFont()).horizontalAdvance(progress_.percentText)), sizeHint().height()};
}

QRectF HealthProgressRow::trackRect() const
{
    // Anchored to the bottom edge, so extra height opens up between the text and the bar.
    return {0, height() - double(barHeight), double(width()), double(barHeight)};
}

QRectF HealthProgressRow::fillRect() const
{
    const double fraction = RadialArcGeometry::displayFraction(progress_.fraction);
    // Also covers a fraction that is not finite, which displayFraction turns into 0. Without this
    // return the minimum width below would draw a dot for an empty bar.
    if (fraction <= 0)
        return {};
    const QRectF track = trackRect();
    // On a 200-wide track, 0.5 gives 100, while 0.01 gives 2 and is raised to 6 so the capsule is
    // never narrower than it is high. The outer min comes last, so a track narrower than 6 still
    // contains its fill.
    return {track.left(), track.top(), std::min(std::max(fraction * track.width(), double(barHeight)), track.width()), track.height()};
}

qreal HealthProgressRow::captionWidth() const
{
    return std::max(width() - QFontMetricsF(percentFont()).horizontalAdvance(progress_.percentText) - textSpacing, 0.0);
}

void HealthProgressRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Tests against the width paintEvent elides to, so the tooltip appears when the caption is
    // really cut.
    const bool fits = QFontMetricsF(progressCaptionFont()).horizontalAdvance(progress_.caption) <= captionWidth();
    setToolTip(fits ? QString() : progress_.caption);
}

void HealthProgressRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF percent(percentFont()), caption(progressCaptionFont());
    // The larger font's ascent sets the baseline for both texts; the caption would sit too high
    // with its own.
    const qreal baseline = percent.ascent();
    painter.setFont(percentFont());
    painter.setPen(ThemeSurface::primaryText());
    painter.drawText(QPointF(0, baseline), progress_.percentText);
    painter.setFont(progressCaptionFont());
    painter.setPen(ThemeSurface::secondaryText());
    const qreal captionLeft = percent.horizontalAdvance(progress_.percentText) + textSpacing;
    painter.drawText(QPointF(captionLeft, baseline), caption.elidedText(progress_.caption, Qt::ElideRight, captionWidth()));
    const SurfaceShape capsule = SurfaceShape::capsule();
    painter.fillPath(capsule.path(trackRect()), ThemeSurface::track());
    if (const QRectF fill = fillRect(); !fill.isEmpty())
        painter.fillPath(capsule.path(fill), tint_);
}
