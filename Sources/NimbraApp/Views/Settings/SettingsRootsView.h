#pragma once

#include "NimbraApp/Views/Settings/LaunchAtLoginRow.h"
#include "NimbraApp/Views/Settings/ScanFolderChooser.h"
#include "NimbraApp/Views/Settings/SettingsDeveloperCard.h"
#include "NimbraApp/Views/Settings/SettingsMenuBarCard.h"
#include "NimbraApp/Views/Settings/SettingsStoragePermissionsCard.h"
#include "NimbraApp/Views/Settings/SettingsUpdatesCard.h"

#include <QPointer>
#include <QWidget>

class AnalyticsTracker;
class AppLocalization;
class AppUpdater;
class CleanerStore;
class QScrollArea;
class QTimer;
class SystemMonitor;
class QVBoxLayout;

// What the settings screen reads and changes. The store, the localization object and the monitor
// are required, so they are references (build the sources with designated initializers); the
// updater and the tracker may be null while they are not part of the build. Everything outlives
// the screen.
struct SettingsScreenSources {
    CleanerStore& store;
    AppLocalization& localization;
    // The menu-bar settings shared with the helper.
    SystemMonitor& monitor;
    // Tells the helper to reload and starts it when items are to be shown; empty does nothing.
    SettingsMenuBarCard::SyncHelper syncMenuBarHelper;
    AppUpdater* updater = nullptr;
    AnalyticsTracker* analytics = nullptr;
    // The scan-folder chooser; empty uses the desktop's.
    ScanFolderChooser::Choose chooseFolders;
    LaunchAtLoginRow::Services loginItem;
};

// The settings screen: four cards in reading order (developer tools, menu bar, storage and
// permissions, language and updates), from 820 points wide as two rows of two equal columns whose
// cards share the row's height, below that as one column; the whole screen scrolls vertically.
// Crossing the breakpoint makes the cards anew (their own state starts again); the rows of the
// wide layout fade in one after the other. Choosing a language rewrites every text above the
// language picker and so reflows the page; the screen scrolls with that change, and keeps at least
// its height meanwhile, so that the picker stays under the pointer that chose. The screen itself
// keeps and writes nothing. GUI thread only.
class SettingsRootsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsRootsView(SettingsScreenSources sources, QWidget* parent = nullptr);

    static constexpr qreal breakpoint = 820;
    static constexpr qreal horizontalPadding = 22;
    static constexpr qreal columnGap = 16;
    static constexpr qreal leastColumnWidth = 350;

    // For the width the screen is offered.
    [[nodiscard]] static bool isWide(qreal width);
    [[nodiscard]] static qreal columnWidth(qreal width);

    [[nodiscard]] bool isWide() const { return wide_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
    [[nodiscard]] SettingsDeveloperCard* developerCard() const { return developer_; }
    [[nodiscard]] SettingsMenuBarCard* menuBarCard() const { return menuBar_; }
    [[nodiscard]] SettingsStoragePermissionsCard* storageCard() const { return storage_; }
    [[nodiscard]] SettingsUpdatesCard* updatesCard() const { return updates_; }
    // The cards in reading order.
    [[nodiscard]] std::vector<QWidget*> cards() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange(bool wide);
    void dropCards();
    QWidget* makeRow(QWidget* leading, QWidget* trailing, int index);
    void applyColumnWidth();
    // Keeps `control` where it is in the viewport while the page reflows, until the pointer
    // leaves it or a short while has passed.
    void holdInView(QWidget* control);
    void restoreHeldControl();
    void queueRestore();
    void releaseHold();

    SettingsScreenSources sources_;
    bool wide_ = false;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* stack_;
    std::vector<QPointer<QWidget>> rows_;
    QPointer<SettingsDeveloperCard> developer_;
    QPointer<SettingsMenuBarCard> menuBar_;
    QPointer<SettingsStoragePermissionsCard> storage_;
    QPointer<SettingsUpdatesCard> updates_;
    QPointer<QWidget> held_;
    std::vector<QPointer<QWidget>> watched_; // the held control and its parents up to the page
    int heldY_ = 0;
    bool restoreQueued_ = false;
    int restoreAttempts_ = 0;
    int waitsForReflow_ = 0; // how many more times the hold may wait for the reflow's first pass
    QTimer* holdEnd_;
};
