/*
 * Turns window and activation events into the visibility flag and store refreshes, and carries a
 * quit request from question to exit. Event handlers are posted with a zero timer and then look at
 * the windows as they are. A quit enters at terminate(), which acts on the reply of
 * applicationShouldTerminate(): it finishes at once, drops the request, or watches the store until
 * cleanupStopped() sees the cleanup ended. The flags for asking, awaiting and terminated keep a
 * second request from starting another round.
 */
#include "NimbraApp/Shell/AppDelegate.h"

#include "NimbraApp/Platform/WindowEventSource.h"
#include "NimbraApp/Views/Uninstaller/AppIconCache.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

std::vector<QMetaObject::Connection> AppDelegate::registerWindowVisibilityObservers()
{
    WindowEventSource* events = windowEvents_.get();
    // Each handler runs after the event's delivery, when the windows show its outcome.
    const auto shown = [this](QWidget* window) {
        // The window may be destroyed before the timer fires; the guard is then null and the event
        // is dropped. Passing this as the timer's context likewise cancels the call if the
        // delegate goes first.
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, this, [this, guard] {
            if (guard && WindowEventSource::canBecomeMain(guard) && !mainWindowVisibility_->isVisible())
                mainWindowVisibility_->setIsVisible(true);
        });
    };
    const auto hidden = [this](QWidget*) { QTimer::singleShot(0, this, [this] { handleMainWindowHidden(); }); };
    return {
        connect(events, &WindowEventSource::windowDidBecomeMain, this, shown),
        connect(events, &WindowEventSource::windowDidDeminiaturize, this, shown),
        connect(events, &WindowEventSource::windowWillClose, this, hidden),
        connect(events, &WindowEventSource::windowDidMiniaturize, this, hidden),
        connect(events, &WindowEventSource::applicationDidBecomeActive, this,
                [this] { QTimer::singleShot(0, this, [this] { activationRefresh(); }); }),
    };
}

void AppDelegate::handleMainWindowHidden()
{
    // The event may concern a dialog or one of several windows, so all windows are asked again
    // before the caches are dropped.
    if (hasVisibleMainWindow())
        return;
    mainWindowVisibility_->setIsVisible(false);
    AppIconCache::removeAll();
    store_->releaseIdleState();
}

void AppDelegate::activationRefresh()
{
    if (!hasVisibleMainWindow())
        return;
    CleanerStore& store = *store_;
    const CleanerServices& services = store.services();
    store.refreshRunningApps();
    // A service that is not set leaves the store's earlier value standing.
    if (services.volumeSnapshot)
        store.setVolume(services.volumeSnapshot());
    if (services.fullDiskAccess)
        store.setFullDiskAccess(services.fullDiskAccess());
    store.refreshHardwareHealth(false);
    const auto& categories = store.categories();
    const bool holdsTrash = std::any_of(categories.begin(), categories.end(),
                                        [](const auto& s) { return s.kind == CleanupCategoryKind::trash; });
    if (store.hasScanned() || holdsTrash)
        store.refreshTrash(false);
}

bool AppDelegate::confirmQuitDuringCleanup()
{
    const auto answer = platform_.runQuitAlert(QuitDuringCleanupAlert::texts(localization_->language()));
    if (answer == QuitDuringCleanupAlert::Answer::quitAnyway) {
        // The cleanup can end while the alert is open, so there may be no task left to cancel; the
        // answer is still to quit.
        if (const auto& task = store_->cleanupTask())
            task->cancel();
        return true;
    }
    openOrFocusMainWindow();
    return false;
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    // Taken and cleared in one step, so a quit the user cancels does not make a later ordinary
    // quit end the helper too.
    const bool requestedByHelper = std::exchange(isQuittingCompletely_, false);
    if (store_->isCleaning()) {
        if (!confirmQuitDuringCleanup())
            return TerminateReply::cancel;
        // Quitting now would abandon the item being removed without a report: the run stops after
        // it, and the program ends then.
        terminateHelperWhenStopped_ = requestedByHelper;
        return TerminateReply::later;
    }
    if (requestedByHelper)
        platform_.terminateHelper();
    return TerminateReply::now;
}

void AppDelegate::terminate()
{
    // The question's own alert may close the last window while it is asked; that asks nothing new.
    if (awaitingCleanupStop_ || terminated_ || askingToTerminate_)
        return;
    askingToTerminate_ = true;
    const TerminateReply reply = applicationShouldTerminate();
    askingToTerminate_ = false;
    switch (reply) {
    case TerminateReply::now:
        finishTermination();
        return;
    case TerminateReply::cancel:
        return;
    case TerminateReply::later:
        awaitingCleanupStop_ = true;
        cleanupStopWatch_ = connect(store_.get(), &CleanerStore::isCleaningChanged, this, &AppDelegate::cleanupStopped);
        // If the cleanup ended while the alert was open, no further change signal would come, so
        // the state is checked once by hand. While it still runs, this call returns and the signal
        // takes over.
        cleanupStopped();
        return;
    }
}

void AppDelegate::cleanupStopped()
{
    if (!awaitingCleanupStop_ || store_->isCleaning())
        return;
    disconnect(cleanupStopWatch_);
    awaitingCleanupStop_ = false;
    if (std::exchange(terminateHelperWhenStopped_, false))
        platform_.terminateHelper();
    finishTermination();
}

void AppDelegate::finishTermination()
{
    // Set before the teardown, so a quit request raised during it returns early from terminate().
    terminated_ = true;
    applicationWillTerminate();
    platform_.exitEventLoop();
}

void AppDelegate::applicationWillTerminate()
{
    for (const auto& connection : defaultObservers_)
        disconnect(connection);
    defaultObservers_.clear();
    distributedObservers_.clear();
}
