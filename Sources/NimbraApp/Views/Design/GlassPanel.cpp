/*
 * Paints the card surface and gives it a SurfaceEffect for its shadow. The shadow is set once in
 * the constructor and does not depend on the accessibility settings, so an environment change
 * needs no more than a repaint.
 */
#include "NimbraApp/Views/Design/GlassPanel.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfaceEffect.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"

#include <QPainter>

GlassPanel::GlassPanel(bool elevated, QWidget* parent) : QWidget(parent), elevated_(elevated)
{
    auto* effect = new SurfaceEffect(SurfaceShape::roundedRect(SurfacePainter::panelCornerRadius), this);
    // A flat panel gets the effect as well, with its shadow left as SurfaceEffect sets it up.
    if (elevated)
        effect->setShadow(SurfacePainter::shadowColor(shadowOpacity), shadowRadius, {0, shadowOffsetY});
    setGraphicsEffect(effect);
}

SurfaceEffect* GlassPanel::surfaceEffect() const { return qobject_cast<SurfaceEffect*>(graphicsEffect()); }

void GlassPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SurfacePainter::paintGlassPanel(painter, rect(), DesignEnvironment::of(this).accessibility);
}

bool GlassPanel::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
