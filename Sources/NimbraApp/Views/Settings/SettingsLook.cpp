/*
 * Gives the settings widgets one way to read their design environment and to build labels, card
 * headers and title lines. The environment is looked up on each call and not cached, so a widget
 * has to ask again after a change.
 */
#include "NimbraApp/Views/Settings/SettingsLook.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QBoxLayout>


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
    // A wrapped label may need more height than its hint once its width is known, so it is allowed
    // to grow vertically.
    if (wraps)
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    return text;
}

// Both pointers must be non-null. The header has no parent yet; the caller has to place it in a
// layout or otherwise take ownership.
QWidget* cardHeader(StyledLabel** title, StyledLabel** note)
{
    auto* header = new QWidget;
    auto* column = StackLayout::column(header, 2);
    *title = label(AppFont::TextStyle::headline, QFont::DemiBold, ThemeSurface::primaryText(), true, header);
    *note = label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), true, header);
    column->addWidget(*title);
    column->addWidget(*note);
    return header;
}

QHBoxLayout* titleLine(QWidget* title, QWidget* trailing)
{
    auto* line = StackLayout::row(8);
    line->addWidget(title, 1);
    StackLayout::addFlexibleSpace(line, 8);
    // The last item is the space just added. Clearing its stretch leaves all spare width to the
    // title, and this must happen before the trailing widget becomes the last item.
    line->setStretch(line->count() - 1, 0);
    line->addWidget(trailing, 0, Qt::AlignVCenter);
    return line;
}

} // namespace SettingsLook
