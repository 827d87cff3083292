/*
 * Paints a fraction as a filled capsule over a track, repainting when the stored value changes.
 */
#include "NimbraApp/Views/Cleanup/CleanupProgressBar.h"

#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

CleanupProgressBar::CleanupProgressBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CleanupProgressBar::setFraction(double fraction)
{
    if (fraction == fraction_)
        return;
    fraction_ = fraction;
    update();
}

void CleanupProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The class's constant height hides QWidget's method, hence the qualified call: a widget 20
    // high puts the bar at y = 7.
    const QRectF track(0, (QWidget::height() - height) / 2.0, width(), height);
    const SurfaceShape capsule = SurfaceShape::capsule();
    painter.fillPath(capsule.path(track), ThemeSurface::track());
    // NaN and infinities draw as an empty bar.
    const double shown = std::isfinite(fraction_) ? std::clamp(fraction_, 0.0, 1.0) : 0.0;
    if (shown <= 0)
        return;
    QRectF done = track;
    // At least as wide as high, so 1% of 200 fills 6, not 2.
    done.setWidth(std::max<qreal>(track.width() * shown, height));
    painter.fillPath(capsule.path(done), ThemeSurface::accent());
}
