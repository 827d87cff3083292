/*
 * Supplies the desktop-facing half of the tray helper and its main function. `live()` fills the
 * delegate's table of callbacks with real session-bus, settings, tray and process calls, so the
 * delegate itself touches none of them directly. `run` checks for a graphical session, builds the
 * application and delegate, and lets the event loop drive them until a callback ends it with
 * `exit(0)`.
 */
#include "NimbraMenuBar/MenuBarApplication.h"

#include "NimbraMenuBar/MenuBarAppDelegate.h"
#include "NimbraMenuBar/SessionEndWatcher.h"
#include "NimbraCore/Platform/Desktop/GraphicalSession.h"
#include "NimbraStatusKit/Link/MenuBarHelperLocator.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"
#include "NimbraStatusKit/Monitor/MonitorWorkerPool.h"
#include "NimbraStatusKit/Tray/TrayStatusBar.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

MenuBarAppDelegate::Platform MenuBarAppDelegate::Platform::live()
{
    Platform platform;
    platform.ownBundleID = MenuBarSync::helperBundleID(MenuBarSync::defaultMainBundleID);
    platform.claimInstance = [](const QString& id) { return MenuBarSync::claimInstance(id); };
    platform.isApplicationRunning = [](const QString& id) { return MenuBarSync::isRunning(id); };
    platform.sharedDefaults = [](const QString& mainID) { return MenuBarSync::sharedDefaults(mainID); };
    platform.makeMonitor = [](std::shared_ptr<QSettings> defaults) { return SystemMonitor::live(std::move(defaults), true); };
    platform.makeStatusBar = [] { return std::make_unique<TrayStatusBar>(); };
    platform.link = [](std::shared_ptr<QSettings> defaults) { return StatusBarController::Link::live(std::move(defaults)); };
    // Works only while the event loop runs: Qt ignores an exit requested before `exec()`. The 0
    // becomes the result of `exec()` and so of `run`.
    platform.terminate = [] { QCoreApplication::exit(0); };
    platform.locateMainApp = [](const QString& mainID) {
        return MenuBarHelperLocator::mainAppURL(MenuBarHelperLocator::currentBundleURL(),
                                                MenuBarHelperLocator::currentExecutableURL(), mainID);
    };
    platform.watchSessionEnd = [](std::function<void()> onEnd) -> std::unique_ptr<QObject> {
        return std::make_unique<SessionEndWatcher>(QDBusConnection::sessionBus(), std::move(onEnd));
    };
    platform.activate = [](const QString& mainID, MenuBarAppDelegate::MainScreen screen) {
        return screen == MenuBarAppDelegate::MainScreen::overview ? MenuBarSync::askToShowOverview(mainID)
                                                                   : MenuBarSync::askToReopen(mainID);
    };
    // Detached, so the main program outlives this helper. The result of the start is dropped, and
    // the caller learns nothing of a failed one.
    platform.startDetached = [](const FileURL& executable, const QStringList& arguments) {
        QProcess::startDetached(executable.path(), arguments);
    };
    platform.post = [](const QString& notification) { MenuBarSync::post(notification); };
    return platform;
}

int MenuBarApplication::run(int argc, char** argv)
{
    // Asked before QApplication exists, because its constructor aborts the process when no display
    // can be opened; here the helper returns 1 instead.
    if (!GraphicalSession::canStart(argc, argv, QStringLiteral("KorvaneMenuBar")))
        return 1;
    QApplication application(argc, argv);
    QApplication::setApplicationName(applicationName);
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane"));
    QApplication::setDesktopFileName(MenuBarSync::helperBundleID(MenuBarSync::defaultMainBundleID));
    // Closing a popover closes the last window; the helper lives on in its items.
    QApplication::setQuitOnLastWindowClosed(false);
    // Declared after the application, so it is destroyed first, while Qt's GUI is still up. Its
    // destructor repeats the teardown, which finds the pointers already empty after a normal quit.
    MenuBarAppDelegate delegate(MenuBarAppDelegate::Platform::live());
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate, &MenuBarAppDelegate::applicationWillTerminate);
    // Runs on the loop's first turn, so that a launch ending at once, as with a second helper, has
    // a loop to exit.
    QTimer::singleShot(0, &delegate, &MenuBarAppDelegate::applicationDidFinishLaunching);
    const int status = application.exec();
    // A sample still being read uses the shared sensor readers, which end with the program.
    MonitorWorkerPool::waitForDone();
    return status;
}
