/*
 * Announces changed settings to a helper program and starts it when it is wanted, present and not
 * yet running. Each outside effect goes through a function of Environment; live() supplies the
 * real ones, and a caller can pass others to run the same decisions without touching the system.
 */
#include "NimbraStatusKit/Link/MenuBarHelperLauncher.h"

#include "NimbraStatusKit/Link/MenuBarHelperLocator.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"

#include <QProcess>

MenuBarHelperLauncher::Environment MenuBarHelperLauncher::Environment::live(std::shared_ptr<QSettings> sharedDefaults,
                                                                          QDBusConnection bus)
{
    // The lambdas keep their own copies of the bus and the shared pointer, so the result outlives
    // this call.
    return Environment{
        [sharedDefaults, bus](const QString& name) { MenuBarSync::post(name, sharedDefaults.get(), bus); },
        [bus](const QString& bundleID) { return MenuBarSync::isRunning(bundleID, bus); },
        &MenuBarHelperLocator::liveFileExists,
        [](const FileURL& executable) { QProcess::startDetached(executable.path(), {}); },
    };
}

void MenuBarHelperLauncher::syncHelper(bool hasVisibleItems, const FileURL& mainBundleURL,
                                       const std::optional<FileURL>& mainExecutableURL, const QString& mainBundleID,
                                       const std::function<void()>& completion, const Environment& environment)
{
    const auto finish = [&completion] {
        if (completion)
            completion();
    };
    // Posted ahead of the early returns, so a running helper hears of the change even when no
    // items are left to show.
    environment.post(MenuBarSync::settingsChangedNotification);
    if (!hasVisibleItems || environment.isApplicationRunning(MenuBarSync::helperBundleID(mainBundleID))) {
        finish();
        return;
    }
    const auto helper = MenuBarHelperLocator::helperAppURL(mainBundleURL, mainExecutableURL);
    if (!helper || !environment.fileExists(*helper)) {
        finish();
        return;
    }
    if (const auto executable = MenuBarHelperLocator::helperExecutableURL(mainBundleURL, mainExecutableURL))
        environment.startDetached(*executable);
    finish();
}

void MenuBarHelperLauncher::terminateHelper(const Environment& environment)
{
    environment.post(MenuBarSync::terminateHelperNotification);
}
