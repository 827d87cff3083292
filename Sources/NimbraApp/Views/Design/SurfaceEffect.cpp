#include "NimbraApp/Views/Design/SurfaceEffect.h"

#include "NimbraApp/Views/Design/SurfacePainter.h"

#include <QPainter>

SurfaceEffect::SurfaceEffect(SurfaceShape shape, QObject* parent) : QGraphicsEffect(parent), shape_(shape) {}

void SurfaceEffect::setShape(const SurfaceShape& shape)
{
    if (shape == shape_)
        return;
    shape_ = shape;
    update();
}

void SurfaceEffect::setShadow(const QColor& colour, qreal blurRadius, QPointF offset)
{
    if (colour == shadowColor_ && blurRadius == shadowRadius_ && offset == shadowOffset_)
        return;
    shadowColor_ = colour;
    shadowRadius_ = blurRadius;
    shadowOffset_ = offset;
    updateBoundingRect();
    update();
}

void SurfaceEffect::setContentOpacity(qreal opacity)
{
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    update();
}

void SurfaceEffect::setScale(qreal scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    update();
}

QRectF SurfaceEffect::boundingRectFor(const QRectF& sourceRect) const
{
    if (shadowColor_.alpha() == 0)
        return sourceRect;
    const qreal reach = SurfacePainter::shadowReach(shadowRadius_, shadowOffset_);
    return sourceRect.adjusted(-reach, -reach, reach, reach);
}

void SurfaceEffect::draw(QPainter* painter)
{
    if (opacity_ <= 0)
        return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    if (opacity_ == 1 && scale_ == 1) {
        SurfacePainter::paintShadow(*painter, shape_, bounds, shadowColor_, shadowRadius_, shadowOffset_);
        drawSource(painter);
        return;
    }
    // Fading or scaling applies to the surface as one picture, so its children do not show
    // through each other.
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * opacity_);
    const QPointF centre = bounds.center();
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    SurfacePainter::paintShadow(*painter, shape_, bounds, shadowColor_, shadowRadius_, shadowOffset_);
    painter->drawPixmap(offset, picture);
    painter->restore();
}
