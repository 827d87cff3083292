/*
 * Paints the tinted background across the whole widget and reads the contrast setting at each
 * paint, so a repaint is enough to pick up a change.
 */
#include "NimbraApp/Views/Design/CalloutBox.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"

#include <QPainter>

CalloutBox::CalloutBox(const QColor& tint, double fillOpacity, QWidget* parent)
    : ContentBox(padding, parent), tint_(tint), fillOpacity_(fillOpacity)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void CalloutBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SurfacePainter::paintCallout(painter, rect(), tint_, fillOpacity_, DesignEnvironment::of(this).accessibility.increaseContrast);
}
