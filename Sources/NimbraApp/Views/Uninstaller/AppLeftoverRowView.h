#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QWidget>

#include <functional>

class CategoryCheckBox;
class QBoxLayout;
class StyledLabel;
class SymbolView;
class UninstallerIconButton;

// One leftover file or folder as a selectable row: a tick box (a lock for an item another
// application uses), its name, its path with why it was matched, its note, a reveal button shown
// while the pointer is over the row, its badges and its size (the badges below the size when the
// row is too narrow to keep the texts readable beside them). The same row serves an
// application's leftovers, orphaned leftovers and a package's leftovers. The row holds no
// selection: a click anywhere (or Space while it has focus) asks its owner for the opposite of
// what it shows, unless the item is locked or the row is disabled. For assistive technology the
// row is one check box named by the item (see LeftoverAccessibility). GUI thread only.
class AppLeftoverRowView : public QWidget {
    Q_OBJECT
public:
    // onReveal empty: no reveal button and an empty context menu.
    AppLeftoverRowView(AppLeftoverItem item, bool isSelected, bool isDisabled, std::function<void(bool)> onToggle,
                       std::function<void()> onReveal, QWidget* parent = nullptr);

    void setState(bool isSelected, bool isDisabled);
    [[nodiscard]] const AppLeftoverItem& item() const { return item_; }
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] bool isDisabled() const { return disabled_; }
    [[nodiscard]] bool canToggle() const { return !item_.isSharedLocked && !disabled_; }
    [[nodiscard]] bool isHovered() const { return hovered_; }
    [[nodiscard]] AppLanguage language() const;

    // Asks the owner for the opposite selection when the row can be toggled; else nothing.
    void activate();
    void reveal();

    // The home folder as "~" and a path inside it from "~/"; any other path unchanged.
    [[nodiscard]] static QString displayPath(const FileURL& url);
    [[nodiscard]] static QString displayPath(const FileURL& url, const QString& home);
    [[nodiscard]] static QString matchLabel(LeftoverMatchKind kind, AppLanguage language);
    // Why the item is the app's as its row says it: the match label, with the day of the removal
    // for an orphan of a package the package history shows removed.
    [[nodiscard]] static QString evidenceLabel(const AppLeftoverItem& item, AppLanguage language);
    // The item's note translated, or for a locked item without one the standard kept-note.
    [[nodiscard]] static QString lockedNote(const AppLeftoverItem& item, AppLanguage language);
    // The translated note of an item, none without one.
    [[nodiscard]] static std::optional<QString> translatedNote(const AppLeftoverItem& item, AppLanguage language);

    // What assistive technology hears: label, value and hint.
    [[nodiscard]] QString accessibleLabel() const;
    [[nodiscard]] QString accessibleValue() const;
    [[nodiscard]] QString accessibleHint() const;

    [[nodiscard]] QColor fill() const;
    [[nodiscard]] QColor borderColour() const;
    [[nodiscard]] qreal borderWidth() const;
    [[nodiscard]] QString pathText() const;
    // Why the item is the application's: its match label, or the other applications a package is.
    [[nodiscard]] QString reasonText() const;
    [[nodiscard]] QString noteText() const; // empty when the note line is hidden
    [[nodiscard]] QStringList badgeKinds() const; // "locked", "admin", "caution" in order
    [[nodiscard]] bool showsBadgesBelow() const;
    [[nodiscard]] QString sizeText() const;
    [[nodiscard]] UninstallerIconButton* revealButton() const { return reveal_; }
    [[nodiscard]] CategoryCheckBox* checkBox() const { return check_; }
    [[nodiscard]] QStringList menuTitles() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    void arrangeParts(QWidget* texts);
    void refreshTexts();
    void rebuildBadges();
    void setHovered(bool hovered);

    AppLeftoverItem item_;
    bool selected_;
    bool disabled_;
    std::function<void(bool)> onToggle_;
    std::function<void()> onReveal_;
    bool hovered_ = false;
    QWidget* leading_ = nullptr;
    CategoryCheckBox* check_ = nullptr;
    SymbolView* pathSymbol_ = nullptr;
    StyledLabel* name_ = nullptr;
    StyledLabel* path_ = nullptr;
    StyledLabel* note_ = nullptr;
    UninstallerIconButton* reveal_ = nullptr;
    QWidget* badgeBox_ = nullptr;
    QBoxLayout* badges_ = nullptr;
    StyledLabel* size_ = nullptr;
};
