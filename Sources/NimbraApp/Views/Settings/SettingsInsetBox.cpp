/*
 * Paints a filled, bordered box as the background of a widget whose margins keep the laid-out
 * content off the edge. Setters store the look and request a repaint; the border colour is worked
 * out anew in each paint, so a contrast change needs a repaint and no stored update.
 */
#include "NimbraApp/Views/Settings/SettingsInsetBox.h"

#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"

#include <QPainter>

SettingsInsetBox::SettingsInsetBox(qreal cornerRadius, const QMargins& insets, QWidget* parent)
    : QWidget(parent), radius_(cornerRadius), fill_(ThemeSurface::cardSubtleFill())
{
    setContentsMargins(insets);
}

void SettingsInsetBox::setFill(const QColor& fill)
{
    // An equal fill returns early, so callers may set it repeatedly without causing repaints.
    if (fill == fill_)
        return;
    fill_ = fill;
    update();
}

void SettingsInsetBox::setBorderColour(std::optional<QColor> colour, bool strongUnderContrast)
{
    border_ = colour;
    strongUnderContrast_ = strongUnderContrast;
    update();
}

QColor SettingsInsetBox::borderColour() const
{
    // Under increased contrast a given colour survives only when strongUnderContrast_ is false;
    // without a given colour the flag makes no difference.
    if (SettingsLook::increasedContrast(this) && (strongUnderContrast_ || !border_))
        return ThemeSurface::borderStrong();
    return border_.value_or(ThemeSurface::border());
}

void SettingsInsetBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(radius_);
    painter.fillPath(shape.path(rect()), fill_);
    SurfacePainter::strokeInsideEdge(painter, shape, rect(), borderColour(), 1);
}

bool SettingsInsetBox::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        update();
    return QWidget::event(event);
}
