/*
 * Paints floating chrome in a given shape, with the shadow cast by a SurfaceEffect of the same
 * shape. The fill and border read the accessibility settings at each paint, but the effect keeps
 * the shadow it was last given, so event() has to reapply it when the settings may have changed.
 */
#include "NimbraApp/Views/Design/GlassChromePanel.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfaceEffect.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"

#include <QPainter>

GlassChromePanel::GlassChromePanel(SurfaceShape shape, QWidget* parent) : QWidget(parent), shape_(shape)
{
    setGraphicsEffect(new SurfaceEffect(shape, this));
    applyShadow();
}

void GlassChromePanel::applyShadow()
{
    const AccessibilitySettings& settings = DesignEnvironment::of(this).accessibility;
    if (auto* effect = qobject_cast<SurfaceEffect*>(graphicsEffect()))
        effect->setShadow(SurfacePainter::shadowColor(SurfacePainter::chromeShadowOpacity),
                          SurfacePainter::chromeShadowRadius(settings), SurfacePainter::chromeShadowOffset);
}

void GlassChromePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SurfacePainter::paintChrome(painter, rect(), shape_, DesignEnvironment::of(this).accessibility);
}

bool GlassChromePanel::event(QEvent* event)
{
    // A new parent counts as a change too, since the environment is looked up from this widget.
    if (event->type() == DesignEnvironment::changeEventType() || event->type() == QEvent::ParentChange) {
        applyShadow();
        update();
    }
    return QWidget::event(event);
}
