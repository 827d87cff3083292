#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanerStoreWork.h"
#include "NimbraApp/ViewModels/UninstallerServiceCalls.h"

#include <QMetaObject>

void CleanerStore::uninstallSelectedApp()
{
    if (!isReadyToUninstall())
        return;
    setIsCleaning(true);
    cleanupTask_ = TaskHandle();
    QMetaObject::invokeMethod(this, &CleanerStore::performUninstall, Qt::QueuedConnection);
}

void CleanerStore::performUninstall()
{
    const auto app = uninstaller_.selectedApp;
    if (!app || uninstaller_.leftoversOwnerID != app->pathKey) {
        setIsCleaning(false);
        return;
    }
    const auto leftovers = selectedLeftovers();
    const QStringList receipts =
        selectedAdminLeftovers().empty() ? QStringList() : uninstaller_.bundleInspection.pkgReceiptIDs;
    const int total = int(leftovers.size()) + 1;
    const CleanupRunStart start = beginCleanupRun(total, app->displayName);
    const RunningAppsSnapshot running = host_.captureRunningApps ? host_.captureRunningApps() : RunningAppsSnapshot{};
    onWorker<UninstallerServiceCalls::Outcomes>(
        [services = services_, app = *app, leftovers, permanently = permanentDelete_, running, receipts] {
            return UninstallerServiceCalls::uninstall(services, app, leftovers, permanently, running, receipts);
        },
        [this, app = *app, start](UninstallerServiceCalls::Outcomes outcomes) {
            recordCleanupStep(outcomes, cleanupProgress_.totalItems);
            markUninstalledIfSucceeded(app, outcomes);
            refreshRunningApps();
            finishCleanup(start.startedAt, start.freeBefore, {});
        });
}

void CleanerStore::markUninstalledIfSucceeded(const InstalledAppRecord& app, const std::vector<CleanupItemOutcome>& outcomes)
{
    const bool removed = std::any_of(outcomes.begin(), outcomes.end(), [&](const CleanupItemOutcome& outcome) {
        return outcome.url == app.bundleURL && outcome.status == OutcomeStatus::succeeded;
    });
    if (!removed)
        return;
    auto state = uninstaller_;
    std::erase_if(state.installedApps, [&](const InstalledAppRecord& listed) { return listed.pathKey == app.pathKey; });
    state.batchSelectedAppKeys.remove(app.pathKey);
    const bool wasSelected = state.selectedApp && state.selectedApp->pathKey == app.pathKey;
    setUninstaller(std::move(state));
    if (wasSelected)
        resetSelectedApp(std::nullopt);
}
