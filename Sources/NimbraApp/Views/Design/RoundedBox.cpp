/*
 * Paints a filled, bordered rounded rectangle behind a column layout that the constructor installs
 * on the widget; setColours() stores the look and paintEvent() draws from it.
 */
#include "NimbraApp/Views/Design/RoundedBox.h"

#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"

#include <QPainter>
#include <QVBoxLayout>

RoundedBox::RoundedBox(qreal cornerRadius, const QMargins& insets, int spacing, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), radius_(cornerRadius)
{
    column_->setContentsMargins(insets);
    column_->setSpacing(spacing);
}

void RoundedBox::setColours(const QColor& fill, const QColor& border, qreal borderWidth)
{
    fill_ = fill;
    border_ = border;
    borderWidth_ = borderWidth;
    // A repaint is enough, with no new layout: a wider border does not move the children, whose
    // place comes from the insets.
    update();
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(radius_);
    painter.fillPath(shape.path(rect()), fill_);
    SurfacePainter::strokeInsideEdge(painter, shape, rect(), border_, borderWidth_);
}
