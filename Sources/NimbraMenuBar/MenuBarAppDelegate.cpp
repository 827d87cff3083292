#include "NimbraMenuBar/MenuBarAppDelegate.h"

#include "NimbraStatusKit/MenuBarHelperLocator.h"
#include "NimbraStatusKit/MenuBarSync.h"

#include <QPointer>

MenuBarAppDelegate::MenuBarAppDelegate(Platform platform, QObject* parent)
    : QObject(parent), platform_(std::move(platform))
{
}

MenuBarAppDelegate::~MenuBarAppDelegate() { applicationWillTerminate(); }

QString MenuBarAppDelegate::mainBundleID() const { return MenuBarSync::mainBundleID(platform_.ownBundleID); }

void MenuBarAppDelegate::applicationDidFinishLaunching()
{
    const QString own = platform_.ownBundleID;
    if (!platform_.claimInstance(own) && platform_.isApplicationRunning(own)) {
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
    QPointer self(this);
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
}

void MenuBarAppDelegate::applicationWillTerminate()
{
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

bool MenuBarAppDelegate::runningMainApplication(const QString& mainID, const std::optional<FileURL>& executable) const
{
    if (platform_.isApplicationRunning(mainID))
        return true;
    return executable && platform_.isExecutableRunning(*executable);
}

void MenuBarAppDelegate::openMainApp()
{
    const QString mainID = mainBundleID();
    const std::optional<FileURL> executable = mainExecutable();
    if (runningMainApplication(mainID, executable) && platform_.activate(mainID))
        return;
    // A main program that does not answer (one started at login that is about to end) is joined
    // by a new one, which takes the name or hands the request on.
    if (executable)
        platform_.startDetached(*executable);
}

void MenuBarAppDelegate::quitAll()
{
    if (runningMainApplication(mainBundleID(), mainExecutable()))
        platform_.post(MenuBarSync::quitMainAppNotification);
    else
        platform_.terminate();
}
