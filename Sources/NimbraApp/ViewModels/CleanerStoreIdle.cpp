#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/StoreWorkerPool.h"

namespace {

void cancelAndForget(std::optional<TaskHandle>& task)
{
    if (task)
        task->cancel();
    task.reset();
}

} // namespace

void CleanerStore::releaseIdleState()
{
    if (isScanning_ || isCleaning_ || uninstaller_.isLoadingApps || uninstaller_.isLoadingLeftovers ||
        uninstaller_.isLoadingOrphaned || cliTools_.isLoading || cliTools_.isLoadingLeftovers)
        return;
    resetScanState();
    setCleanupOutcomes({});
    setCleanupReport(std::nullopt);
    cancelAndForget(appsTask_);
    cancelAndForget(leftoversTask_);
    cancelAndForget(orphanedTask_);
    cancelAndForget(cliTasks_.load);
    cancelAndForget(cliTasks_.leftovers);
    cancelAndForget(healthControl_.task);
    ++healthControl_.generation;
    setHardwareHealth({});
    resetUninstallerLists();
    resetCLIToolLists();
    if (services_.clearCaches) {
        StoreWorkerPool::start([clear = services_.clearCaches] {
            try {
                clear();
            } catch (...) {
                // A cache that could not be emptied is only read again later; nothing to report.
            }
        });
    }
}

void CleanerStore::resetScanState()
{
    setCategories({});
    setTreemapRoot(std::nullopt);
    setDockerSize(std::nullopt);
    setHasScanned(false);
    setSelectedCandidateIDs({});
    lastScanRoots_.clear();
    setScanProgress({});
}

// The tabs' presentation choices, the running applications and the quit marks stay.
void CleanerStore::resetUninstallerLists()
{
    auto state = uninstaller_;
    state.installedApps.clear();
    state.selectedApp.reset();
    state.dropSelectedAppFindings();
    state.batchSelectedAppKeys.clear();
    state.orphanedGroups.clear();
    state.orphanedWarnings.clear();
    state.selectedOrphanedIDs.clear();
    state.hasScannedOrphaned = false;
    setUninstaller(std::move(state));
    droppedAppLeftovers_ = false;
}

void CleanerStore::resetCLIToolLists()
{
    auto state = cliTools_;
    state.records.clear();
    state.warnings.clear();
    state.hasLoaded = false;
    state.selected.reset();
    state.leftovers.clear();
    state.selectedLeftoverIDs.clear();
    state.leftoverOwnerID.reset();
    setCLITools(std::move(state));
    droppedCLILeftovers_ = false;
}

// A leftover result dropped because a run was in progress would leave the selection loading for
// good (picking the same row again changes nothing), so the load starts over once the run is done.
void CleanerStore::reloadDroppedSelections()
{
    if (std::exchange(droppedAppLeftovers_, false) && uninstaller_.selectedApp && uninstaller_.isLoadingLeftovers)
        resetSelectedApp(uninstaller_.selectedApp);
    if (std::exchange(droppedCLILeftovers_, false) && cliTools_.selected && cliTools_.isLoadingLeftovers)
        resetSelectedCLITool(cliTools_.selected);
}
