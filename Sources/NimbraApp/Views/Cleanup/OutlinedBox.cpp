/*
 * Paints a rounded card behind the content that ContentBox lays out. The fill goes down first,
 * then a border whose colour and width follow the contrast setting, which is looked up again at
 * every paint.
 */
#include "NimbraApp/Views/Cleanup/OutlinedBox.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QPainter>

OutlinedBox::OutlinedBox(qreal cornerRadius, int padding, QWidget* parent)
    : ContentBox(padding, parent), radius_(cornerRadius), fill_(ThemeSurface::cardFill())
{
}

void OutlinedBox::setFill(const QColor& fill)
{
    fill_ = fill;
    update();
}

QColor OutlinedBox::borderColor(bool increaseContrast)
{
    return increaseContrast ? ThemeSurface::borderStrong() : ThemeSurface::border();
}

qreal OutlinedBox::borderWidth(bool increaseContrast)
{
    return increaseContrast ? 1.5 : 1.0;
}

void OutlinedBox::paintEvent(QPaintEvent*)
{
    const bool strong = DesignEnvironment::of(this).accessibility.increaseContrast;
    const SurfaceShape shape = SurfaceShape::roundedRect(radius_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill covers the whole shape, including the band where the border goes, so the stroke has
    // to come after it or it would be painted over.
    painter.fillPath(shape.path(rect()), fill_);
    SurfacePainter::strokeInsideEdge(painter, shape, rect(), borderColor(strong), borderWidth(strong));
}
