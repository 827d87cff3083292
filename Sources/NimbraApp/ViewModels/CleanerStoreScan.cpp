#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/StoreWorkerPool.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Platform/Processes/HeldFilesReading.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <exception>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(scanLog, "korvane.store.scan")

ScanProgress initialProgress(const std::vector<ScanStep>& steps, const QDateTime& startedAt)
{
    ScanProgress progress;
    progress.totalSteps = int(steps.size());
    progress.startedAt = startedAt;
    for (const auto& step : steps) {
        progress.runningTitles.append(step.title);
        ScanModuleStatus module;
        module.id = step.id;
        module.title = step.title;
        module.phase = QStringLiteral("Starting…");
        module.startedAt = startedAt;
        progress.modules.push_back(std::move(module));
    }
    return progress;
}

// A step that throws or has no runner still completes, so that the scan can end; what went wrong
// goes to the log since the step named no category to carry a warning.
ScanStepOutput runStep(const ScanStep& step, const std::vector<FileURL>& roots, const RunningAppsSnapshot& apps,
                       const ScanProgressHandler& onProgress, std::stop_token stop)
{
    if (!step.runWithProgress) {
        qCWarning(scanLog, "scan step %s has no runner", qUtf8Printable(step.id));
        return {};
    }
    try {
        return step.runWithProgress(roots, apps, onProgress, std::move(stop));
    } catch (const std::exception& error) {
        qCWarning(scanLog, "scan step %s stopped: %s", qUtf8Printable(step.id), error.what());
    } catch (...) {
        qCWarning(scanLog, "scan step %s stopped with an unknown error", qUtf8Printable(step.id));
    }
    return {};
}

} // namespace

void CleanerStore::startScan()
{
    if (!beginScan())
        return;
    // The progress card shows as isScanning turns true, before the scan's own start on a later
    // turn: it must not show the last scan's figures meanwhile. The steps are those of the current
    // environment; the start re-detects it and sets them again.
    setScanProgress(initialProgress(activeScanSteps(), QDateTime::currentDateTime()));
    scanTask_ = TaskHandle();
    const std::int64_t generation = ++scanGeneration_;
    QMetaObject::invokeMethod(this, [this, generation] { performScan(generation); }, Qt::QueuedConnection);
}

bool CleanerStore::beginScan()
{
    if (isScanning_ || isCleaning_)
        return false;
    cancelTrashRefresh();
    setIsScanning(true);
    return true;
}

void CleanerStore::performScan(std::int64_t generation)
{
    if (generation != scanGeneration_ || !scanTask_ || activeScan_)
        return;
    const TaskHandle handle = *scanTask_;
    redetectDeveloperEnvironment();
    const auto steps = activeScanSteps();
    const auto roots = scanRoots_;
    const auto startedAt = QDateTime::currentDateTime();
    lastScanRoots_ = roots;

    setCategories({});
    setSelectedCandidateIDs({});
    setTreemapRoot(std::nullopt);
    setDockerSize(std::nullopt);
    setScanProgress(initialProgress(steps, startedAt));

    activeScan_ = std::make_unique<ActiveScan>();
    activeScan_->generation = generation;
    activeScan_->handle = handle;
    activeScan_->runningSteps = int(steps.size());
    if (steps.empty() || handle.isCancelled()) {
        endScan();
        return;
    }
    // The running programs are read on a worker, started first, while the steps that never look at
    // them walk, and the steps that do start from that worker as soon as they are read: the GUI
    // thread takes in the first steps' findings meanwhile, and waits for nothing.
    std::vector<ScanStep> seeing;
    for (const auto& step : steps) {
        if (step.readsRunningApps)
            seeing.push_back(step);
    }
    if (!seeing.empty()) {
        StoreWorkerPool::start([inbox = inbox_, store = this, capture = host_.captureRunningApps,
                                heldFiles = services_.heldFiles, seeing = std::move(seeing), roots, generation,
                                stop = handle.token()] {
            // A host's snapshot that holds the process table (the live host's does) serves every
            // step with that one reading of it; without it each step reads the table itself.
            RunningAppsSnapshot apps = capture ? capture() : RunningAppsSnapshot{};
            // Likewise one reading of the files processes hold, made when a step first needs it.
            if (heldFiles)
                apps.heldFiles = std::make_shared<const HeldFilesReading>(heldFiles);
            for (const auto& step : seeing)
                launchStep(inbox, store, step, roots, apps, generation, stop);
        });
    }
    for (const auto& step : steps) {
        if (!step.readsRunningApps)
            launchStep(inbox_, this, step, roots, RunningAppsSnapshot::empty(), generation, handle.token());
    }
    activeScan_->onCancel = std::make_unique<std::stop_callback<std::function<void()>>>(
        handle.token(), std::function<void()>([inbox = inbox_, store = this, generation] {
            inbox->post([store, generation] {
                if (store->activeScan_ && store->activeScan_->generation == generation)
                    store->endScan();
            });
        }));
}

void CleanerStore::launchStep(const std::shared_ptr<MainThreadInbox>& inbox, CleanerStore* store, const ScanStep& step,
                              const std::vector<FileURL>& roots, const RunningAppsSnapshot& apps,
                              std::int64_t generation, std::stop_token stop)
{
    StoreWorkerPool::start([inbox, store, step, roots, apps, generation, stop] {
        const ScanProgressHandler onProgress = [inbox, store, generation, id = step.id](const ScanProgressUpdate& update) {
            inbox->post([store, generation, id, update] {
                if (store->admitScanEvent(generation))
                    store->applyProgress(update, id);
            });
        };
        ScanStepOutput output = runStep(step, roots, apps, onProgress, stop);
        inbox->post([store, generation, step, output = std::move(output)]() mutable {
            if (!store->admitScanEvent(generation))
                return;
            store->apply(std::move(output), step);
            if (--store->activeScan_->runningSteps == 0)
                store->endScan();
        });
    });
}

bool CleanerStore::admitScanEvent(std::int64_t generation)
{
    if (!activeScan_ || activeScan_->generation != generation)
        return false;
    if (activeScan_->handle.isCancelled()) {
        endScan();
        return false;
    }
    return true;
}

void CleanerStore::endScan()
{
    const auto now = QDateTime::currentDateTime();
    activeScan_.reset();
    auto progress = scanProgress_;
    for (auto& module : progress.modules) {
        if (module.state != ScanModuleStatus::State::running)
            continue;
        module.state = ScanModuleStatus::State::cancelled;
        module.currentPath.reset();
        module.finishedAt = now;
    }
    progress.runningTitles.clear();
    progress.currentActivity.reset();
    progress.activityModuleID.reset();
    setScanProgress(std::move(progress));
    setIsScanning(false);
    setHasScanned(true);
    if (services_.volumeSnapshot)
        setVolume(services_.volumeSnapshot());
    if (services_.fullDiskAccess)
        setFullDiskAccess(services_.fullDiskAccess());
    scanTask_.reset();
}
