#include "NimbraMenuBar/MenuBarAppDelegate.h"

#include "NimbraStatusKit/Link/MenuBarHelperLocator.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"

#include <QPointer>

MenuBarAppDelegate::MenuBarAppDelegate(Platform platform, QObject* parent)
    : QObject(parent), platform_(std::move(platform))
{
}

MenuBarAppDelegate::~MenuBarAppDelegate() { applicationWillTerminate(); }

QString MenuBarAppDelegate::mainBundleID() const { return MenuBarSync::mainBundleID(platform_.ownBundleID); }

void MenuBarAppDelegate::applicationDidFinishLaunching()
{
    // Watched from the start, so that a session ending while the helper starts is not missed.
    QPointer self(this);
    if (platform_.watchSessionEnd)
        sessionWatch_ = platform_.watchSessionEnd([self] {
            if (self)
                self->sessionEnded();
        });
    if (platform_.isApplicationRunning(platform_.ownBundleID)) {
        platform_.terminate();
        return;
    }
    const std::shared_ptr<QSettings> defaults = platform_.sharedDefaults(mainBundleID());
    auto monitor = platform_.makeMonitor(defaults);
    if (!monitor->hasVisibleMenuBarItems()) {
        platform_.terminate();
        return;
    }
    monitor_ = std::move(monitor);
    statusBar_ = platform_.makeStatusBar();
    controller_ = std::make_unique<StatusBarController>(
        monitor_.get(), statusBar_.get(),
        [self] {
            if (self)
                self->openMainApp();
        },
        [self] {
            if (self)
                self->quitAll();
        },
        platform_.terminate, platform_.link(defaults));
    controller_->setOnFreeUp([self] {
        if (self)
            self->openMainApp(MainScreen::overview);
    });
    // The name is taken last, once the helper listens to the main program: whoever sees it owned
    // may rely on that. A helper started at the same moment that took it first wins; this one
    // then takes its items away again.
    if (!platform_.claimInstance(platform_.ownBundleID) && platform_.isApplicationRunning(platform_.ownBundleID)) {
        applicationWillTerminate();
        platform_.terminate();
    }
}

void MenuBarAppDelegate::sessionEnded()
{
    applicationWillTerminate();
    platform_.terminate();
}

void MenuBarAppDelegate::applicationWillTerminate()
{
    sessionWatch_.reset();
    if (controller_) {
        controller_->stop();
        controller_.reset();
    }
    if (monitor_) {
        monitor_->stop();
        monitor_.reset();
    }
    statusBar_.reset();
}

std::optional<FileURL> MenuBarAppDelegate::mainExecutable() const
{
    const std::optional<FileURL> located = platform_.locateMainApp(mainBundleID());
    if (!located || !MenuBarHelperLocator::hasAppExtension(*located))
        return located;
    return located->appending(QStringLiteral("Contents/MacOS/") + MenuBarHelperLocator::mainExecutableName);
}

bool MenuBarAppDelegate::runningMainApplication(const QString& mainID) const
{
    return platform_.isApplicationRunning(mainID);
}

void MenuBarAppDelegate::openMainApp(MainScreen screen)
{
    const QString mainID = mainBundleID();
    if (runningMainApplication(mainID) && platform_.activate(mainID, screen))
        return;
    // A main program that does not answer (one started at login that is about to end) is joined
    // by a new one, which takes the name or hands the request on.
    const std::optional<FileURL> executable = mainExecutable();
    if (executable)
        platform_.startDetached(*executable, screen == MainScreen::overview ? QStringList{MenuBarSync::showOverviewArgument}
                                                                            : QStringList{});
}

void MenuBarAppDelegate::quitAll()
{
    if (runningMainApplication(mainBundleID()))
        platform_.post(MenuBarSync::quitMainAppNotification);
    else
        platform_.terminate();
}
