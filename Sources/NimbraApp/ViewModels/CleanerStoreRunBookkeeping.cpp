/*
 * Keeps the accounts of a cleanup run. beginCleanupRun clears the previous outcomes and report and
 * notes the start time and free space, recordCleanupStep adds each step's results, and
 * finishStepRun hands the noted start values to finishCleanup.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanerStoreWork.h"

CleanerStore::CleanupRunStart CleanerStore::beginCleanupRun(int totalItems, std::optional<QString> firstItemName)
{
    cancelTrashRefresh();
    setCleanupOutcomes({});
    setCleanupReport(std::nullopt);
    setCleanupProgress(CleanupProgress{0, totalItems, std::move(firstItemName), 0});
    return CleanupRunStart{QDateTime::currentDateTime(), readFreeBytes()};
}

void CleanerStore::recordCleanupStep(const std::vector<CleanupItemOutcome>& outcomes, int completedSteps)
{
    auto all = cleanupOutcomes_;
    all.insert(all.end(), outcomes.begin(), outcomes.end());
    setCleanupOutcomes(std::move(all));
    auto progress = cleanupProgress_;
    progress.completedItems += completedSteps;
    progress.reclaimedBytes += CleanupItemOutcome::freedBytes(outcomes);
    // The step's freed bytes are now in reclaimedBytes, so the current item's own figures return
    // to zero.
    progress.currentItemBytes = 0;
    progress.currentItemFreedBytes = 0;
    setCleanupProgress(std::move(progress));
}

QString CleanerStore::appsCancellationLine(int unprocessedApps)
{
    return QStringLiteral("Cancelled. ") + QString::number(unprocessedApps)
        + (unprocessedApps == 1 ? QStringLiteral(" app was not processed.") : QStringLiteral(" apps were not processed."));
}

QString CleanerStore::orphanedCancellationLine(int unprocessedItems)
{
    // Only a count of 1 takes the singular; 0 and 3 both read "items were".
    return QStringLiteral("Cancelled. ") + QString::number(unprocessedItems)
        + (unprocessedItems == 1 ? QStringLiteral(" orphaned item was not processed.") : QStringLiteral(" orphaned items were not processed."));
}

// The stop test comes before each item; the item under way is always finished and recorded.
void CleanerStore::finishStepRun()
{
    // Takes ownership and leaves stepRun_ null, so the calls below find no run in place while its
    // start values and logs stay readable here. stepRun_ must not be null on entry.
    const auto run = std::exchange(stepRun_, nullptr);
    if (run->kind == StepRun::Kind::orphaned) {
        dropRemovedOrphans();
    } else {
        refreshRunningApps();
        forgetBatchRemovalPlans();
    }
    finishCleanup(run->start.startedAt, run->start.freeBefore, run->logs);
}
