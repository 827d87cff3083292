#pragma once

#include "NimbraApp/Shell/HostActions.h"
#include "NimbraApp/ViewModels/CLIToolTasks.h"
#include "NimbraApp/ViewModels/CLIToolsState.h"
#include "NimbraApp/ViewModels/CategoryFilter.h"
#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/CleanupProgress.h"
#include "NimbraApp/ViewModels/DockerSizeInfo.h"
#include "NimbraApp/ViewModels/HardwareHealthState.h"
#include "NimbraApp/ViewModels/HardwareHealthTasks.h"
#include "NimbraApp/ViewModels/InstalledAppListing.h"
#include "NimbraApp/ViewModels/MainThreadInbox.h"
#include "NimbraApp/ViewModels/ScanProgress.h"
#include "NimbraApp/ViewModels/SelectionJournal.h"
#include "NimbraApp/ViewModels/TaskHandle.h"
#include "NimbraApp/ViewModels/TrashRefreshControl.h"
#include "NimbraApp/ViewModels/UninstallerState.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupExecutionReport.h"
#include "NimbraCore/Models/Cleanup/DetectedDeveloperEnvironment.h"
#include "NimbraCore/Models/Files/FileOverlaps.h"
#include "NimbraCore/Models/Cleanup/FullDiskAccessStatus.h"
#include "NimbraCore/Models/Scanning/TreemapRectNode.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <QDateTime>
#include <QObject>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QUuid>

#include <bitset>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class CleanupRunFeed;
class RunPaths;

// The application model of the main program: scan results, selection, cleanup state and the
// store's settings. GUI thread only. It reaches the engines only through its services and the
// desktop only through its host actions; blocking services are called from worker threads whose
// results come back by queued invocation, tagged with the generation of the operation that
// started them so that a result of a cancelled or superseded operation is dropped.
//
// Every observed field has a change signal. Signals are emitted after the event-loop turn that made
// the changes has ended, once per changed field, in field order, so an observer of one field sees
// every other change of the same operation already made. Whole-value writes of compared fields
// signal only when the value differs; categories, treemapRoot, cleanupOutcomes and cleanupReport
// signal at every write, and in-place changes (selection edits) at every change. A store destroyed
// with signals pending emits none.
class CleanerStore : public QObject {
    Q_OBJECT

public:
    struct SelectedSummary {
        int count = 0;
        std::int64_t bytes = 0;
        friend bool operator==(const SelectedSummary&, const SelectedSummary&) = default;
    };
    struct KindCount {
        CleanupCategoryKind kind;
        int count = 0;
        friend bool operator==(const KindCount&, const KindCount&) = default;
    };

    // Loads the settings from defaults, detects the developer environment for the scan roots and
    // reads the volume and Full Disk Access; starts no task. Stops the program when a required
    // engine service is missing (CleanerServices::requireEngineServices).
    CleanerStore(CleanerServices services, HostActions host, std::shared_ptr<QSettings> defaults,
                 QObject* parent = nullptr);
    ~CleanerStore() override;

    // The store over the live services, with the desktop's host actions and the shared preferences.
    [[nodiscard]] static std::unique_ptr<CleanerStore> live(HostActions host, std::shared_ptr<QSettings> defaults);

    // Observed fields.
    [[nodiscard]] const std::vector<CleanupCategorySummary>& categories() const { return categories_; }
    void setCategories(std::vector<CleanupCategorySummary> categories);
    // Counts the writes of categories (their only way to change), so a reader that saw the same
    // count knows they are unchanged without comparing them; it moves at once, before the signal.
    [[nodiscard]] std::uint64_t categoriesRevision() const { return categoriesRevision_; }
    [[nodiscard]] const std::optional<TreemapRectNode>& treemapRoot() const { return treemapRoot_; }
    void setTreemapRoot(std::optional<TreemapRectNode> root);
    [[nodiscard]] const std::optional<DockerSizeInfo>& dockerSize() const { return dockerSize_; }
    void setDockerSize(std::optional<DockerSizeInfo> size);
    [[nodiscard]] bool isScanning() const { return isScanning_; }
    void setIsScanning(bool scanning);
    [[nodiscard]] bool hasScanned() const { return hasScanned_; }
    void setHasScanned(bool scanned);
    [[nodiscard]] const ScanProgress& scanProgress() const { return scanProgress_; }
    void setScanProgress(ScanProgress progress);
    [[nodiscard]] CategoryFilter filter() const { return filter_; }
    void setFilter(CategoryFilter filter);
    [[nodiscard]] const QSet<QUuid>& selectedCandidateIDs() const { return selectedCandidateIDs_; }
    void setSelectedCandidateIDs(QSet<QUuid> ids);
    // The latest changes of selectedCandidateIDs, by the ids they touched where known.
    [[nodiscard]] const SelectionJournal& selectionJournal() const { return selectionJournal_; }
    [[nodiscard]] bool permanentDelete() const { return permanentDelete_; }
    void setPermanentDelete(bool permanent);
    [[nodiscard]] bool isCleaning() const { return isCleaning_; }
    void setIsCleaning(bool cleaning);
    [[nodiscard]] bool isRefreshingTrash() const { return isRefreshingTrash_; }
    void setIsRefreshingTrash(bool refreshing);
    [[nodiscard]] const CleanupProgress& cleanupProgress() const { return cleanupProgress_; }
    void setCleanupProgress(CleanupProgress progress);
    [[nodiscard]] const std::vector<CleanupItemOutcome>& cleanupOutcomes() const { return cleanupOutcomes_; }
    void setCleanupOutcomes(std::vector<CleanupItemOutcome> outcomes);
    [[nodiscard]] const std::optional<CleanupExecutionReport>& cleanupReport() const { return cleanupReport_; }
    void setCleanupReport(std::optional<CleanupExecutionReport> report);
    [[nodiscard]] const std::optional<VolumeSpaceSnapshot>& volume() const { return volume_; }
    void setVolume(std::optional<VolumeSpaceSnapshot> volume);
    // Reads the volume again (the services' snapshot); notifies only when a figure changed.
    void refreshVolume();
    [[nodiscard]] FullDiskAccessStatus fullDiskAccess() const { return fullDiskAccess_; }
    void setFullDiskAccess(FullDiskAccessStatus status);
    [[nodiscard]] const DetectedDeveloperEnvironment& developerEnvironment() const { return developerEnvironment_; }
    void setDeveloperEnvironment(DetectedDeveloperEnvironment environment);
    [[nodiscard]] const HardwareHealthState& hardwareHealth() const { return hardwareHealth_; }
    void setHardwareHealth(HardwareHealthState state);
    // Settings: read here, changed through the operations below.
    [[nodiscard]] const std::vector<FileURL>& scanRoots() const { return scanRoots_; }
    [[nodiscard]] double lowDiskThresholdGB() const { return lowDiskThresholdGB_; }
    [[nodiscard]] bool showAllDeveloperModules() const { return showAllDeveloperModules_; }
    [[nodiscard]] std::int64_t aiSessionRetentionDays() const { return aiSessionRetentionDays_; }

    // Plain fields: they signal nothing.
    [[nodiscard]] const CleanerServices& services() const { return services_; }
    [[nodiscard]] const HostActions& host() const { return host_; }
    [[nodiscard]] QSettings& defaults() const { return *defaults_; }
    [[nodiscard]] const std::vector<FileURL>& lastScanRoots() const { return lastScanRoots_; }
    // Cancelling the scan task stops the scan.
    [[nodiscard]] const std::optional<TaskHandle>& scanTask() const { return scanTask_; }
    [[nodiscard]] const std::optional<TaskHandle>& cleanupTask() const { return cleanupTask_; }
    // Runs started since the store was created: the count rises each time isCleaning turns true.
    // cleanupReportRun is that count at the last write of cleanupReport, so the report held (or its
    // absence) belongs to the latest run exactly when the two are equal; a run that ends without
    // writing a report leaves an earlier run's report, which then does not match.
    [[nodiscard]] std::int64_t cleanupRunsStarted() const { return cleanupRunsStarted_; }
    [[nodiscard]] std::int64_t cleanupReportRun() const { return cleanupReportRun_; }

    // Selection and totals. Every value is computed afresh from categories, the selection and the
    // filter; an id whose candidate is not in categories counts nowhere. Byte sums count each file
    // once, as `du` does over several items: the same file offered by two categories, or one with
    // several names in two candidates (FileOverlaps, found once per categoriesRevision).
    [[nodiscard]] std::int64_t totalReclaimableBytes() const;
    // The candidates of the scan's categories that share a file with another, kept until the
    // categories change: the overview counts each file once with them.
    [[nodiscard]] const FileOverlaps& fileOverlaps() const;
    [[nodiscard]] std::int64_t safeReclaimableBytes() const;
    [[nodiscard]] std::vector<CleanupCandidate> allCandidates() const;
    // The categories' warnings in category order, each text once.
    [[nodiscard]] QStringList scanWarnings() const;
    [[nodiscard]] std::vector<CleanupCandidate> selectedCandidates() const;
    [[nodiscard]] std::int64_t selectedBytes() const;
    // No kind: every selected candidate. A kind: the selected candidates of its summary.
    [[nodiscard]] std::vector<CleanupCandidate> selectedCandidates(std::optional<CleanupCategoryKind> kind) const;
    [[nodiscard]] std::int64_t selectedBytes(std::optional<CleanupCategoryKind> kind) const;
    // The duplicates among the items of one run that the run keeps: each whose kept copy is one of
    // the other items or lies inside one. The clean finds that copy gone by their turn (duplicates
    // come last) and skips them, so that one copy remains.
    [[nodiscard]] QSet<QUuid> duplicatesKeptForTheirOriginal(const std::vector<CleanupCandidate>& items) const;
    // The bytes a cleanup of the same scope would process.
    [[nodiscard]] std::int64_t executableBytes(std::optional<CleanupCategoryKind> kind) const;
    // Count and bytes of the selected candidates (no kind: of every category), copying none.
    [[nodiscard]] SelectedSummary selectedSummary(std::optional<CleanupCategoryKind> kind) const;
    // At least one candidate is selected (no kind: of any category).
    [[nodiscard]] bool hasSelection(std::optional<CleanupCategoryKind> kind) const;
    // The other categories with at least one selected candidate, in category order.
    [[nodiscard]] std::vector<KindCount> otherSelectedKinds(CleanupCategoryKind excluded) const;
    // The candidates of the kind's summary that the filter keeps.
    [[nodiscard]] std::vector<CleanupCandidate> visibleCandidates(CleanupCategoryKind kind) const;

    // Selection changes; each does nothing while a cleanup runs, the preset also while a scan runs.
    void setSelected(const CleanupCandidate& candidate, bool selected);
    void setSelected(const std::vector<QUuid>& ids, bool selected);
    // Leaves exactly the safe candidates of the kind selected, other categories untouched.
    void selectSafe(CleanupCategoryKind kind);
    // Selects every safe candidate of every category and nothing else.
    void selectSafeCleanupPreset();

    // Scan. Starts a scan of the active steps unless a scan or a cleanup runs (then nothing changes):
    // isScanning is set at once, with a fresh scanProgress (nothing done, nothing found); on a later
    // turn the results are cleared and every step starts on a worker thread. The steps' events are applied here one per turn, in the order they arrived.
    // Cancelling scanTask stops the applying at once (events still queued are dropped) and the scan
    // ends on a later turn; a scan whose steps have all completed ends with the last of them.
    void startScan();

    // Cleanup. True when no scan or cleanup runs and the scope (no kind: every category) holds a
    // selected candidate.
    [[nodiscard]] bool canExecuteCleanup(std::optional<CleanupCategoryKind> kind) const;
    // Starts a run of the scope's selection, or does nothing when canExecuteCleanup is false. The
    // items go to the cleanItem service one at a time on a worker thread, in category order with
    // simulator runtimes after the other Xcode items. Cancelling cleanupTask stops the run before
    // its next item; the item in progress is always finished and counted.
    void executeCleanup(std::optional<CleanupCategoryKind> kind);
    // The common end of every removal run. The caller has set isCleaning, cleanupProgress and the
    // run's cleanupOutcomes. Drops from categories and the selection the succeeded candidates and
    // every other candidate at or below the path of an outcome where the isGone service finds
    // nothing left (an item already removed, the same file in two categories), and from the
    // orphaned and leftover lists every item it finds gone (dropGoneItems); drops everywhere the
    // items skipped as changed since the scan, which the next scan offers again as they are now;
    // has the rows that share a place with what the run changed measured again (measureRowsSharing),
    // re-reads the volume (once the file system committed what the run removed, on a worker thread,
    // where the services tell how: the report and the end of the cleaning state then follow on a
    // later turn of the event loop), stores the report, ends the cleaning state and releases
    // cleanupTask, and re-measures the Trash when anything succeeded or went part way. freeBefore is none when the
    // volume could not be read at the start; then, as when it cannot be read now, the report shows
    // no change.
    void finishCleanup(const QDateTime& startedAt, std::optional<std::int64_t> freeBefore, const QStringList& logs);
    // finishCleanup's last part, once the volume was read after the run (on a worker thread, after
    // the file system committed, where the services can): the volume, the report, the end of the
    // cleaning state, the Trash's new measure.
    void reportCleanup(const QDateTime& startedAt, std::optional<std::int64_t> freeBefore, const QStringList& logs,
                       bool changedOnDisk, std::optional<VolumeSpaceSnapshot> volume);
    // The free bytes of the volume now; none when it cannot be read.
    [[nodiscard]] std::optional<std::int64_t> readFreeBytes() const;
    // The only log line of a stopped run.
    [[nodiscard]] static QString cancellationLine(int unprocessedItems);

    // Trash. Re-measures the Trash on a worker thread and puts the new Trash summary in place of the
    // old one, re-selecting the items whose paths were selected. Refused while a scan or cleanup
    // runs or without a Trash service; a request that is not forced is also refused while a refresh
    // is in flight, a forced one supersedes it. Only the latest refresh may change the store.
    void refreshTrash(bool force);
    // Leaves no refresh able to change the store once it returns.
    void cancelTrashRefresh();

    // Gives back the scan results, the run's outcomes and report and the loaded lists, cancelling
    // the list loads, unless a scan or cleanup runs (then nothing changes). Settings, filter,
    // cleanupProgress, volume and a Trash refresh in flight are kept.
    void releaseIdleState();

    // ---- Uninstaller and command-line tabs ----
    //
    // Their loads and runs call the engine services on worker threads and apply the results here,
    // on a later turn, only while the operation that started them is still current (its generation,
    // owner and task); a result that arrives while a cleanup run is in progress is dropped. Every
    // selection operation and load start refuses while isCleaning is true unless said otherwise. A
    // service that throws makes its load come back empty (with a warning where the result has room
    // for one) and its removal come back as failed outcomes.

    // Observed values; the views change them only through the operations below.
    [[nodiscard]] const UninstallerState& uninstaller() const { return uninstaller_; }
    void setUninstaller(UninstallerState state);
    [[nodiscard]] const CLIToolsState& cliTools() const { return cliTools_; }
    void setCLITools(CLIToolsState state);

    // Presentation choices of the tabs: each sets its field and nothing else.
    void setUninstallerTab(UninstallerTab tab);
    void setAppFilter(AppListFilter filter);
    void setAppSort(AppSortOrder sort);
    [[nodiscard]] const QString& appSearchText() const { return uninstaller_.searchText; }
    void setAppSearchText(QString text);
    [[nodiscard]] const QString& orphanedSearchText() const { return uninstaller_.orphanedSearchText; }
    void setOrphanedSearchText(QString text);
    [[nodiscard]] const QString& cliToolSearchText() const { return cliTools_.searchText; }
    void setCLIToolSearchText(QString text);
    void setCLIManagerFilter(CLIToolManagerFilter filter);

    // Tasks and generations of the tabs (plain; they signal nothing).
    [[nodiscard]] const std::optional<TaskHandle>& appsTask() const { return appsTask_; }
    [[nodiscard]] const std::optional<TaskHandle>& leftoversTask() const { return leftoversTask_; }
    [[nodiscard]] const std::optional<TaskHandle>& orphanedTask() const { return orphanedTask_; }
    [[nodiscard]] std::int64_t appsGeneration() const { return appsGeneration_; }
    [[nodiscard]] std::int64_t leftoversGeneration() const { return leftoversGeneration_; }
    [[nodiscard]] const CLIToolTasks& cliTasks() const { return cliTasks_; }

    // Run bookkeeping shared by the uninstall, batch, orphaned-leftover and package runs. Opening a
    // run stops a Trash refresh in flight, empties the outcomes, drops the last report and sets the
    // progress to 0 of totalItems at firstItemName; it returns what finishCleanup needs at the end.
    // Neither touches isCleaning or cleanupTask.
    struct CleanupRunStart {
        QDateTime startedAt;
        std::optional<std::int64_t> freeBefore; // none when the volume could not be read
    };
    CleanupRunStart beginCleanupRun(int totalItems, std::optional<QString> firstItemName);
    // Appends the step's outcomes, advances completedItems and adds the bytes they freed;
    // no item is in progress after it (its size and freed bytes back to 0).
    void recordCleanupStep(const std::vector<CleanupItemOutcome>& outcomes, int completedSteps);
    // The log line of a stopped batch or orphaned-leftover run.
    [[nodiscard]] static QString appsCancellationLine(int unprocessedApps);
    [[nodiscard]] static QString orphanedCancellationLine(int unprocessedItems);

    // Installed applications. A load is refused during a scan, a cleanup or an orphan scan; one
    // that is not forced also while a load runs. A forced load supersedes the running one.
    void loadInstalledApps(bool force);
    // Raises appsGeneration, marks the list loading and returns the new generation.
    std::int64_t beginAppsLoad();
    // Loads the list and applies it while its generation is the latest, then hands the list the
    // store holds to `then` (on this thread, on a later turn). No generation: starts its own.
    void fetchInstalledAppsUpdatingStore(std::optional<std::int64_t> generation,
                                         std::function<void(const std::vector<InstalledAppRecord>&)> then = {});
    // Captures the running applications (assigned only when changed) and drops the quit failures of
    // applications that are gone or no longer run.
    void refreshRunningApps();
    // The installed tab's list: searched, filtered and sorted afresh at every call. The selected
    // application is always one it shows (or none): a change of the search, the filter, the sizes
    // or the running applications that hides it clears the selection.
    [[nodiscard]] std::vector<InstalledAppRecord> filteredInstalledApps() const;
    // The other launcher through which the search found the application, when its own names do
    // not match ("UXTerm" for XTerm's row).
    [[nodiscard]] std::optional<QString> launcherFoundBySearch(const InstalledAppRecord& app) const;
    // Whether the application runs in runningSnapshot.
    [[nodiscard]] bool isAppRunning(const InstalledAppRecord& app) const;
    // Asks the desktop to quit the application on a worker thread and returns at once; refused
    // for a protected application, during a cleanup and while a quit of it is under way.
    void quitRunningApp(const InstalledAppRecord& app);
    // The same request; `then` receives the host's answer (false when refused).
    void runQuitRunningApp(const InstalledAppRecord& app, std::function<void(bool quit)> then = {});

    // Selection of one application and its leftovers. Works also during a cleanup.
    void resetSelectedApp(std::optional<InstalledAppRecord> app);
    [[nodiscard]] std::vector<AppLeftoverItem> selectedLeftovers() const;
    // What a batch uninstall takes of the application's leftovers by the user's own choice: those
    // ticked in the detail pane while it is the selected application with its leftovers loaded,
    // never an item that needs administrator approval nor a package. None when the batch takes the
    // leftovers its search selects by default.
    [[nodiscard]] std::optional<std::vector<AppLeftoverItem>> batchOwnLeftoverChoice(const InstalledAppRecord& app) const;
    static void foldEarlierBatchRemovals(const InstalledAppRecord& app, const std::optional<AppRemovalPlan>& plan,
                                         QSet<QString>& packagesGone, std::vector<CleanupItemOutcome>& outcomes);
    [[nodiscard]] std::vector<AppLeftoverItem> selectedAdminLeftovers() const;
    [[nodiscard]] int unlockedLeftoversCount() const;
    [[nodiscard]] bool allUnlockedLeftoversSelected() const;
    // What uninstalling the selected application frees: what its removal plan takes (its own size
    // when it has none; with the packages apt removes with it for a Debian package) and the
    // selected leftovers. 0 while not ready.
    [[nodiscard]] std::int64_t uninstallReclaimableBytes() const;
    // The selected application's removal plan, as its inspection decided it: what of its own files
    // stays and what the rest takes, or for a Debian package what apt removes with it. The
    // confirmation shows it and the uninstall carries it out. None for a Flatpak or a snap, or
    // while its inspection is not in.
    [[nodiscard]] const std::optional<AppRemovalPlan>& uninstallPlan() const;
    [[nodiscard]] bool isReadyToUninstall() const;
    // Whether the application may be uninstalled at all: it is no system application, and no
    // removal plan that came for it (the detail's or the batch's) found that apt would take a
    // package of the base system or one that may be another application along
    // (AppRemovalPlan::cannotGo), which the administrator helper would refuse. One that may not is
    // offered neither alone nor in a batch.
    [[nodiscard]] bool canUninstall(const InstalledAppRecord& app) const;
    // The plan that came for the application and found so; none when none did.
    [[nodiscard]] const AppRemovalPlan* refusingPlan(const InstalledAppRecord& app) const;
    // The user's choice for the selected application whose plan holds its program in packages of
    // their own (AppRemovalPlan::offersProgram): keeping it leaves those packages installed, and
    // its folders in the home folder and the packages only it uses are not offered meanwhile.
    // Refused during a cleanup and without such a plan.
    void setProgramKept(bool keep);
    [[nodiscard]] bool isProgramKept() const;
    void setLeftoverSelected(const AppLeftoverItem& item, bool selected);
    void selectSafeLeftovers();
    void setAllLeftoversSelected(bool selected);
    // Every unlocked leftover of one component group at once (the packages only the application
    // uses come by the dozen); the others keep their choice.
    void setLeftoverGroupSelected(AppComponentCategory group, bool selected);
    [[nodiscard]] bool isLeftoverGroupSelected(AppComponentCategory group) const;

    // The uninstall of the selected application with its selected leftovers, one service call. While
    // it runs, each leftover removed with the user's rights moves the progress (the items settled
    // before it, then the bytes its removal frees); cancelling cleanupTask ends that removal between
    // two entries and skips the leftovers not begun. The administrator batch and a package
    // manager's run go on to their end (UninstallWatch).
    void uninstallSelectedApp();
    // Takes the application out of the list, the batch and the detail pane when its own outcome
    // (the one whose url is its bundleURL) succeeded; so too the other applications whose own
    // packages among the removed leftovers went with it, and those of Debian packages whose
    // launcher is gone (the isGone service), as the packages apt removed along with it take theirs.
    // A selection among them is cleared: the detail never moves on to an application the user did
    // not pick.
    void markUninstalledIfSucceeded(const InstalledAppRecord& app, const std::vector<CleanupItemOutcome>& outcomes,
                                    const std::vector<AppLeftoverItem>& leftovers = {});

    // Batch uninstall.
    void setBatchAppSelected(const InstalledAppRecord& app, bool selected);
    void clearBatchAppSelection();
    // The ticked applications that may be uninstalled (canUninstall), larger first (stable).
    [[nodiscard]] std::vector<InstalledAppRecord> batchSelectedApps() const;
    [[nodiscard]] std::int64_t batchSelectedBundleBytes() const;
    // The packages apt removes along with these ticked applications, as their plans name them, each
    // once: neither a package two plans name twice, nor one counted in a ticked application's own
    // figure (its package, a package that installs its launcher).
    struct BatchPackages {
        int count = 0;
        std::int64_t bytes = 0;
    };
    [[nodiscard]] BatchPackages batchPackagesWithThem(const std::vector<InstalledAppRecord>& apps) const;
    // What the list shows for uninstalling the application: apt's figure once its plan came
    // (UninstallerState::plannedAppBytes), else the estimate from dpkg's records.
    [[nodiscard]] std::int64_t appUninstallBytes(const InstalledAppRecord& app) const;
    [[nodiscard]] bool isAppUninstallBytesPlanned(const InstalledAppRecord& app) const;
    // Ready once no ticked application waits for its removal plan (isPlanningBatchRemoval) or for
    // its leftovers (isFindingBatchLeftovers).
    [[nodiscard]] bool isReadyForBatchUninstall() const;
    // One application after another, each of a Debian package with the plan its confirmation
    // showed; cancelling cleanupTask stops before the next application.
    void uninstallBatchApps();
    // What uninstalling the application in a batch takes with it (UninstallerState::batchRemovalPlans);
    // none for an application that is no Debian package's, or while apt is asked.
    [[nodiscard]] std::optional<AppRemovalPlan> batchRemovalPlan(const InstalledAppRecord& app) const;
    // apt is being asked what uninstalling the ticked application takes with it: an application of a
    // Debian package without its plan yet, when the record has the planPackageRemoval service.
    [[nodiscard]] bool isPlanningBatchRemoval(const InstalledAppRecord& app) const;
    // What a batch takes of the ticked application's leftovers, each to be named before it goes:
    // the user's own choice (batchOwnLeftoverChoice), else those its search selects by default,
    // never one that is shared, needs administrator approval, or a package its removal plan takes
    // anyway; nothing while the plan leaves its program installed. None while its search runs.
    [[nodiscard]] std::optional<std::vector<AppLeftoverItem>> batchLeftovers(const InstalledAppRecord& app) const;
    // The search for what the batch takes of the ticked application's leftovers by default runs,
    // and the user made no choice of their own.
    [[nodiscard]] bool isFindingBatchLeftovers(const InstalledAppRecord& app) const;

    // Orphaned leftovers.
    [[nodiscard]] std::vector<OrphanedAppGroup> filteredOrphanedGroups() const;
    [[nodiscard]] std::vector<AppLeftoverItem> selectedOrphanedItems() const;
    [[nodiscard]] std::int64_t selectedOrphanedBytes() const;
    [[nodiscard]] bool isReadyToCleanOrphaned() const;
    // refreshApps, or an empty list, reloads the installed applications before the scan.
    void scanOrphanedLeftovers(bool refreshApps);
    // Stops a running orphan scan (Stop, or the user leaving its tab or screen): its walk ends at the
    // next item, isLoadingOrphaned goes false at once and what it finds is dropped, so the tab shows
    // what it showed before. Nothing when no scan runs.
    void stopOrphanedLeftoverScan();
    void setOrphanedItemSelected(const AppLeftoverItem& item, bool selected);
    void setOrphanedGroupSelected(const OrphanedAppGroup& group, bool selected);
    void clearOrphanedSelection();
    // One item per step, whose removal moves the progress from inside; cancelling cleanupTask ends
    // the item's removal between two entries and stops before the next item.
    void removeSelectedOrphanedLeftovers();
    // Takes out of the orphaned groups and the leftover lists of the application and the package
    // every item the isGone service finds nothing left of, with its tick (a group left empty goes),
    // as every removal run does at its end. For a screen shown again: the files may have gone
    // meanwhile. Nothing while a cleanup runs or without the service.
    void dropGoneItems();

    // Command-line packages.
    [[nodiscard]] bool cliToolsNeedLoad() const;
    [[nodiscard]] std::vector<CLIToolRecord> filteredCLITools() const;
    [[nodiscard]] std::vector<AppLeftoverItem> selectedCLILeftovers() const;
    [[nodiscard]] bool isReadyToUninstallCLITool() const;
    void loadCLITools(bool force);
    // Ignored during a cleanup; otherwise resetSelectedCLITool.
    void selectCLITool(std::optional<CLIToolRecord> record);
    // Selects the package (or none) and starts its leftover search; a locked package gets none.
    void resetSelectedCLITool(std::optional<CLIToolRecord> record);
    void setCLILeftoverSelected(const AppLeftoverItem& item, bool selected);
    // Removes the selected package with its ticked leftovers, then reloads the list.
    void uninstallSelectedCLITool();

    // Hardware health. Reads the sensors on a worker thread through the hardwareHealth service
    // (given the flag, so that its readers may bypass their caches) and publishes the snapshot.
    // A request that is not forced is ignored while a reading is under way; a forced one
    // supersedes it, and only the reading of the latest request is published. Without the
    // service nothing happens.
    void refreshHardwareHealth(bool forceRefresh);

    // Settings and scan roots.
    // None after adding the folder (or finding it already there), else the English reason against it.
    std::optional<QString> addScanRoot(const FileURL& url);
    void removeScanRoot(const FileURL& url);
    // Forgets the saved roots: the default roots apply now and at later launches.
    void resetScanRoots();
    // Clamped to 1...1000; a value that is not a number gives 1; infinities are refused.
    void setLowDiskThreshold(double gigabytes);
    void setShowAllDeveloperModules(bool show);
    // 7, 14 or 30 (anything else gives 7); ignored while a scan or cleanup runs. A change drops the
    // AI-agent results computed with the old value.
    void setAISessionRetentionDays(std::int64_t days);
    [[nodiscard]] bool isLowOnDisk() const;
    [[nodiscard]] std::vector<CleanupCategoryKind> visibleDeveloperCategories() const;
    // The scan steps the next scan runs.
    [[nodiscard]] std::vector<ScanStep> activeScanSteps() const;

    // A batch application whose package an earlier application of the batch took with it.
    static constexpr const char* removedEarlierInBatchMessage = "Removed with an app uninstalled before it.";
    static constexpr const char* scanRootsKey = "nimbra.scanRoots";
    static constexpr const char* lowDiskThresholdKey = "nimbra.lowDiskThresholdGB";
    static constexpr const char* showAllDeveloperModulesKey = "nimbra.showAllDeveloperModules";
    static constexpr const char* aiSessionRetentionDaysKey = "nimbra.aiSessionRetentionDays";
    // Read once at start, never written: the container trim's image, pinned by digest.
    static constexpr const char* dockerTrimImageKey = "nimbra.dockerTrimImage";
    // How often an application a quit found asking is read again while it still asks.
    static constexpr std::chrono::milliseconds questionReadInterval{1000};

Q_SIGNALS:
    void categoriesChanged();
    void treemapRootChanged();
    void dockerSizeChanged();
    void isScanningChanged();
    void hasScannedChanged();
    void scanProgressChanged();
    void filterChanged();
    void selectedCandidateIDsChanged();
    void permanentDeleteChanged();
    void isCleaningChanged();
    void isRefreshingTrashChanged();
    void cleanupProgressChanged();
    void cleanupOutcomesChanged();
    void cleanupReportChanged();
    void volumeChanged();
    void fullDiskAccessChanged();
    void scanRootsChanged();
    void lowDiskThresholdGBChanged();
    void developerEnvironmentChanged();
    void showAllDeveloperModulesChanged();
    void aiSessionRetentionDaysChanged();
    void hardwareHealthChanged();
    void uninstallerChanged();
    void cliToolsChanged();

private:
    // The scan in progress, from its start on the worker side to its end.
    struct ActiveScan {
        std::int64_t generation = 0;
        TaskHandle handle;
        int runningSteps = 0;
        // Tells the GUI thread, from whichever thread cancels the scan, to end it.
        std::unique_ptr<std::stop_callback<std::function<void()>>> onCancel;
    };
    // The cleanup run in progress once its body has started: one worker cleans its items in turn
    // and hands what it did over through the feed.
    struct CleanupRun {
        std::int64_t id = 0;
        TaskHandle handle;
        std::shared_ptr<const std::vector<CleanupCandidate>> items; // in execution order
        std::shared_ptr<CleanupRunFeed> feed;
        QDateTime startedAt;
        std::optional<std::int64_t> freeBefore;
    };

    enum class Field {
        categories,
        treemapRoot,
        dockerSize,
        isScanning,
        hasScanned,
        scanProgress,
        filter,
        selectedCandidateIDs,
        permanentDelete,
        isCleaning,
        isRefreshingTrash,
        cleanupProgress,
        cleanupOutcomes,
        cleanupReport,
        volume,
        fullDiskAccess,
        scanRoots,
        lowDiskThresholdGB,
        developerEnvironment,
        showAllDeveloperModules,
        aiSessionRetentionDays,
        hardwareHealth,
        uninstaller,
        cliTools,
        count,
    };

    void notify(Field field);
    void emitPendingChanges();
    template <class T>
    void assignCompared(T& stored, T value, Field field);

    void loadSettings();
    void loadScanRoots();
    void persistScanRoots();
    void redetectDeveloperEnvironment();
    void rebuildTreemap();
    void assignScanRoots(std::vector<FileURL> roots);
    [[nodiscard]] std::vector<FileURL> defaultScanRoots() const;
    [[nodiscard]] const CleanupCategorySummary* summary(CleanupCategoryKind kind) const;
    // The allocated bytes of every candidate `counted` answers true for, each file once.
    [[nodiscard]] std::int64_t distinctBytes(const FileOverlaps::Counted& counted) const;

    bool beginScan();
    void performScan(std::int64_t generation);
    // Runs the step on a worker; may be called from any thread. The store is only named in what is
    // posted to its inbox, which drops it once the store is gone.
    static void launchStep(const std::shared_ptr<MainThreadInbox>& inbox, CleanerStore* store, const ScanStep& step,
                           const std::vector<FileURL>& roots, const RunningAppsSnapshot& apps, std::int64_t generation,
                           std::stop_token stop);
    // The consumer: false when the event belongs to no current scan or the scan was cancelled (which
    // ends it).
    bool admitScanEvent(std::int64_t generation);
    void endScan();
    void applyProgress(const ScanProgressUpdate& update, const QString& stepID);
    void apply(ScanStepOutput output, const ScanStep& step);
    [[nodiscard]] std::int64_t liveFoundBytes() const;
    void resetScanState();
    static void sortByCategoryOrder(std::vector<CleanupCategorySummary>& categories);

    void startCleanupRun(std::optional<CleanupCategoryKind> kind, const TaskHandle& handle, std::int64_t id);
    // Shows what the run's worker did since the last look (its outcomes, the item at hand and how
    // far its removal came), and ends the run once the worker is done.
    void takeCleanupFeed(std::int64_t runID);

    void trashMeasured(std::int64_t generation, const TaskHandle& handle,
                       const std::optional<CleanupCategorySummary>& summary);
    void applyTrashSummary(CleanupCategorySummary summary);

    void hardwareHealthRead(std::uint64_t generation, const TaskHandle& handle,
                            const std::optional<HardwareHealthSnapshot>& snapshot);

    // Runs work on a worker thread and hands its result to apply on this thread on a later turn;
    // nothing is applied once the store is gone. Defined in CleanerStoreWork.h.
    template <class Result>
    void onWorker(std::function<Result()> work, std::function<void(Result)> apply);

    // Uninstaller and command-line tabs.
    struct StepRun;
    using AppsThen = std::function<void(const std::vector<InstalledAppRecord>&)>;
    void installedAppsLoaded(std::int64_t generation, const TaskHandle& task, InstalledAppListing listing,
                             const AppsThen& then);
    void applyInstalledApps(std::vector<InstalledAppRecord> apps, AppSizesState sizes);
    void measureInstalledApps(std::int64_t generation, const TaskHandle& task, std::function<InstalledAppFigures()> measure);
    void installedAppsMeasured(const std::optional<InstalledAppFigures>& figures);
    // Whether the installed tab's list, searched for `query` and filtered, keeps the application
    // (sizes aside).
    [[nodiscard]] bool keptByList(const InstalledAppRecord& app, const QString& query) const;
    // Clears the selection when the list as shown (search, filter, sizes) does not show it.
    void dropSelectionTheListHides();
    void quitFinished(const InstalledAppRecord& app, const AppQuitOutcome& outcome, const std::function<void(bool)>& then);
    // The terminal a quit named, as the list names it: the listed application whose process it
    // is, else its program's name; empty where the quit named none.
    [[nodiscard]] QString terminalName(const AppQuitOutcome& outcome) const;
    // While the quit failure of the application says it asks: whether it still shows a question is
    // read again on a worker, now and every questionReadInterval after; once it shows none (the
    // user answered or closed it) the failure is dropped, and the detail no longer says it asks.
    void watchQuestion(const InstalledAppRecord& app);
    void readQuestion(const InstalledAppRecord& app);
    void loadLeftovers(const InstalledAppRecord& app, const TaskHandle& task);
    void applyLeftovers(const InstalledAppRecord& app, AppLeftoverSearch search, AppBundleInspection inspection);
    // Looks at dpkg's locks now and once a second after, while the inspection of that load runs.
    void watchPackageManagerWhileInspecting(std::int64_t generation);
    void performUninstall(const TaskHandle& task);
    // The reports of the removal in progress of the run `task`, posted to this thread.
    [[nodiscard]] RemovalProgressHandler removalProgressHandler(const TaskHandle& task);
    // The watch of the single uninstall `task`: its stop, its leftovers' reports as progress, and
    // who keeps its package removal waiting.
    [[nodiscard]] UninstallWatch uninstallWatch(const TaskHandle& task);
    // What the administrator batch of the run `task` says of its wait for another package manager,
    // posted to this thread.
    [[nodiscard]] std::function<void(const std::optional<DpkgLock::Holder>&)> packageManagerWaitHandler(const TaskHandle& task);
    // The package removal of the run `task` waits for another package manager (the holder of
    // dpkg's lock), or no longer waits. Ignored once the run is no longer the store's.
    void runWaitsForPackageManager(const TaskHandle& task, const std::optional<DpkgLock::Holder>& holder);
    // A leftover of the uninstall `task` begins: settledItems of the run have their outcome, which
    // freed settledBytes. Ignored once the run is no longer the store's.
    void uninstallLeftoverStarted(const TaskHandle& task, const QString& name, std::int64_t bytes, int settledItems,
                                  std::int64_t settledBytes);
    // How far the removal of the item in progress of the run `task` has come; never past the
    // item's size. Ignored once the run is no longer the store's.
    void runRemovalProgressed(const TaskHandle& task, const RemovalProgress& removal);
    void performBatchUninstall(const TaskHandle& task);
    void uninstallNextBatchApp();
    // Asks apt, on workers, for the plans of the ticked applications of a Debian package that have
    // none and are not being asked for, and finds the leftovers the others take by default.
    void planBatchRemovals();
    void findBatchLeftovers();
    // Plans held so far describe the packages as they were: they are asked for again.
    void forgetBatchRemovalPlans();
    void resolvedLeftoversForBatch(const InstalledAppRecord& app,
                                   std::function<void(std::vector<AppLeftoverItem>)> then);
    void performOrphanedLeftoverScan(bool refreshApps, const TaskHandle& task);
    void scanOrphansIn(const std::vector<InstalledAppRecord>& apps, const TaskHandle& task);
    // isLoadingOrphaned back to false when `task` is still the store's orphan scan.
    void endOrphanScanIfCurrent(const TaskHandle& task);
    void performRemoveOrphanedLeftovers(const TaskHandle& task);
    void removeNextOrphanedItem();
    void dropRemovedOrphans();
    void dropGoneLeftoverItems();
    // Takes the items with these ids out of the orphaned groups and the leftover lists, with their
    // ticks (a group left empty goes).
    void dropLeftoverItems(const QSet<QUuid>& ids);
    void dropLeftoverItemsWhere(const std::function<bool(const AppLeftoverItem&)>& drops);
    // The items a run left alone because they are no longer what the scan found.
    [[nodiscard]] static QSet<QUuid> staleItemIDs(const std::vector<CleanupItemOutcome>& outcomes);

    // Figures after a run. Every listed row whose figure is its path's measurement and that shares a
    // place with what the run changed on disk (RunPaths::overlaps) is measured again on a worker
    // thread through the measureItem service: a row the run stopped or failed part way, a folder
    // holding a cleaned item, an item inside a partly cleaned one. A row takes the figure of the
    // latest measurement asked for it, while still listed under that id and path; a row that holds
    // nothing any more leaves the list and the ticks. Figures that come while a run goes on wait
    // until cleaning ends. The Trash category is left to its own refresh when one follows.
    struct RowSizes {
        std::uint64_t generation = 0;
        std::vector<std::pair<FileURL, std::optional<ItemSize>>> sizes; // none: not examined
    };
    void measureRowsSharing(const std::vector<CleanupItemOutcome>& outcomes, bool trashRefreshes);
    // Notes the rows to measure under `generation`; returns their paths.
    std::vector<FileURL> requestRowMeasurements(const RunPaths& touched, bool trashRefreshes, std::uint64_t generation);
    void rowsMeasured(RowSizes sizes);
    void applyHeldRowSizes();
    void applyRowSizes(const RowSizes& sizes);
    void applyCandidateSizes(const std::function<const ItemSize*(const QUuid&, const FileURL&)>& sizeOf);
    void finishStepRun();
    void performCLIToolLoad(std::int64_t generation, const TaskHandle& task);
    void loadCLILeftovers(const CLIToolRecord& record, std::int64_t generation, const TaskHandle& task);
    void performCLIToolUninstall(const TaskHandle& task);
    void resetUninstallerLists();
    void reloadDroppedSelections();
    void resetCLIToolLists();

    // Observed.
    std::vector<CleanupCategorySummary> categories_;
    std::uint64_t categoriesRevision_ = 0;
    mutable std::optional<std::pair<std::uint64_t, FileOverlaps>> overlaps_; // at categoriesRevision_
    std::optional<TreemapRectNode> treemapRoot_;
    std::optional<DockerSizeInfo> dockerSize_;
    bool isScanning_ = false;
    bool hasScanned_ = false;
    ScanProgress scanProgress_;
    CategoryFilter filter_ = CategoryFilter::all;
    QSet<QUuid> selectedCandidateIDs_;
    SelectionJournal selectionJournal_;
    bool selectionChangeRecorded_ = false; // the pending selection change is in the journal
    bool permanentDelete_ = false;
    bool isCleaning_ = false;
    bool isRefreshingTrash_ = false;
    CleanupProgress cleanupProgress_;
    std::vector<CleanupItemOutcome> cleanupOutcomes_;
    std::optional<CleanupExecutionReport> cleanupReport_;
    std::optional<VolumeSpaceSnapshot> volume_;
    FullDiskAccessStatus fullDiskAccess_ = FullDiskAccessStatus::indeterminate;
    std::vector<FileURL> scanRoots_;
    double lowDiskThresholdGB_ = 20.0;
    DetectedDeveloperEnvironment developerEnvironment_;
    bool showAllDeveloperModules_ = false;
    std::int64_t aiSessionRetentionDays_ = 7;
    HardwareHealthState hardwareHealth_;
    UninstallerState uninstaller_;
    CLIToolsState cliTools_;

    // Plain.
    const CleanerServices services_;
    const HostActions host_;
    const std::shared_ptr<QSettings> defaults_;
    std::vector<FileURL> lastScanRoots_;
    std::optional<TaskHandle> scanTask_;
    std::optional<TaskHandle> cleanupTask_;
    std::optional<TaskHandle> leftoversTask_;
    std::optional<TaskHandle> appsTask_;
    std::optional<TaskHandle> orphanedTask_;
    CLIToolTasks cliTasks_;
    HardwareHealthTasks healthControl_;
    TrashRefreshControl trashRefresh_;
    std::int64_t appsGeneration_ = 0;
    std::int64_t leftoversGeneration_ = 0;
    std::int64_t batchPlanGeneration_ = 0;
    QSet<QString> planningBatchKeys_; // the applications apt is asked about for batchPlanGeneration_
    QSet<QString> watchedQuestions_;  // the applications watchQuestion reads again
    QSet<QString> findingBatchLeftoverKeys_; // the applications whose leftovers are searched for it

    std::shared_ptr<MainThreadInbox> inbox_;
    std::int64_t scanGeneration_ = 0;
    std::unique_ptr<ActiveScan> activeScan_;
    std::unique_ptr<CleanupRun> cleanupRun_;
    // The batch or orphaned-leftover run in progress.
    std::unique_ptr<StepRun> stepRun_;
    // A leftover search of the selected application or package finished during a cleanup run and
    // was dropped: the selection is loaded again when the run ends.
    bool droppedAppLeftovers_ = false;
    bool droppedCLILeftovers_ = false;

    // The saved roots in the user's order: scanRoots plus the saved roots that were missing at load
    // (an unmounted drive), which are skipped by scans but kept in the preferences.
    std::vector<FileURL> savedScanRoots_;
    std::bitset<size_t(Field::count)> pendingChanges_;
    bool emitQueued_ = false;
    std::uint64_t rowMeasureGeneration_ = 0;
    QHash<QUuid, std::uint64_t> rowMeasureRequests_; // the latest measurement asked for each row
    std::vector<RowSizes> heldRowSizes_;
    // Raised by setIsCleaning; also the id of the run in cleanupRun_.
    std::int64_t cleanupRunsStarted_ = 0;
    std::int64_t cleanupReportRun_ = 0;
};

template <class T>
void CleanerStore::assignCompared(T& stored, T value, Field field)
{
    if (stored == value)
        return;
    stored = std::move(value);
    notify(field);
}
