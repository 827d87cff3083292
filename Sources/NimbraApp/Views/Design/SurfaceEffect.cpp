#include "NimbraApp/Views/Design/SurfaceEffect.h"

#include "NimbraApp/Views/Design/SurfacePainter.h"

#include <utility>

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

// Whether `widget` is drawn through an enabled surface effect of its own.
SurfaceEffect* surfaceEffectOf(const QWidget& widget)
{
    auto* effect = qobject_cast<SurfaceEffect*>(widget.graphicsEffect());
    return effect != nullptr && effect->isEnabled() ? effect : nullptr;
}

// The widgets inside `surface` that are drawn through a surface effect of their own and are not
// inside another such widget, in the order they are painted.
QList<QWidget*> nestedSurfaces(const QWidget& surface)
{
    QList<QWidget*> found;
    for (QObject* child : surface.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow() || widget->isHidden())
            continue;
        if (surfaceEffectOf(*widget) != nullptr)
            found.append(widget);
        else
            found.append(nestedSurfaces(*widget));
    }
    return found;
}

// The part of `surface`, in its own coordinates, where a widget whose parent is `parent` can show:
// every widget between them clips it.
QRect visibleArea(const QWidget& surface, const QWidget* parent)
{
    QRect area = surface.rect();
    for (const QWidget* clip = parent; clip != nullptr && clip != &surface; clip = clip->parentWidget())
        area &= QRect(clip->mapTo(&surface, QPoint()), clip->size());
    return area;
}

// The surface being rendered by us right now, if any (GUI thread only). While one is, the surface
// effects inside it draw nothing when Qt asks them: the rendering surface paints them afterwards.
const QWidget* renderingSurface = nullptr;

} // namespace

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

QWidget* SurfaceEffect::surface() const
{
    auto* widget = qobject_cast<QWidget*>(parent());
    return widget != nullptr && widget->graphicsEffect() == this ? widget : nullptr;
}

// Qt draws an effect's source straight into the window's backing store with a painter of its own.
// A widget inside it with an effect as well then asks for a second painter on the same store, is
// refused and stays blank; through QWidget::render it would be placed and clipped wrongly. So a
// surface holding such widgets renders itself without them and then paints each of them, with its
// shadow, opacity and scale, where it belongs.
void SurfaceEffect::paintSurfaceTree(QWidget& widget, QPainter& painter)
{
    const QWidget* outer = std::exchange(renderingSurface, &widget);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    renderingSurface = outer;
    for (QWidget* nested : nestedSurfaces(widget)) {
        SurfaceEffect* effect = surfaceEffectOf(*nested);
        if (effect->opacity_ <= 0 || nested->size().isEmpty())
            continue;
        painter.save();
        painter.setClipRect(visibleArea(widget, nested->parentWidget()), Qt::IntersectClip);
        painter.translate(nested->mapTo(&widget, QPoint()));
        effect->paintTransformed(painter, QRectF(QPointF(), nested->size()), surfaceTreePicture(*nested), QPoint());
        painter.restore();
    }
}

QPixmap SurfaceEffect::surfaceTreePicture(QWidget& widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    QPixmap picture(widget.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paintSurfaceTree(widget, painter);
    return picture;
}

void SurfaceEffect::paintTransformed(QPainter& painter, const QRectF& bounds, const QPixmap& picture, QPoint offset) const
{
    // Fading or scaling applies to the surface as one picture, so its children do not show
    // through each other.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * opacity_);
    const QPointF centre = bounds.center();
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);
    SurfacePainter::paintShadow(painter, shape_, bounds, shadowColor_, shadowRadius_, shadowOffset_);
    painter.drawPixmap(offset, picture);
    painter.restore();
}

void SurfaceEffect::draw(QPainter* painter)
{
    if (renderingSurface != nullptr) {
        // Our own rendering of this surface asks for its plain content; any other surface inside
        // the one being rendered waits to be painted by it.
        if (renderingSurface == surface())
            drawSource(painter);
        return;
    }
    if (opacity_ <= 0)
        return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    QWidget* widget = surface();
    if (widget != nullptr && !widget->size().isEmpty() && !nestedSurfaces(*widget).isEmpty()) {
        if (opacity_ == 1 && scale_ == 1) {
            SurfacePainter::paintShadow(*painter, shape_, bounds, shadowColor_, shadowRadius_, shadowOffset_);
            paintSurfaceTree(*widget, *painter);
        } else {
            paintTransformed(*painter, bounds, surfaceTreePicture(*widget), QPoint());
        }
        return;
    }
    if (opacity_ == 1 && scale_ == 1) {
        SurfacePainter::paintShadow(*painter, shape_, bounds, shadowColor_, shadowRadius_, shadowOffset_);
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    paintTransformed(*painter, bounds, picture, offset);
}
