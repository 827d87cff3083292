#pragma once

#include "NimbraApp/Shell/AppLaunchDependencies.h"
#include "NimbraApp/Shell/MainWindowVisibility.h"
#include "NimbraApp/Shell/QuitDuringCleanupAlert.h"
#include "NimbraApp/Views/MainWindow/MainWindowEnvironment.h"

#include <QIcon>
#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QWidgetList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class WindowEventSource;

// The main program's start and stop. It owns the shared objects, decides at launch between a
// login-item launch (start the menu-bar helper and quit) and a normal launch (show the main
// window), keeps the helper in step with the menu-bar settings, tracks whether the main window is
// visible and releases the store's idle state when it is not, refreshes the store's facts when the
// program comes to the front, and answers the termination question. GUI thread only; observer
// handlers run from the event loop after the event that triggered them.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply {
        now,
        cancel,
        // The program ends once the running cleanup has stopped after its current item.
        later,
    };

    // The desktop effects of the delegate; the live record does them for real.
    struct Platform {
        std::function<QStringList()> arguments;
        std::function<void()> migrateLegacyLoginItem;
        std::function<bool(const QStringList& arguments)> wasLaunchedAsLoginItem;
        // Tells a running helper to reload; starts the helper when items are to be shown and none
        // runs. The completion, when given, runs once the helper was found, started or missing.
        std::function<void(bool hasVisibleItems, const std::function<void()>& completion)> syncHelper;
        std::function<void()> terminateHelper;
        // Runs the handler for each delivery of a link notification while the returned object lives.
        std::function<std::unique_ptr<QObject>(const QString& notification, std::function<void()> handler)> observeLink;
        std::function<QWidgetList()> windows;
        std::function<QuitDuringCleanupAlert::Answer(const QuitDuringCleanupAlert&)> runQuitAlert;
        // Ends the event loop; the program then exits.
        std::function<void()> exitEventLoop;
        std::function<std::optional<QIcon>()> brandIcon;
        std::function<void(const QIcon&)> setApplicationIcon;

        [[nodiscard]] static Platform live(std::shared_ptr<QSettings> defaults, QString mainBundleID);
    };

    AppDelegate(AppLaunchDependencies dependencies, Platform platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The live shared objects, in their fixed order, on the preferences shared with the helper.
    [[nodiscard]] static AppLaunchDependencies makeLaunchDependencies(const QString& mainBundleID);

    [[nodiscard]] CleanerStore& store() const { return *store_; }
    [[nodiscard]] SystemMonitor& systemMonitor() const { return *systemMonitor_; }
    [[nodiscard]] AppLocalization& localization() const { return *localization_; }
    [[nodiscard]] AnalyticsTracker* analytics() const { return analytics_.get(); }
    [[nodiscard]] AppUpdater* updater() const { return updater_.get(); }
    [[nodiscard]] MainWindowVisibility& mainWindowVisibility() const { return *mainWindowVisibility_; }
    [[nodiscard]] WindowEventSource& windowEvents() const { return *windowEvents_; }
    // What the main window borrows; the accessibility source belongs to the caller.
    [[nodiscard]] MainWindowEnvironment windowEnvironment(AccessibilitySettingsSource* accessibility) const;

    [[nodiscard]] bool isQuittingCompletely() const { return isQuittingCompletely_; }
    [[nodiscard]] bool isMainWindowPendingAtLaunch() const { return isMainWindowPendingAtLaunch_; }
    [[nodiscard]] bool isAwaitingCleanupStop() const { return awaitingCleanupStop_; }
    [[nodiscard]] bool hasTerminated() const { return terminated_; }

    // Launch handling; call once from the running event loop.
    void applicationDidFinishLaunching();
    // The scene's opener of the main window; each call replaces the one before.
    void registerMainWindowOpener(std::function<void()> opener);
    void schedulePendingMainWindowOpen();
    void openOrFocusMainWindow();
    // A main-capable window is shown and not minimised.
    [[nodiscard]] bool hasVisibleMainWindow() const;
    void syncMenuBarHelperIfNeeded();

    [[nodiscard]] bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // Opens or focuses the main window when none is visible; answers whether one was visible.
    bool applicationShouldHandleReopen();
    // Opens or focuses the main window and shows its Overview (the tray's "Free Up…").
    void showOverview();
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();
    // Every quit request goes here: asks the termination question and ends the program when the
    // answer allows, at once or once a stopping cleanup has ended.
    void terminate();

    // The window and activation observers; the caller keeps the connections.
    std::vector<QMetaObject::Connection> registerWindowVisibilityObservers();
    void handleMainWindowHidden();
    // True means quit: the running cleanup was asked to stop after its current item.
    bool confirmQuitDuringCleanup();

private:
    void launchAsLoginItem();
    void registerLinkObservers();
    void activationRefresh();
    void trackAppOpen();
    void cleanupStopped();
    void finishTermination();

    std::shared_ptr<QSettings> defaults_;
    std::unique_ptr<CleanerStore> store_;
    std::unique_ptr<SystemMonitor> systemMonitor_;
    std::unique_ptr<AppLocalization> localization_;
    std::unique_ptr<AnalyticsTracker> analytics_;
    std::unique_ptr<AppUpdater> updater_;
    std::unique_ptr<MainWindowVisibility> mainWindowVisibility_;
    std::vector<QMetaObject::Connection> defaultObservers_;
    std::vector<std::unique_ptr<QObject>> distributedObservers_;
    bool isQuittingCompletely_ = false;
    std::function<void()> openMainWindow_;
    bool isMainWindowPendingAtLaunch_ = false;

    Platform platform_;
    std::unique_ptr<WindowEventSource> windowEvents_;
    bool askingToTerminate_ = false;
    bool awaitingCleanupStop_ = false;
    bool terminateHelperWhenStopped_ = false;
    QMetaObject::Connection cleanupStopWatch_;
    bool terminated_ = false;
};
