/*
 * Paints the window background from a cached picture, so that ordinary repaints copy pixels
 * instead of drawing the gradients again. An environment change just asks for a repaint, and
 * paintEvent() decides whether the picture still matches.
 */
#include "NimbraApp/Views/Design/LiquidGlassBackdrop.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"

#include <QPainter>

LiquidGlassBackdrop::LiquidGlassBackdrop(QWidget* parent) : QWidget(parent)
{
    // Qt then skips erasing the area first, so paintEvent() must cover the whole widget with
    // opaque pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void LiquidGlassBackdrop::paintEvent(QPaintEvent*)
{
    const bool flat = DesignEnvironment::of(this).accessibility.reduceTransparency;
    const qreal ratio = devicePixelRatioF();
    if (picture_.isNull() || picture_.deviceIndependentSize() != QSizeF(size()) || pictureIsFlat_ != flat
        || picture_.devicePixelRatio() != ratio) {
        // Allocated in device pixels: 800 by 600 at ratio 2 gives 1600 by 1200. Setting the ratio
        // before the painter opens lets it draw in widget coordinates.
        picture_ = QPixmap(size() * ratio);
        picture_.setDevicePixelRatio(ratio);
        QPainter layer(&picture_);
        SurfacePainter::paintBackdrop(layer, QRectF(QPointF(), size()), flat);
        pictureIsFlat_ = flat;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

bool LiquidGlassBackdrop::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
