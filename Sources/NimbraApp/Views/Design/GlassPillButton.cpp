/*
 * Supplies the colours, border and shadow of the white capsule button for each mix of enabled,
 * hovered and accessibility state; GlassButton does the drawing.
 */
#include "NimbraApp/Views/Design/GlassPillButton.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

GlassPillButton::GlassPillButton(const QString& title, QWidget* parent)
    : GlassButton(title, AppFont::font(AppFont::TextStyle::subheadline, QFont::Medium), 14, parent)
{
}

GlassButton::Look GlassPillButton::look(const AccessibilitySettings& settings) const
{
    using namespace ThemeSurface;
    const bool enabled = isEnabled();
    Look result;
    if (enabled)
        result.border = settings.increaseContrast ? borderStrong() : border();
    else
        result.border = withOpacity(border(), 0.6);
    result.borderWidth = settings.increaseContrast ? 1.5 : 1.0;
    result.label = withOpacity(primaryText(), enabled ? 1.0 : 0.42);
    // Reduced transparency wins over hover here: the fill stays opaque white, and hovering then
    // shows in the shadow alone, 0.08 against 0.04. A disabled button never counts as hovered, so
    // it keeps 0.84.
    result.fill = settings.reduceTransparency ? QColor(Qt::white) : withOpacity(Qt::white, showsHover() ? 0.96 : 0.84);
    result.shadow = enabled ? SurfacePainter::shadowColor(showsHover() ? 0.08 : 0.04) : QColor(Qt::transparent);
    result.shadowRadius = 6;
    result.shadowOffset = {0, 2};
    return result;
}
