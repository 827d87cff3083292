#pragma once

#include "NimbraApp/ViewModels/AppSizesState.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include <QWidget>

#include <functional>

class CapsuleLabel;
class CategoryCheckBox;
class PlainButton;
class QLabel;
class StyledLabel;
class SymbolView;

// One line of the installed-applications list: a batch checkbox (a lock for a system
// application), then a button that opens the application in the detail pane, showing its icon,
// name, a running badge, a one-line summary and what uninstalling it with the packages only it
// uses frees. Its context menu reveals the entry in
// the file manager and, for a running application that may be quit, quits it. The row reads no
// store: the list hands it the values and what each action does, and the row can be handed
// another application's values when the list reuses it. The row is ringed in the accent colour
// while the keyboard holds its button (the box rings itself); Return opens the row as Space does.
// GUI thread only.
class AppRowView : public QWidget {
    Q_OBJECT
public:
    struct Values {
        InstalledAppRecord app;
        bool isSelected = false;
        bool isBatchSelected = false;
        bool isRunning = false;
        bool isQuitting = false;
        bool isCleaning = false;
        // The other launcher the search found the row by, named in the summary line.
        std::optional<QString> foundLauncher;
        // Whether the listing's sizes are in; the size says "Counting…" until they are.
        AppSizesState sizes = AppSizesState::measured;
        // What uninstalling it frees as apt counted it, once its plan came (CleanerStore::appUninstallBytes);
        // until then the row shows its estimate from dpkg's records.
        std::optional<std::int64_t> plannedBytes;
        // Its removal plan found that apt would take part of the system or another application with
        // it (CleanerStore::canUninstall): locked as a system application is, and never ticked; the
        // lock's note says which (AppRemovalText::cannotGoNote).
        bool cannotGo = false;
        QString cannotGoNote;
    };
    struct Actions {
        std::function<void(bool)> onToggleBatch;
        std::function<void()> onSelect;
        std::function<void()> onReveal;
        std::function<void()> onQuit;
    };

    explicit AppRowView(QWidget* parent = nullptr);

    void setValues(Values values, Actions actions, AppLanguage language);
    [[nodiscard]] const Values& values() const { return values_; }
    [[nodiscard]] bool isHovered() const { return hovered_; }

    // The context menu's entries as they stand: "Show in File Manager", then "Quit App" when the
    // application runs, may be quit and is neither being quit nor blocked by a cleanup.
    [[nodiscard]] QStringList menuTitles() const;
    void triggerMenuEntry(int index);

    // The one-line summary: the launcher the search found the row by, else "System app" for a
    // locked row, else the version and install day.
    [[nodiscard]] static QString metaLine(const Values& values, AppLanguage language);
    // What the row's size is made of when packages only the application uses count in it ("The app
    // 240 KB + 67.6 MB in 52 packages only it uses"); empty otherwise.
    [[nodiscard]] static QString sizeParts(const InstalledAppRecord& app, AppLanguage language);
    // The size's tooltip once it is apt's figure.
    [[nodiscard]] static QString plannedNote(AppLanguage language);
    // The select button's spoken label: name, size (with its parts), then ", system app, locked"
    // and ", running".
    [[nodiscard]] static QString accessibleLabel(const Values& values, AppLanguage language);
    [[nodiscard]] static QString revealTitle(AppLanguage language);

    [[nodiscard]] CategoryCheckBox* checkBox() const { return check_; }
    [[nodiscard]] PlainButton* selectButton() const { return select_; }
    [[nodiscard]] QString metaText() const;
    [[nodiscard]] QString sizeText() const;
    // The icon shown; none while the application's icon is still being made (AppIconCache::makeLater).
    [[nodiscard]] QPixmap iconPixmap() const;
    [[nodiscard]] bool showsRunningBadge() const;
    [[nodiscard]] bool showsLock() const;
    // What the lock says of an application that cannot be uninstalled; empty for any other row.
    [[nodiscard]] QString lockNote() const;
    [[nodiscard]] QColor fill() const;
    [[nodiscard]] QColor strokeColour() const;
    [[nodiscard]] qreal strokeWidth() const;

    static constexpr int minimumRowHeight = 44;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();

    Values values_;
    Actions actions_;
    AppLanguage language_ = AppLanguage::english;
    bool hovered_ = false;
    // The select button holds the focus the keyboard gave it.
    bool selectRinged_ = false;
    QWidget* lockFrame_ = nullptr;
    SymbolView* lock_ = nullptr;
    CategoryCheckBox* check_ = nullptr;
    PlainButton* select_ = nullptr;
    QLabel* icon_ = nullptr;
    StyledLabel* name_ = nullptr;
    CapsuleLabel* running_ = nullptr;
    StyledLabel* meta_ = nullptr;
    StyledLabel* size_ = nullptr;
};
