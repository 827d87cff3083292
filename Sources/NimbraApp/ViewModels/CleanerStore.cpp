/*
 * Holds the state the interface shows and announces its changes in batches. A setter stores a
 * value and marks its field, and one queued call later emits a signal for each marked field, so
 * several changes made in one turn of the event loop are announced together. Construction checks
 * the services, prepares the worker pools, loads the settings and takes the quick readings.
 * Destruction closes the cleanup feed and then the inbox through which workers deliver.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanerStoreWork.h"
#include "NimbraApp/ViewModels/CleanupRunFeed.h"
#include "NimbraApp/ViewModels/StoreWorkerPool.h"

#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Infrastructure/Sizing/TreemapBuilder.h"

#include <QMetaObject>

#include <array>
#include <utility>

CleanerStore::CleanerStore(CleanerServices services, HostActions host, std::shared_ptr<QSettings> defaults,
                           QObject* parent)
    : QObject(parent), services_(std::move(services)), host_(std::move(host)), defaults_(std::move(defaults)),
      inbox_(std::make_shared<MainThreadInbox>(this))
{
    // Comes before any service is called, so a wiring fault stops the program here and not in the
    // middle of a scan or removal.
    services_.requireEngineServices();
    // The threads a scan runs its steps on (and the one that reads the running programs), and those
    // its measurements share, are made now rather than when the first scan starts.
    StoreWorkerPool::prepare(int(services_.scanSteps.size()) + 1);
    (void)SizingWorkerPool::shared();
    loadSettings();
    // Detection works on scanRoots_ as it stands, so settings that change the roots have to be
    // loaded before it.
    redetectDeveloperEnvironment();
    // The quick readings may be left out of a record, and calling an empty std::function throws,
    // hence the test before each call.
    if (services_.volumeSnapshot)
        setVolume(services_.volumeSnapshot());
    if (services_.fullDiskAccess)
        setFullDiskAccess(services_.fullDiskAccess());
}

// Workers still running keep their inbox; closing it here makes what they deliver later vanish.
CleanerStore::~CleanerStore()
{
    // A cleanup's worker finishes the item in hand and starts no other.
    if (cleanupRun_)
        cleanupRun_->feed->close();
    inbox_->close();
}

std::unique_ptr<CleanerStore> CleanerStore::live(HostActions host, std::shared_ptr<QSettings> defaults)
{
    CleanerServices::LiveOptions options = CleanerServices::liveOptions();
    // A missing key reads as an empty string, and trimming makes a value of spaces empty too; both
    // select the built-in image. Without a settings object the option keeps its empty default. The
    // settings are read here before the pointer is moved into the store.
    if (defaults)
        options.dockerTrimImage = defaults->value(QLatin1String(dockerTrimImageKey)).toString().trimmed();
    return std::make_unique<CleanerStore>(CleanerServices::live(std::move(options)), std::move(host), std::move(defaults));
}

void CleanerStore::notify(Field field)
{
    // The exchange reads the flag and resets it in one step, so a recorded change covers one
    // notification only. With the flag set, the journal is left alone; the next selection change
    // without it is entered as unknown. Other fields do not touch the flag.
    if (field == Field::selectedCandidateIDs && !std::exchange(selectionChangeRecorded_, false))
        selectionJournal_.recordUnknown();
    // Marking comes before the early return, so a change made while a call is queued joins it.
    // Three progress updates in one turn set the same bit and give one signal.
    pendingChanges_.set(size_t(field));
    if (emitQueued_)
        return;
    emitQueued_ = true;
    // A queued call runs from the event loop after the current code has finished, so listeners see
    // the settled state. Qt drops it if the store is destroyed first.
    QMetaObject::invokeMethod(this, &CleanerStore::emitPendingChanges, Qt::QueuedConnection);
}

void CleanerStore::emitPendingChanges()
{
    using Signal = void (CleanerStore::*)();
    // Indexed by the value of Field, so the order here must match the enumeration. A new field
    // needs its signal at the same position, or later fields would emit the wrong one.
    static constexpr std::array<Signal, size_t(Field::count)> signalOf = {
        &CleanerStore::categoriesChanged,
        &CleanerStore::treemapRootChanged,
        &CleanerStore::dockerSizeChanged,
        &CleanerStore::isScanningChanged,
        &CleanerStore::hasScannedChanged,
        &CleanerStore::scanProgressChanged,
        &CleanerStore::filterChanged,
        &CleanerStore::selectedCandidateIDsChanged,
        &CleanerStore::permanentDeleteChanged,
        &CleanerStore::isCleaningChanged,
        &CleanerStore::isRefreshingTrashChanged,
        &CleanerStore::cleanupProgressChanged,
        &CleanerStore::cleanupOutcomesChanged,
        &CleanerStore::cleanupReportChanged,
        &CleanerStore::volumeChanged,
        &CleanerStore::fullDiskAccessChanged,
        &CleanerStore::scanRootsChanged,
        &CleanerStore::lowDiskThresholdGBChanged,
        &CleanerStore::developerEnvironmentChanged,
        &CleanerStore::showAllDeveloperModulesChanged,
        &CleanerStore::aiSessionRetentionDaysChanged,
        &CleanerStore::hardwareHealthChanged,
        &CleanerStore::uninstallerChanged,
        &CleanerStore::cliToolsChanged,
    };
    // The flag and the bits are cleared before anything is emitted, so a listener that changes a
    // field queues a new round. With bits 0 and 3 set, categoriesChanged is emitted and then
    // isScanningChanged; a change to field 0 made during the second is announced by the next call.
    emitQueued_ = false;
    const auto pending = std::exchange(pendingChanges_, {});
    for (size_t field = 0; field < signalOf.size(); ++field) {
        if (pending.test(field))
            Q_EMIT(this->*signalOf[field])();
    }
}

void CleanerStore::setCategories(std::vector<CleanupCategorySummary> categories)
{
    categories_ = std::move(categories);
    // Counts assignments, not differences: the revision rises and the signal is queued even when
    // the new list equals the old one.
    ++categoriesRevision_;
    notify(Field::categories);
}

void CleanerStore::setTreemapRoot(std::optional<TreemapRectNode> root)
{
    treemapRoot_ = std::move(root);
    notify(Field::treemapRoot);
}

void CleanerStore::setDockerSize(std::optional<DockerSizeInfo> size)
{
    assignCompared(dockerSize_, std::move(size), Field::dockerSize);
}

void CleanerStore::setIsScanning(bool scanning)
{
    assignCompared(isScanning_, scanning, Field::isScanning);
}

void CleanerStore::setHasScanned(bool scanned)
{
    assignCompared(hasScanned_, scanned, Field::hasScanned);
}

void CleanerStore::setScanProgress(ScanProgress progress)
{
    assignCompared(scanProgress_, std::move(progress), Field::scanProgress);
}

void CleanerStore::setFilter(CategoryFilter filter)
{
    assignCompared(filter_, filter, Field::filter);
}

void CleanerStore::setSelectedCandidateIDs(QSet<QUuid> ids)
{
    // Does not set selectionChangeRecorded_, so a caller that has entered the change in the
    // journal must have set it beforehand.
    assignCompared(selectedCandidateIDs_, std::move(ids), Field::selectedCandidateIDs);
}

void CleanerStore::setPermanentDelete(bool permanent)
{
    assignCompared(permanentDelete_, permanent, Field::permanentDelete);
}

void CleanerStore::setIsCleaning(bool cleaning)
{
    // Worked out before the assignment, which would hide that a run was in progress.
    const bool ending = !cleaning && isCleaning_;
    // Counts only the step from idle to cleaning, so setting true twice is still one run.
    if (cleaning && !isCleaning_)
        ++cleanupRunsStarted_;
    assignCompared(isCleaning_, cleaning, Field::isCleaning);
    // Runs after the flag has been lowered, so both steps find the store no longer cleaning.
    // Setting false while already idle does neither.
    if (ending) {
        reloadDroppedSelections();
        applyHeldRowSizes();
    }
}

void CleanerStore::setIsRefreshingTrash(bool refreshing)
{
    assignCompared(isRefreshingTrash_, refreshing, Field::isRefreshingTrash);
}

void CleanerStore::setCleanupProgress(CleanupProgress progress)
{
    assignCompared(cleanupProgress_, std::move(progress), Field::cleanupProgress);
}

void CleanerStore::setCleanupOutcomes(std::vector<CleanupItemOutcome> outcomes)
{
    cleanupOutcomes_ = std::move(outcomes);
    notify(Field::cleanupOutcomes);
}

void CleanerStore::setCleanupReport(std::optional<CleanupExecutionReport> report)
{
    cleanupReport_ = std::move(report);
    // Stamps the report with the number of the latest run, also when it is cleared. After run 1
    // reports and run 2 starts, the stamp still says 1, which shows that the report is from the
    // earlier run.
    cleanupReportRun_ = cleanupRunsStarted_;
    notify(Field::cleanupReport);
}

void CleanerStore::setVolume(std::optional<VolumeSpaceSnapshot> volume)
{
    assignCompared(volume_, volume, Field::volume);
}

void CleanerStore::refreshVolume()
{
    // A reading that fails clears the figures, while a record without the service leaves the last
    // ones in place.
    if (services_.volumeSnapshot)
        setVolume(services_.volumeSnapshot());
}

void CleanerStore::setFullDiskAccess(FullDiskAccessStatus status)
{
    assignCompared(fullDiskAccess_, status, Field::fullDiskAccess);
}

void CleanerStore::setDeveloperEnvironment(DetectedDeveloperEnvironment environment)
{
    assignCompared(developerEnvironment_, environment, Field::developerEnvironment);
}

void CleanerStore::setHardwareHealth(HardwareHealthState state)
{
    assignCompared(hardwareHealth_, std::move(state), Field::hardwareHealth);
}

void CleanerStore::setUninstaller(UninstallerState state)
{
    assignCompared(uninstaller_, std::move(state), Field::uninstaller);
}

void CleanerStore::setCLITools(CLIToolsState state)
{
    assignCompared(cliTools_, std::move(state), Field::cliTools);
}

void CleanerStore::assignScanRoots(std::vector<FileURL> roots)
{
    // Stores the roots without detecting again; a caller that wants the environment to follow them
    // calls redetectDeveloperEnvironment afterwards.
    assignCompared(scanRoots_, std::move(roots), Field::scanRoots);
}

void CleanerStore::redetectDeveloperEnvironment()
{
    if (services_.detectDeveloperEnvironment)
        setDeveloperEnvironment(services_.detectDeveloperEnvironment(scanRoots_));
}

void CleanerStore::rebuildTreemap()
{
    // setCategories does not do this itself, so until it is called after a change the map still
    // shows the earlier categories.
    setTreemapRoot(TreemapBuilder::buildRoot(categories_, fileOverlaps()));
}

// Returns a pointer into categories_, or null when the kind is not listed. The next setCategories
// replaces the vector, so the pointer must not be kept across it.
const CleanupCategorySummary* CleanerStore::summary(CleanupCategoryKind kind) const
{
    for (const auto& category : categories_) {
        if (category.kind == kind)
            return &category;
    }
    return nullptr;
}
