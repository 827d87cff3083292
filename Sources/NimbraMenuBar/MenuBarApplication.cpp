#include "NimbraMenuBar/MenuBarApplication.h"

#include "NimbraCore/Platform/RunningApplicationList.h"
#include "NimbraMenuBar/MenuBarAppDelegate.h"
#include "NimbraStatusKit/MenuBarHelperLocator.h"
#include "NimbraStatusKit/MenuBarSync.h"
#include "NimbraStatusKit/TrayStatusBar.h"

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
    platform.terminate = [] { QCoreApplication::exit(0); };
    platform.locateMainApp = [](const QString& mainID) {
        return MenuBarHelperLocator::mainAppURL(MenuBarHelperLocator::currentBundleURL(),
                                                MenuBarHelperLocator::currentExecutableURL(), mainID);
    };
    platform.isExecutableRunning = &RunningApplicationList::isExecutableRunning;
    platform.activate = [](const QString& mainID) { return MenuBarSync::askToReopen(mainID); };
    platform.startDetached = [](const FileURL& executable) { QProcess::startDetached(executable.path(), {}); };
    platform.post = [](const QString& notification) { MenuBarSync::post(notification); };
    return platform;
}

int MenuBarApplication::run(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(applicationName);
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane"));
    QApplication::setDesktopFileName(MenuBarSync::helperBundleID(MenuBarSync::defaultMainBundleID));
    // Closing a popover closes the last window; the helper lives on in its items.
    QApplication::setQuitOnLastWindowClosed(false);
    MenuBarAppDelegate delegate(MenuBarAppDelegate::Platform::live());
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate, &MenuBarAppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &MenuBarAppDelegate::applicationDidFinishLaunching);
    return application.exec();
}
