/*
 * Runs the program's launch and its main window: it owns the launch dependencies, lends them to
 * the window, keeps the menu bar helper in step and reacts to link messages. A launch either takes
 * the windowless login path, which ends in terminate(), or marks a main window as pending. That
 * window opens on a later event-loop turn once an opener is registered, whether registration comes
 * before or after the launch call. Work on the system goes through platform_.
 */
#include "NimbraApp/Shell/AppDelegate.h"

#include "NimbraApp/Platform/WindowEventSource.h"
#include "NimbraApp/Views/MainWindow/MainWindowView.h"
#include "NimbraCore/Platform/Files/Settings/SettingsFileNotices.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

AnalyticsParams languageParams(AppLanguage language)
{
    return {{QStringLiteral("app_language"), AnalyticsParamValue::string(language.rawValue())}};
}

// Runs `work` on a later turn of the event loop, unless the delegate is gone by then.
template <class Work>
void later(AppDelegate* delegate, Work work)
{
    QTimer::singleShot(0, delegate, std::move(work));
}

} // namespace

AppDelegate::AppDelegate(AppLaunchDependencies dependencies, Platform platform, QObject* parent)
    : QObject(parent),
      defaults_(std::move(dependencies.defaults)),
      store_(std::move(dependencies.store)),
      systemMonitor_(std::move(dependencies.monitor)),
      localization_(std::move(dependencies.localization)),
      analytics_(std::move(dependencies.analytics)),
      updater_(std::move(dependencies.updater)),
      mainWindowVisibility_(std::make_unique<MainWindowVisibility>()),
      platform_(std::move(platform)),
      windowEvents_(std::make_unique<WindowEventSource>())
{
    // The window, the observers and the quit path read these without asking; a delegate without one
    // would fail somewhere later, and differently in each kind of build.
    if (!store_ || !systemMonitor_ || !localization_)
        qFatal("AppDelegate: the launch dependencies lack the store, the monitor or the localization");
}

AppDelegate::~AppDelegate() = default;

MainWindowEnvironment AppDelegate::windowEnvironment(AccessibilitySettingsSource* accessibility) const
{
    // The environment borrows raw pointers and a callback that captures this, so it must not be
    // used after the delegate is gone.
    return {
        .store = *store_,
        .monitor = *systemMonitor_,
        .windowVisibility = *mainWindowVisibility_,
        .localization = *localization_,
        .syncMenuBarHelper = [this](bool hasVisibleItems) { platform_.syncHelper(hasVisibleItems, {}); },
        .updater = updater_.get(),
        .analytics = analytics_.get(),
        .accessibility = accessibility,
        .volumeIdentity = {}, // the home's own volume, probed by the window
        .settingsNotices = &SettingsFileNotices::shared(),
    };
}

void AppDelegate::applicationDidFinishLaunching()
{
    platform_.migrateLegacyLoginItem();
    if (platform_.wasLaunchedAsLoginItem(platform_.arguments())) {
        launchAsLoginItem();
        return;
    }
    if (const auto icon = platform_.brandIcon())
        platform_.setApplicationIcon(*icon);
    // Set before the opener is checked: without one yet, the flag makes registerMainWindowOpener
    // schedule the opening later.
    isMainWindowPendingAtLaunch_ = true;
    if (openMainWindow_)
        schedulePendingMainWindowOpen();
    syncMenuBarHelperIfNeeded();
    trackAppOpen();
    defaultObservers_ = registerWindowVisibilityObservers();
    registerLinkObservers();
}

// No window, no observer and no usage event: the program only makes sure the helper runs.
void AppDelegate::launchAsLoginItem()
{
    // With no visible items the helper has nothing to show, so the process ends without starting a
    // sync.
    if (!systemMonitor_->hasVisibleMenuBarItems()) {
        terminate();
        return;
    }
    QPointer<AppDelegate> self(this);
    // The process stays until syncHelper reports back and only then quits; the QPointer makes a
    // callback that outlives the delegate do nothing.
    platform_.syncHelper(true, [self] {
        if (self)
            self->terminate();
    });
}

void AppDelegate::trackAppOpen()
{
    // Analytics may be null, as the constructor does not insist on it; the launch then goes
    // unreported.
    if (analytics_)
        analytics_->track(QStringLiteral("app_open"), languageParams(localization_->language()));
}

void AppDelegate::registerLinkObservers()
{
    QPointer<AppDelegate> self(this);
    distributedObservers_.push_back(platform_.observeLink(MenuBarSync::settingsChangedNotification, [self] {
        if (!self)
            return;
        self->systemMonitor_->reloadSettingsFromDefaults();
        // Takes the other program's language without saving it again or announcing it back.
        self->localization_->reloadSavedLanguage();
    }));
    distributedObservers_.push_back(platform_.observeLink(MenuBarSync::quitMainAppNotification, [self] {
        if (!self)
            return;
        // Set before terminate(), so whatever runs during the quit already finds the flag.
        self->isQuittingCompletely_ = true;
        self->terminate();
    }));
}

void AppDelegate::registerMainWindowOpener(std::function<void()> opener)
{
    openMainWindow_ = std::move(opener);
    if (isMainWindowPendingAtLaunch_)
        schedulePendingMainWindowOpen();
}

void AppDelegate::schedulePendingMainWindowOpen()
{
    later(this, [this] {
        // Checked again when the turn comes: launch and registration may both have queued an
        // opening, or the window may have been opened another way. The first opening clears the
        // flag and later ones do nothing.
        if (isMainWindowPendingAtLaunch_)
            openOrFocusMainWindow();
    });
}

void AppDelegate::openOrFocusMainWindow()
{
    isMainWindowPendingAtLaunch_ = false;
    const QWidgetList windows = platform_.windows();
    const auto found = std::find_if(windows.begin(), windows.end(), [](QWidget* w) {
        // Hidden windows are passed over, so when only those exist the opener is called rather
        // than one of them being shown again.
        return WindowEventSource::canBecomeMain(w) && (w->isVisible() || w->isMinimized());
    });
    if (found == windows.end()) {
        if (openMainWindow_)
            openMainWindow_();
        return;
    }
    QWidget* window = *found;
    // Only the minimized bit is cleared, so a window that was maximized (2) and minimized (1), 3
    // in all, becomes maximized and active (8), 10, and returns at its former size.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

bool AppDelegate::hasVisibleMainWindow() const
{
    const QWidgetList windows = platform_.windows();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* w) {
        // Qt counts a minimized window as visible, hence the separate test.
        return WindowEventSource::canBecomeMain(w) && w->isVisible() && !w->isMinimized();
    });
}

void AppDelegate::syncMenuBarHelperIfNeeded() { platform_.syncHelper(systemMonitor_->hasVisibleMenuBarItems(), {}); }

void AppDelegate::showOverview()
{
    openOrFocusMainWindow();
    // The list is fetched anew because the call above may have just created the window. The
    // selection reaches only views that exist by now, so an opener that builds its window later
    // would miss it.
    for (QWidget* window : platform_.windows()) {
        if (auto* view = window->findChild<MainWindowView*>())
            view->setSelection(SidebarItem::overview(), false);
    }
}

bool AppDelegate::applicationShouldHandleReopen()
{
    // Taken before opening, so the result tells how things stood when the reopen was asked for:
    // false even though a window may be showing by the return.
    const bool visible = hasVisibleMainWindow();
    if (!visible)
        openOrFocusMainWindow();
    return visible;
}
