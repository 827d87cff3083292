/*
 * Stores what an item shows and signals changes to whoever presents it; a removal by the user
 * passes through setVisible(false) and so reaches the controller as visibilityChanged.
 */
#include "NimbraStatusKit/Tray/StatusItem.h"

StatusItem::StatusItem(bool hasButton, QObject* parent) : QObject(parent), hasButton_(hasButton) {}

void StatusItem::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    Q_EMIT visibilityChanged(visible);
}

void StatusItem::setImage(const QImage& image)
{
    // Signals even for an equal image; the caller skips drawings that are still current.
    image_ = image;
    Q_EMIT appearanceChanged();
}

void StatusItem::setLabel(const std::optional<QString>& label, const QString& symbolName)
{
    // Emits nothing: the setImage that follows announces both.
    label_ = label;
    symbolName_ = symbolName;
}

void StatusItem::setAccessibilityLabel(const QString& label)
{
    if (label == accessibilityLabel_)
        return;
    accessibilityLabel_ = label;
    Q_EMIT appearanceChanged();
}

void StatusItem::setMenuLanguage(AppLanguage language)
{
    if (language == menuLanguage_)
        return;
    menuLanguage_ = language;
    Q_EMIT appearanceChanged();
}

void StatusItem::click()
{
    if (hasButton_)
        Q_EMIT clicked(tag_);
}

void StatusItem::removeByUser()
{
    if (removalAllowed_)
        setVisible(false);
}
