/*
 * Computes the colours, rim and shadow that a filled push button shows in its current state.
 * look() reads the enabled and hover state and the contrast setting on each call and hands back a
 * finished Look. The two colour methods supply the ends of the gradient, and the top one tints the
 * shadow as well.
 */
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QLinearGradient>

PrimaryGlassButton::PrimaryGlassButton(const QString& title, bool isDestructive, QWidget* parent)
    : GlassButton(title, AppFont::font(AppFont::TextStyle::subheadline, QFont::DemiBold), 16, parent),
      destructive_(isDestructive)
{
}

QColor PrimaryGlassButton::topColor() const { return destructive_ ? ThemeSurface::destructive() : QColor(0, 110, 230); }

QColor PrimaryGlassButton::bottomColor() const
{
    return destructive_ ? QColor(185, 28, 28) : ThemeSurface::accentHover();
}

GlassButton::Look PrimaryGlassButton::look(const AccessibilitySettings& settings) const
{
    using ThemeSurface::withOpacity;
    const bool enabled = isEnabled();
    // Disabled is tested first, so a disabled button under the pointer stays at 0.42 and does not
    // take the hover value.
    const double fillOpacity = !enabled ? 0.42 : (showsHover() ? 0.94 : 1.0);
    Look result;
    QLinearGradient fill(0, 0, 0, 1);
    // Object mode makes 0 to 1 span the height of the painted shape; without it the gradient would
    // run over a single unit.
    fill.setCoordinateMode(QGradient::ObjectMode);
    fill.setColorAt(0, withOpacity(topColor(), fillOpacity));
    fill.setColorAt(1, withOpacity(bottomColor(), fillOpacity));
    result.fill = fill;
    if (settings.increaseContrast) {
        result.border = withOpacity(Qt::white, 0.75);
    } else {
        QLinearGradient rim(0, 0, 0, 1);
        rim.setCoordinateMode(QGradient::ObjectMode);
        rim.setColorAt(0, withOpacity(Qt::white, 0.38));
        rim.setColorAt(1, withOpacity(Qt::white, 0.08));
        result.border = rim;
    }
    result.borderWidth = 1;
    result.label = withOpacity(Qt::white, enabled ? 1.0 : 0.72);
    result.shadow = enabled ? withOpacity(topColor(), showsHover() ? 0.3 : 0.2) : QColor(Qt::transparent);
    result.shadowRadius = 8;
    result.shadowOffset = {0, 3};
    return result;
}
