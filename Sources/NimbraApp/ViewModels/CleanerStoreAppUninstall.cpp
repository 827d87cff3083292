/*
 * Removes the application open in the detail together with its ticked leftovers, then takes the
 * rows that went with it off the list. The entry point marks the store as cleaning and queues the
 * run, which copies what it needs out of the store and hands the removal to a worker. Meanwhile
 * handlers post progress through the inbox back to the store, where a message from an ended or
 * earlier run is dropped by its task handle. The final outcomes then replace the provisional
 * progress, and the list, the selection and the batch's cached plans follow.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanerStoreWork.h"
#include "NimbraApp/ViewModels/UninstallerServiceCalls.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"

#include <QMetaObject>

#include <algorithm>

void CleanerStore::uninstallSelectedApp()
{
    if (!isReadyToUninstall())
        return;
    // Set before the queued call, so that setters guarded by isCleaning_ already refuse changes
    // while the run waits to start.
    setIsCleaning(true);
    const TaskHandle handle;
    cleanupTask_ = handle;
    QMetaObject::invokeMethod(this, [this, handle] { performUninstall(handle); }, Qt::QueuedConnection);
}

void CleanerStore::performUninstall(const TaskHandle& task)
{
    const auto app = uninstaller_.selectedApp;
    // The queued call comes later than the readiness test, so the selection is tested again.
    // Leftovers found for another application must not be removed with this one; giving up has to
    // clear the flag set by uninstallSelectedApp, or the store would stay in its cleaning state.
    if (!app || uninstaller_.leftoversOwnerID != app->pathKey) {
        setIsCleaning(false);
        return;
    }
    const auto leftovers = selectedLeftovers();
    const QStringList receipts =
        selectedAdminLeftovers().empty() ? QStringList() : uninstaller_.bundleInspection.pkgReceiptIDs;
    // The application counts as an item of its own: three ticked leftovers make a total of 4.
    const int total = int(leftovers.size()) + 1;
    const CleanupRunStart start = beginCleanupRun(total, app->displayName);
    const RunningAppsSnapshot running = host_.captureRunningApps ? host_.captureRunningApps() : RunningAppsSnapshot{};
    // All input is copied into the work function, so the worker reads no store member while the
    // store goes on changing.
    onWorker<UninstallerServiceCalls::Outcomes>(
        [services = services_, app = *app, leftovers, permanently = permanentDelete_, running, receipts,
         watch = uninstallWatch(task), plan = uninstallPlan()] {
            return UninstallerServiceCalls::uninstall(services, app, leftovers, permanently, running, receipts, watch, plan);
        },
        [this, app = *app, start, leftovers](UninstallerServiceCalls::Outcomes outcomes) {
            // The leftovers' reports told how far the run came; its outcomes tell where it ended.
            auto progress = cleanupProgress_;
            progress.completedItems = 0;
            progress.reclaimedBytes = 0;
            setCleanupProgress(std::move(progress));
            recordCleanupStep(outcomes, cleanupProgress_.totalItems);
            markUninstalledIfSucceeded(app, outcomes, leftovers);
            refreshRunningApps();
            finishCleanup(start.startedAt, start.freeBefore, {});
            // The cached plans were made against a list of applications that this run may just
            // have shortened.
            forgetBatchRemovalPlans();
        });
}

void CleanerStore::markUninstalledIfSucceeded(const InstalledAppRecord& app, const std::vector<CleanupItemOutcome>& outcomes,
                                              const std::vector<AppLeftoverItem>& leftovers)
{
    // An application that was already gone when its removal came is gone from the list as well.
    const bool removed = std::any_of(outcomes.begin(), outcomes.end(), [&](const CleanupItemOutcome& outcome) {
        // A skip counts as removal only with this exact message; an application skipped for
        // another reason keeps its row.
        const bool alreadyGone = outcome.status == OutcomeStatus::skipped && outcome.message == QLatin1String(AppUninstallExecutor::alreadyRemovedMessage);
        return outcome.url == app.bundleURL && (outcome.status == OutcomeStatus::succeeded || alreadyGone);
    });
    if (!removed)
        return;
    QSet<QString> gone{app.pathKey};
    for (const AppLeftoverItem& item : leftovers) {
        // A leftover can be a package that other applications belong to. Their rows go only if
        // that leftover's own outcome succeeded; an outcome without a candidate ID matches no
        // item.
        const bool packageRemoved = std::any_of(outcomes.begin(), outcomes.end(), [&](const CleanupItemOutcome& outcome) {
            return outcome.candidateID == item.id && outcome.status == OutcomeStatus::succeeded;
        });
        for (const ExclusivePackage::Application& other : item.otherApplications) {
            if (packageRemoved && other.isItsPackage)
                gone.insert(other.pathKey);
        }
    }
    // Packages apt removed along with it take their applications' launchers: those rows go too.
    if (services_.isGone) {
        for (const InstalledAppRecord& listed : uninstaller_.installedApps) {
            if (listed.owner.kind == AppInstallOwner::Kind::debianPackage && services_.isGone(listed.bundleURL))
                gone.insert(listed.pathKey);
        }
    }
    // The open detail may belong to one of the other applications that went, not just to the one
    // being uninstalled, so it is tested against the whole set.
    const bool wasSelected = uninstaller_.selectedApp && gone.contains(uninstaller_.selectedApp->pathKey);
    auto state = uninstaller_;
    std::erase_if(state.installedApps, [&](const InstalledAppRecord& listed) { return gone.contains(listed.pathKey); });
    state.batchSelectedAppKeys.subtract(gone);
    setUninstaller(std::move(state));
    if (wasSelected)
        resetSelectedApp(std::nullopt);
}

RemovalProgressHandler CleanerStore::removalProgressHandler(const TaskHandle& task)
{
    return [inbox = inbox_, store = this, task](const RemovalProgress& removal) {
        inbox->post([store, task, removal] { store->runRemovalProgressed(task, removal); });
    };
}

UninstallWatch CleanerStore::uninstallWatch(const TaskHandle& task)
{
    UninstallWatch watch;
    watch.stop = task.token();
    watch.onLeftoverStarted = [inbox = inbox_, store = this, task](const AppLeftoverItem& item, int settledItems,
                                                                   std::int64_t settledBytes) {
        // The name and size are copied out of the item, because the posted function can run after
        // the reference has ended.
        inbox->post([store, task, name = item.displayName, bytes = item.allocatedBytes, settledItems, settledBytes] {
            store->uninstallLeftoverStarted(task, name, bytes, settledItems, settledBytes);
        });
    };
    watch.onRemovalProgress = removalProgressHandler(task);
    watch.onPackageManagerWaiting = packageManagerWaitHandler(task);
    return watch;
}

std::function<void(const std::optional<DpkgLock::Holder>&)> CleanerStore::packageManagerWaitHandler(const TaskHandle& task)
{
    return [inbox = inbox_, store = this, task](const std::optional<DpkgLock::Holder>& holder) {
        inbox->post([store, task, holder] { store->runWaitsForPackageManager(task, holder); });
    };
}

void CleanerStore::runWaitsForPackageManager(const TaskHandle& task, const std::optional<DpkgLock::Holder>& holder)
{
    // A message can still be queued when its run ends or another begins; without this test it
    // would write into the wrong run's progress.
    if (!isCleaning_ || cleanupTask_ != task)
        return;
    auto progress = cleanupProgress_;
    progress.packageManagerHolder = holder;
    setCleanupProgress(std::move(progress));
}

void CleanerStore::uninstallLeftoverStarted(const TaskHandle& task, const QString& name, std::int64_t bytes,
                                            int settledItems, std::int64_t settledBytes)
{
    if (!isCleaning_ || cleanupTask_ != task)
        return;
    auto progress = cleanupProgress_;
    // A count above the total is cut to it: 5 settled of 4 shows 4. The settled bytes cover
    // finished items, so the new item's freed bytes start again at 0.
    progress.completedItems = std::min(settledItems, progress.totalItems);
    progress.reclaimedBytes = settledBytes;
    progress.currentItemName = name;
    progress.currentItemBytes = bytes;
    progress.currentItemFreedBytes = 0;
    setCleanupProgress(std::move(progress));
}

// Moves the figure within the current item only. With an item of 100 bytes, a report of 120 shows
// 100 and a negative one shows 0.
void CleanerStore::runRemovalProgressed(const TaskHandle& task, const RemovalProgress& removal)
{
    if (!isCleaning_ || cleanupTask_ != task)
        return;
    auto progress = cleanupProgress_;
    // The scan's size bounds the figure: the item's outcome never claims more.
    progress.currentItemFreedBytes = std::clamp<std::int64_t>(removal.bytes, 0, progress.currentItemBytes);
    setCleanupProgress(std::move(progress));
}
