#include "NimbraApp/Views/Settings/SettingsLook.h"

#include "NimbraApp/Views/Category/StyledLabel.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QPointer>

namespace SettingsLook {

AppLanguage language(const QWidget* widget) { return DesignEnvironment::of(widget).language; }

bool increasedContrast(const QWidget* widget) { return DesignEnvironment::of(widget).accessibility.increaseContrast; }

bool reduceMotion(const QWidget* widget) { return DesignEnvironment::of(widget).accessibility.reduceMotion; }

QColor border(const QWidget* widget)
{
    return increasedContrast(widget) ? ThemeSurface::borderStrong() : ThemeSurface::border();
}

bool environmentMayHaveChanged(const QEvent* event)
{
    return event->type() == DesignEnvironment::changeEventType() || event->type() == QEvent::Polish;
}

void refreshFromEnvironment(QWidget* root)
{
    // A refresh may replace widgets below it, so each one is checked before it is told.
    QList<QPointer<QWidget>> widgets{root};
    for (QWidget* widget : root->findChildren<QWidget*>())
        widgets.append(widget);
    for (const QPointer<QWidget>& widget : widgets) {
        if (!widget)
            continue;
        QEvent event(DesignEnvironment::changeEventType());
        QCoreApplication::sendEvent(widget, &event);
    }
}

StyledLabel* label(AppFont::TextStyle style, QFont::Weight weight, const QColor& colour, bool wraps, QWidget* parent)
{
    auto* text = new StyledLabel(style, weight, colour, parent);
    text->setWrapping(wraps);
    if (wraps)
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    return text;
}

QHBoxLayout* row(QWidget* host, int spacing)
{
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(QWidget* host, int spacing)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(int spacing) { return row(nullptr, spacing); }

QVBoxLayout* column(int spacing) { return column(nullptr, spacing); }

void addFlexibleSpace(QBoxLayout* layout, int minimum)
{
    const bool horizontal = layout->direction() == QBoxLayout::LeftToRight || layout->direction() == QBoxLayout::RightToLeft;
    if (horizontal)
        layout->addSpacerItem(new QSpacerItem(minimum, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    else
        layout->addSpacerItem(new QSpacerItem(0, minimum, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
}

} // namespace SettingsLook
