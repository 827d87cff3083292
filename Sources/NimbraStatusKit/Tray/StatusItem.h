#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

// One item of the desktop's status area as the status-bar controller sees it: what it shows and
// what the user did with it. The item only holds state; the status bar that made it presents it
// (a tray icon here, nothing in tests) and reports clicks and removals back through click() and
// removeByUser(). GUI thread only.
class StatusItem : public QObject {
    Q_OBJECT
public:
    // An item without a button (the status area gave no place for it) shows nothing and takes no
    // clicks, but is tracked and removed like the others.
    explicit StatusItem(bool hasButton = true, QObject* parent = nullptr);

    [[nodiscard]] bool hasButton() const { return hasButton_; }

    void setAutosaveName(const QString& name) { autosaveName_ = name; }
    [[nodiscard]] const QString& autosaveName() const { return autosaveName_; }
    // Whether the user may take the item off the status area (a menu action here).
    void setRemovalAllowed(bool allowed) { removalAllowed_ = allowed; }
    [[nodiscard]] bool isRemovalAllowed() const { return removalAllowed_; }
    // Emits visibilityChanged when the value changes.
    void setVisible(bool visible);
    [[nodiscard]] bool isVisible() const { return visible_; }

    // The button's tag, image (a black mask on transparency, tinted when presented) and the text a
    // screen reader says (also the tooltip).
    void setTag(int tag) { tag_ = tag; }
    [[nodiscard]] int tag() const { return tag_; }
    void setImage(const QImage& image);
    [[nodiscard]] const QImage& image() const { return image_; }
    [[nodiscard]] bool hasImage() const { return !image_.isNull(); }
    // The label and symbol the image was drawn from, for status areas that redraw it their own way.
    void setLabel(const std::optional<QString>& label, const QString& symbolName);
    [[nodiscard]] const std::optional<QString>& label() const { return label_; }
    [[nodiscard]] const QString& symbolName() const { return symbolName_; }
    void setAccessibilityLabel(const QString& label);
    [[nodiscard]] const QString& accessibilityLabel() const { return accessibilityLabel_; }
    // The language of the item's own menu.
    void setMenuLanguage(AppLanguage language);
    [[nodiscard]] AppLanguage menuLanguage() const { return menuLanguage_; }

    // Where the item is on screen, in global coordinates; empty when the status area does not say.
    void setAnchorGeometry(const QRect& geometry) { anchorGeometry_ = geometry; }
    [[nodiscard]] const QRect& anchorGeometry() const { return anchorGeometry_; }

    // The user clicked the item: emits clicked with the tag when it has a button.
    void click();
    // The user took the item off the status area, where that is allowed: it becomes invisible.
    void removeByUser();

Q_SIGNALS:
    void appearanceChanged();
    void visibilityChanged(bool visible);
    void clicked(int tag);

private:
    bool hasButton_;
    QString autosaveName_;
    bool removalAllowed_ = false;
    bool visible_ = false;
    int tag_ = 0;
    QImage image_;
    std::optional<QString> label_;
    QString symbolName_;
    QString accessibilityLabel_;
    AppLanguage menuLanguage_;
    QRect anchorGeometry_;
};

// Where status items are made; removing an item is destroying it.
class StatusBar {
public:
    virtual ~StatusBar() = default;
    [[nodiscard]] virtual std::unique_ptr<StatusItem> createItem() = 0;
};
