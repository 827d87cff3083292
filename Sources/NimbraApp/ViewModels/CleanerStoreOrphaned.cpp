/*
 * Drives the orphaned-leftover part of the store: scan, search, ticks and removal. State changes
 * are made on a copy of uninstaller_ that goes back through setUninstaller. A scan passes from a
 * queued turn to scanOrphansIn, with the app list fetched first if needed, and its worker result
 * is stored only if the task was not cancelled and no cleaning has begun. A removal fixes its item
 * list in stepRun_, then handles one item per worker call until finishStepRun closes the run.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanerStoreWork.h"
#include "NimbraApp/ViewModels/SearchQuery.h"
#include "NimbraApp/ViewModels/UninstallerServiceCalls.h"

#include <QMetaObject>

#include <algorithm>

void CleanerStore::setOrphanedSearchText(QString text)
{
    auto state = uninstaller_;
    state.orphanedSearchText = std::move(text);
    setUninstaller(std::move(state));
}

// A group matches by its name, its id or the name of one of its items, and is then returned with
// all its items, not just the matching ones. A query that is empty once trimmed returns every
// group.
std::vector<OrphanedAppGroup> CleanerStore::filteredOrphanedGroups() const
{
    const QString query = SearchQuery::trimmed(uninstaller_.orphanedSearchText);
    if (query.isEmpty())
        return uninstaller_.orphanedGroups;
    std::vector<OrphanedAppGroup> groups;
    for (const auto& group : uninstaller_.orphanedGroups) {
        const bool found = SearchQuery::matches(group.displayName, query) || SearchQuery::matches(group.id, query) ||
                           std::any_of(group.items.begin(), group.items.end(), [&](const AppLeftoverItem& item) {
                               return SearchQuery::matches(item.displayName, query);
                           });
        if (found)
            groups.push_back(group);
    }
    return groups;
}

// Every group, hidden by the search or not: a ticked item stays part of the removal.
std::vector<AppLeftoverItem> CleanerStore::selectedOrphanedItems() const
{
    std::vector<AppLeftoverItem> items;
    for (const auto& group : uninstaller_.orphanedGroups) {
        for (const auto& item : group.items) {
            // A locked item is left out here even if its id is in the selection, so neither the
            // byte total nor the removal can include it.
            if (!item.isSharedLocked && uninstaller_.selectedOrphanedIDs.contains(item.id))
                items.push_back(item);
        }
    }
    return items;
}

std::int64_t CleanerStore::selectedOrphanedBytes() const
{
    std::int64_t bytes = 0;
    for (const auto& item : selectedOrphanedItems())
        bytes += item.allocatedBytes;
    return bytes;
}

// False while a scan, a cleanup or a load is under way, since those may replace the lists the
// selection is resolved against. Ticked ids that match no listed item do not count as a selection.
bool CleanerStore::isReadyToCleanOrphaned() const
{
    return !isScanning_ && !isCleaning_ && !uninstaller_.isLoadingApps && !uninstaller_.isLoadingOrphaned &&
           !selectedOrphanedItems().empty();
}

void CleanerStore::scanOrphanedLeftovers(bool refreshApps)
{
    if (isScanning_ || isCleaning_ || uninstaller_.isLoadingOrphaned)
        return;
    auto state = uninstaller_;
    // Raised before the queued turn, so a second call made meanwhile returns early instead of
    // starting another scan.
    state.isLoadingOrphaned = true;
    setUninstaller(std::move(state));
    const TaskHandle task;
    // Kept before the scan is queued, so a stop that comes first already has a handle to cancel.
    orphanedTask_ = task;
    QMetaObject::invokeMethod(
        this, [this, refreshApps, task] { performOrphanedLeftoverScan(refreshApps, task); }, Qt::QueuedConnection);
}

void CleanerStore::stopOrphanedLeftoverScan()
{
    if (!uninstaller_.isLoadingOrphaned)
        return;
    if (orphanedTask_)
        orphanedTask_->cancel();
    auto state = uninstaller_;
    // The flag drops at once, without waiting for the worker, so a new scan can start; the old
    // one's late result is turned away by its cancelled handle.
    state.isLoadingOrphaned = false;
    setUninstaller(std::move(state));
}

// Clears the loading flag only for the scan that still owns it. If scan A was stopped and scan B
// started, A's late result finds B's handle in orphanedTask_ and leaves the flag up; clearing it
// would let a third scan start beside B.
void CleanerStore::endOrphanScanIfCurrent(const TaskHandle& task)
{
    if (orphanedTask_ != task)
        return;
    auto state = uninstaller_;
    state.isLoadingOrphaned = false;
    setUninstaller(std::move(state));
}

void CleanerStore::performOrphanedLeftoverScan(bool refreshApps, const TaskHandle& task)
{
    if (task.isCancelled())
        return;
    // The known app list is reused unless a refresh was asked for or the list is empty; otherwise
    // the apps are fetched first.
    if (!refreshApps && !uninstaller_.installedApps.empty()) {
        scanOrphansIn(uninstaller_.installedApps, task);
        return;
    }
    if (appsTask_)
        appsTask_->cancel();
    appsTask_ = TaskHandle();
    fetchInstalledAppsUpdatingStore(std::nullopt, [this, task](const std::vector<InstalledAppRecord>& apps) {
        // A cleanup may have begun during the fetch. The scan then gives way, but must still lower
        // its loading flag, or later scans would be refused.
        if (task.isCancelled() || isCleaning_) {
            endOrphanScanIfCurrent(task);
            return;
        }
        scanOrphansIn(apps, task);
    });
}

void CleanerStore::scanOrphansIn(const std::vector<InstalledAppRecord>& apps, const TaskHandle& task)
{
    auto state = uninstaller_;
    if (host_.captureRunningApps)
        state.runningSnapshot = host_.captureRunningApps();
    // Must precede the worker call, whose lambda copies the snapshot out of uninstaller_. Without
    // a capture function the snapshot already held is used.
    setUninstaller(std::move(state));
    onWorker<OrphanedLeftoverSearch>(
        [services = services_, apps, running = uninstaller_.runningSnapshot, stop = task.token()] {
            return UninstallerServiceCalls::scanOrphanedLeftovers(services, apps, running, stop);
        },
        [this, task](OrphanedLeftoverSearch found) {
            // A stopped scan's state was reset when it stopped; a newer scan may run by now.
            if (task.isCancelled() || isCleaning_) {
                endOrphanScanIfCurrent(task);
                return;
            }
            auto state = uninstaller_;
            state.isLoadingOrphaned = false;
            state.orphanedGroups = std::move(found.groups);
            state.orphanedWarnings = std::move(found.warnings);
            // The ticks belonged to the groups just replaced, so a new result starts with nothing
            // selected.
            state.selectedOrphanedIDs.clear();
            state.hasScannedOrphaned = true;
            setUninstaller(std::move(state));
        });
}

void CleanerStore::setOrphanedItemSelected(const AppLeftoverItem& item, bool selected)
{
    // Ticks are frozen during a cleanup. This also covers the gap between the removal request and
    // the queued turn that reads the selection.
    if (isCleaning_ || item.isSharedLocked)
        return;
    auto state = uninstaller_;
    if (selected)
        state.selectedOrphanedIDs.insert(item.id);
    else
        state.selectedOrphanedIDs.remove(item.id);
    setUninstaller(std::move(state));
}

// Ticks or unticks the group's unlocked items in one state change and leaves other groups' ticks
// alone. A group from filteredOrphanedGroups carries all its items, so those whose own names miss
// the search are included.
void CleanerStore::setOrphanedGroupSelected(const OrphanedAppGroup& group, bool selected)
{
    if (isCleaning_)
        return;
    auto state = uninstaller_;
    for (const auto& item : group.items) {
        if (item.isSharedLocked)
            continue;
        if (selected)
            state.selectedOrphanedIDs.insert(item.id);
        else
            state.selectedOrphanedIDs.remove(item.id);
    }
    setUninstaller(std::move(state));
}

void CleanerStore::clearOrphanedSelection()
{
    if (isCleaning_)
        return;
    auto state = uninstaller_;
    state.selectedOrphanedIDs.clear();
    setUninstaller(std::move(state));
}

void CleanerStore::removeSelectedOrphanedLeftovers()
{
    if (!isReadyToCleanOrphaned())
        return;
    // Set before the queued turn, so a repeated request fails the readiness test above.
    setIsCleaning(true);
    const TaskHandle handle;
    cleanupTask_ = handle;
    QMetaObject::invokeMethod(this, [this, handle] { performRemoveOrphanedLeftovers(handle); }, Qt::QueuedConnection);
}

void CleanerStore::performRemoveOrphanedLeftovers(const TaskHandle& task)
{
    auto run = std::make_unique<StepRun>();
    run->kind = StepRun::Kind::orphaned;
    run->handle = task;
    run->orphans = selectedOrphanedItems();
    // Calling front() on an empty vector is undefined, hence the test.
    const auto first = run->orphans.empty() ? std::nullopt : std::optional(run->orphans.front().displayName);
    run->start = beginCleanupRun(int(run->orphans.size()), first);
    // The run must be in place before the first step, which dereferences stepRun_.
    stepRun_ = std::move(run);
    removeNextOrphanedItem();
}

// One turn of a loop spread over worker calls: it takes the next item, and its result handler
// calls it again. The calling thread is free between items, and items never overlap.
void CleanerStore::removeNextOrphanedItem()
{
    StepRun& run = *stepRun_;
    // Tested before cancellation, so a stop that arrives during the last item adds no line about
    // unprocessed items. finishStepRun destroys the run, so the reference must not be used after
    // it.
    if (run.next == run.orphans.size()) {
        finishStepRun();
        return;
    }
    if (run.handle.isCancelled()) {
        // With 5 items in the run and 2 completed, the line reports 3 as not processed.
        run.logs = {orphanedCancellationLine(int(run.orphans.size()) - cleanupProgress_.completedItems)};
        finishStepRun();
        return;
    }
    const AppLeftoverItem item = run.orphans[run.next++];
    auto progress = cleanupProgress_;
    progress.currentItemName = item.displayName;
    progress.currentItemBytes = item.allocatedBytes;
    progress.currentItemFreedBytes = 0;
    setCleanupProgress(std::move(progress));
    // Captured anew for each item, so an app opened during the run is seen before the next
    // removal.
    const RunningAppsSnapshot running = host_.captureRunningApps ? host_.captureRunningApps() : RunningAppsSnapshot{};
    // The store counts the items itself; the watch brings the run's stop and the item's progress.
    UninstallWatch watch;
    watch.stop = run.handle.token();
    watch.onRemovalProgress = removalProgressHandler(run.handle);
    watch.onPackageManagerWaiting = packageManagerWaitHandler(run.handle);
    onWorker<UninstallerServiceCalls::Outcomes>(
        [services = services_, item, permanently = permanentDelete_, running, watch = std::move(watch)] {
            return UninstallerServiceCalls::removeOrphanedLeftovers(services, {item}, permanently, running, watch);
        },
        [this](UninstallerServiceCalls::Outcomes outcomes) {
            // Recorded before the next step starts, because the cancellation line is computed from
            // the completed count.
            recordCleanupStep(outcomes, 1);
            removeNextOrphanedItem();
        });
}

// What the run removed leaves the groups and the selection; a group left empty goes.
void CleanerStore::dropRemovedOrphans()
{
    QSet<QUuid> removed;
    for (const auto& outcome : cleanupOutcomes_) {
        // Items that failed or were skipped stay listed and ticked.
        if (outcome.status == OutcomeStatus::succeeded && outcome.candidateID)
            removed.insert(*outcome.candidateID);
    }
    auto state = uninstaller_;
    state.selectedOrphanedIDs -= removed;
    for (auto& group : state.orphanedGroups)
        std::erase_if(group.items, [&](const AppLeftoverItem& item) { return removed.contains(item.id); });
    // Runs after the items are erased, since only then do emptied groups show.
    std::erase_if(state.orphanedGroups, [](const OrphanedAppGroup& group) { return group.items.empty(); });
    setUninstaller(std::move(state));
}
