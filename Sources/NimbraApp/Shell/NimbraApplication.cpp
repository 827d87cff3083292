/*
 * Starts the program in a fixed order, runs the event loop and takes everything down again. A
 * launch that finds another instance holding the claim passes its request on and exits with 0
 * before any delegate exists. Otherwise the accessibility source and the delegate are built as
 * locals of run, and the handlers and the window opener borrow them by reference. After the loop
 * ends the windows are deleted first, while those locals are still alive, and the process groups
 * are ended last.
 */
#include "NimbraApp/Shell/NimbraApplication.h"

#include "NimbraApp/Shell/AppDelegate.h"
#include "NimbraApp/Shell/AppResources.h"
#include "NimbraApp/Shell/LaunchAtLogin.h"
#include "NimbraApp/Shell/MainMenu.h"
#include "NimbraApp/Platform/SingleInstanceLink.h"
#include "NimbraApp/Views/Design/AccessibilitySettingsSource.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/MainWindow/MainWindowView.h"
#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"
#include "NimbraCore/Platform/Desktop/GraphicalSession.h"
#include "NimbraCore/Platform/Processes/ProcessSession.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// The windows borrow the delegate's objects, so they go before it.
void deleteWindows()
{
    // Guarded pointers are needed because deleting one window can destroy others in the list;
    // their entries then read as null and are skipped. Windows with a parent are left for that
    // parent to delete.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows << window;
    for (const QPointer<QWidget>& window : windows)
        if (window && !window->parentWidget())
            delete window.data();
}

} // namespace

QMainWindow* NimbraApplication::makeMainWindow(AppDelegate& delegate, AccessibilitySettingsSource* accessibility)
{
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("main"));
    window->setWindowTitle(QStringLiteral("Korvane"));
    window->setCentralWidget(new MainWindowView(delegate.windowEnvironment(accessibility)));
    // The window becomes the menu's parent and owner, so no pointer is kept here.
    new MainMenu(*window, delegate);
    window->resize(defaultWidth, defaultHeight);
    return window;
}

int NimbraApplication::run(int argc, char** argv)
{
    // Checked before QApplication is constructed, since its constructor aborts the process when no
    // display can be reached.
    if (!GraphicalSession::canStart(argc, argv, QStringLiteral("Korvane")))
        return 1;
    AppResources::load();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setDesktopFileName(mainBundleID);
    // Closing the last window asks the delegate's termination question first.
    QApplication::setQuitOnLastWindowClosed(false);

    // A login-item launch skips the claim below, because && stops at its first operand, and goes
    // on to start normally.
    const bool loginItemLaunch = LaunchAtLogin::wasLaunchedAsLoginItem(QApplication::arguments());
    SingleInstanceLink instance;
    if (!loginItemLaunch && instance.claim(mainBundleID) == SingleInstanceLink::Claim::heldElsewhere) {
        if (QApplication::arguments().contains(MenuBarSync::showOverviewArgument))
            SingleInstanceLink::askRunningInstanceToShowOverview(mainBundleID);
        else
            SingleInstanceLink::askRunningInstanceToReopen(mainBundleID);
        return 0;
    }

    // The writer catalogue (its patterns compiled) is read while the window opens, not when the
    // first scan needs it.
    QThreadPool::globalInstance()->start([] { (void)WriterCatalogue::Catalogue::builtIn(); });
    AppFont::registerInterfaceFont();
    AccessibilitySettingsSource accessibility(AccessibilitySettingsSource::gsettingsReader());
    accessibility.refresh();

    AppLaunchDependencies dependencies = AppDelegate::makeLaunchDependencies(mainBundleID);
    // The platform reads dependencies.defaults, so it must be made before the next line moves
    // dependencies away.
    AppDelegate::Platform platform = AppDelegate::Platform::live(dependencies.defaults, mainBundleID);
    AppDelegate delegate(std::move(dependencies), std::move(platform));
    instance.setReopenHandler([&delegate] { delegate.applicationShouldHandleReopen(); });
    instance.setShowOverviewHandler([&delegate] { delegate.showOverview(); });
    // Stands in for the automatic quit switched off above: the loop keeps running until the
    // delegate lets the program end.
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &delegate, &AppDelegate::terminate);
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &accessibility,
                     [&accessibility](Qt::ApplicationState state) {
                         // Settings changed while another program was in front are picked up when
                         // this one becomes active again.
                         if (state == Qt::ApplicationActive)
                             accessibility.refresh();
                     });

    // The captured locals outlive every call of the opener made from the event loop, because
    // exec() returns before run destroys them.
    delegate.registerMainWindowOpener([&delegate, &accessibility] {
        QMainWindow* window = makeMainWindow(delegate, &accessibility);
        window->show();
        window->activateWindow();
    });
    // A zero timer fires only once the event loop runs, so launching finishes inside exec(), where
    // a request to quit takes effect; before exec() it would be lost.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    const int status = application.exec();
    deleteWindows();
    // A scan may still wait for a tool, and a stopped tool's group gets its SIGKILL only after a
    // grace: nothing this program started may outlive it.
    ProcessSession::endAllGroups();
    return status;
}
