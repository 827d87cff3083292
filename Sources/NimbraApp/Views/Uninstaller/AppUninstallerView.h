#pragma once

#include "NimbraApp/ViewModels/UninstallerTab.h"
#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class AppOrphanedLeftoversView;
class AppUninstallDetailView;
class CLIToolDetailView;
class CLIToolListPanelView;
class CleanerStore;
class GlassPanel;
class InstalledAppsPanel;
class QStackedLayout;
class QTimer;
class UninstallerTabBarView;

// The uninstaller screen: the tab bar above one of three layouts, chosen by the store's active
// tab: the installed applications (list and detail), the orphaned leftovers (one card) and the
// command-line packages (list and detail). Every removal leaves through one of the four closures
// the main window gives it, which open the cleanup sheet. Besides laying out the panes it starts
// the loads: the application list (or a running-state refresh when the list is filled) each time
// its window becomes active, the package list the first time the command-line tab is shown, and
// while its window is active it refreshes the running applications every 2 seconds, skipping the
// refresh while a cleanup runs. Leaving the screen (not minimizing its window) stops an orphan
// scan. GUI thread only; the store outlives the screen.
class AppUninstallerView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const InstalledAppRecord&)> onUninstall;
        std::function<void(const std::vector<InstalledAppRecord>&)> onBatchUninstall;
        std::function<void(const std::vector<AppLeftoverItem>&)> onCleanOrphaned;
        std::function<void(const CLIToolRecord&, const std::vector<AppLeftoverItem>&)> onUninstallCLITool;
    };

    AppUninstallerView(CleanerStore* store, Actions actions, QWidget* parent = nullptr);

    // The list column: 34 % of the content width, at least 268 and at most 380 points.
    [[nodiscard]] static int listColumnWidth(int contentWidth);
    static constexpr int pollIntervalMilliseconds = 2000;

    // Whether the window showing the screen is active; follows the window, and tests set it.
    void setAppearsActive(bool active);
    [[nodiscard]] bool appearsActive() const { return appearsActive_; }
    [[nodiscard]] bool isPolling() const;
    // One tick of the running-state poll, as the timer runs it.
    void pollOnce();

    [[nodiscard]] UninstallerTabBarView* tabBar() const { return tabBar_; }
    [[nodiscard]] InstalledAppsPanel* installedPanel() const { return installed_; }
    [[nodiscard]] AppUninstallDetailView* detailPane() const { return detail_; }
    [[nodiscard]] AppOrphanedLeftoversView* orphanedTab() const { return orphaned_; }
    [[nodiscard]] CLIToolListPanelView* cliListPanel() const { return cliList_; }
    [[nodiscard]] CLIToolDetailView* cliDetailPane() const { return cliDetail_; }
    [[nodiscard]] QWidget* currentPage() const;
    [[nodiscard]] GlassPanel* listCard(UninstallerTab tab) const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    [[nodiscard]] QWidget* pair(GlassPanel*& left, QWidget* list, QWidget* detail);
    void storeChanged();
    void refreshTabBar();
    void refreshPanes();
    void startActivation();
    void loadCLIToolsIfNeeded();
    void applyColumnWidths();
    // Applications that left the list took their rows, which now show others, and perhaps the
    // detail's buttons: the keyboard goes to the row shown selected (placeKeyboardAfterRemoval).
    [[nodiscard]] bool keyboardOnListOrDetail() const;
    void noticeRemovedApps(bool keyboardOnChangedPart);
    void placeKeyboardAfterRemoval();

    CleanerStore* store_;
    Actions actions_;
    bool appearsActive_ = false;
    bool activeOverride_ = false;
    bool lastCLIToolsNeedLoad_ = false;
    QSet<QString> listedAppKeys_;
    QTimer* poll_ = nullptr;

    UninstallerTabBarView* tabBar_ = nullptr;
    QWidget* area_ = nullptr;
    QStackedLayout* pages_ = nullptr;
    QWidget* installedPage_ = nullptr;
    QWidget* orphanedPage_ = nullptr;
    QWidget* cliPage_ = nullptr;
    GlassPanel* installedCard_ = nullptr;
    GlassPanel* cliCard_ = nullptr;
    InstalledAppsPanel* installed_ = nullptr;
    AppUninstallDetailView* detail_ = nullptr;
    AppOrphanedLeftoversView* orphaned_ = nullptr;
    CLIToolListPanelView* cliList_ = nullptr;
    CLIToolDetailView* cliDetail_ = nullptr;
};
