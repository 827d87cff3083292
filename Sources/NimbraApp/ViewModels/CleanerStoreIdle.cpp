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

// The loading flags of the uninstaller and package tabs join this guard when those tabs' state
// moves into the store; until then nothing here can be loading.
void CleanerStore::releaseIdleState()
{
    if (isScanning_ || isCleaning_)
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
