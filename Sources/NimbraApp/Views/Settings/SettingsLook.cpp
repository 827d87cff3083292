#include "NimbraApp/Views/Settings/SettingsLook.h"

#include "NimbraApp/Views/Category/StyledLabel.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"


namespace SettingsLook {

AppLanguage language(const QWidget* widget) { return DesignEnvironment::of(widget).language; }

bool increasedContrast(const QWidget* widget) { return DesignEnvironment::of(widget).accessibility.increaseContrast; }

bool reduceMotion(const QWidget* widget) { return DesignEnvironment::of(widget).accessibility.reduceMotion; }

QColor border(const QWidget* widget)
{
    return increasedContrast(widget) ? ThemeSurface::borderStrong() : ThemeSurface::border();
}

StyledLabel* label(AppFont::TextStyle style, QFont::Weight weight, const QColor& colour, bool wraps, QWidget* parent)
{
    auto* text = new StyledLabel(style, weight, colour, parent);
    text->setWrapping(wraps);
    if (wraps)
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    return text;
}

} // namespace SettingsLook
