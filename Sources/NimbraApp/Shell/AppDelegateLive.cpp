/*
 * Supplies the real objects and desktop effects an AppDelegate is constructed with:
 * makeLaunchDependencies builds the shared objects, and Platform::live fills the record of
 * closures the delegate calls. One QSettings, held by shared pointer, runs through both, so the
 * objects and the closures that reach the helper can work on the same preferences. The closures
 * capture what they need by value and look up arguments, windows and helper paths when called, not
 * when the record is made.
 */
#include "NimbraApp/Shell/AppBrandIcon.h"
#include "NimbraApp/Shell/AppDelegate.h"
#include "NimbraApp/Shell/LaunchAtLogin.h"
#include "NimbraApp/Platform/DesktopHostBridge.h"
#include "NimbraApp/Shell/RevealUnavailableNotice.h"
#include "NimbraStatusKit/Link/MenuBarHelperLauncher.h"
#include "NimbraStatusKit/Link/MenuBarHelperLocator.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"

#include <QApplication>
#include <QLocale>

AppLaunchDependencies AppDelegate::makeLaunchDependencies(const QString& mainBundleID)
{
    AppLaunchDependencies dependencies;
    dependencies.defaults = MenuBarSync::sharedDefaults(mainBundleID);
    const AppLanguage fallback = AppLanguage::systemDefault(QLocale::system().uiLanguages());
    // The notice speaks the language the user chose, as saved when it is shown.
    const auto revealUnavailable = [defaults = dependencies.defaults, fallback](const FileURL& item) {
        RevealUnavailableNotice::show(RevealUnavailableNotice::texts(item, AppLanguage::load(*defaults, fallback)));
    };
    dependencies.store =
        CleanerStore::live(DesktopHostBridge::actions(DesktopHostBridge::Environment::live(revealUnavailable)), dependencies.defaults);
    dependencies.monitor = SystemMonitor::live(dependencies.defaults, false);
    dependencies.analytics = AnalyticsTracker::live(dependencies.defaults);
    const auto defaults = dependencies.defaults;
    // Built after the monitor and the tracker because the hook keeps a reference to the one and a
    // raw pointer to the other. Moving their unique_ptrs to a new owner later does not move the
    // objects, so both addresses stay valid.
    dependencies.localization = std::make_unique<AppLocalization>(
        dependencies.defaults, fallback,
        AppLaunchDependencies::languageChangeHook(*dependencies.monitor, dependencies.analytics.get(), [defaults] {
            MenuBarSync::post(MenuBarSync::settingsChangedNotification, defaults.get());
        }));
    dependencies.updater = AppUpdater::live();
    return dependencies;
}

AppDelegate::Platform AppDelegate::Platform::live(std::shared_ptr<QSettings> defaults, QString mainBundleID)
{
    Platform platform;
    platform.arguments = [] { return QCoreApplication::arguments(); };
    platform.migrateLegacyLoginItem = [] { LaunchAtLogin::migrateLegacyIfNeeded(LaunchAtLogin::Environment::live()); };
    platform.wasLaunchedAsLoginItem = [](const QStringList& arguments) {
        return LaunchAtLogin::wasLaunchedAsLoginItem(arguments);
    };
    platform.syncHelper = [defaults, mainBundleID](bool hasVisibleItems, const std::function<void()>& completion) {
        MenuBarHelperLauncher::syncHelper(hasVisibleItems, MenuBarHelperLocator::currentBundleURL(),
                                          MenuBarHelperLocator::currentExecutableURL(), mainBundleID, completion,
                                          MenuBarHelperLauncher::Environment::live(defaults));
    };
    platform.terminateHelper = [] { MenuBarHelperLauncher::terminateHelper(); };
    platform.observeLink = [defaults](const QString& notification, std::function<void()> handler) {
        // Rewrapped as a plain QObject owner: destroying it runs the observer's destructor through
        // QObject's virtual one.
        return std::unique_ptr<QObject>(MenuBarSync::observe(notification, std::move(handler), defaults).release());
    };
    platform.windows = [] { return QApplication::topLevelWidgets(); };
    platform.runQuitAlert = &QuitDuringCleanupAlert::runModal;
    // exit() only tells the event loop to return, so the caller's remaining statements still run.
    platform.exitEventLoop = [] { QCoreApplication::exit(0); };
    platform.brandIcon = [] { return AppBrandIcon::icon(); };
    platform.setApplicationIcon = [](const QIcon& icon) { QApplication::setWindowIcon(icon); };
    return platform;
}
