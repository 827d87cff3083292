#pragma once

#include "NimbraApp/HostActions.h"
#include "NimbraApp/ViewModels/CLIToolTasks.h"
#include "NimbraApp/ViewModels/CategoryFilter.h"
#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/CleanupProgress.h"
#include "NimbraApp/ViewModels/DockerSizeInfo.h"
#include "NimbraApp/ViewModels/HardwareHealthTasks.h"
#include "NimbraApp/ViewModels/ScanProgress.h"
#include "NimbraApp/ViewModels/TaskHandle.h"
#include "NimbraApp/ViewModels/TrashRefreshControl.h"
#include "NimbraCore/Models/CleanupCategorySummary.h"
#include "NimbraCore/Models/CleanupExecutionReport.h"
#include "NimbraCore/Models/DetectedDeveloperEnvironment.h"
#include "NimbraCore/Models/FullDiskAccessStatus.h"
#include "NimbraCore/Models/TreemapRectNode.h"
#include "NimbraCore/Models/VolumeSpaceSnapshot.h"

#include <QObject>
#include <QSet>
#include <QSettings>
#include <QUuid>

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The application model of the main program: scan results, selection, cleanup state and the
// store's settings. GUI thread only. It reaches the engines only through its services and the
// desktop only through its host actions; blocking services are called from worker threads whose
// results come back by queued invocation.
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
    // reads the volume and Full Disk Access; starts no task.
    CleanerStore(CleanerServices services, HostActions host, std::shared_ptr<QSettings> defaults,
                 QObject* parent = nullptr);
    ~CleanerStore() override;

    // The store over the live services, with the desktop's host actions and the shared preferences.
    [[nodiscard]] static std::unique_ptr<CleanerStore> live(HostActions host, std::shared_ptr<QSettings> defaults);

    // Observed fields.
    [[nodiscard]] const std::vector<CleanupCategorySummary>& categories() const { return categories_; }
    void setCategories(std::vector<CleanupCategorySummary> categories);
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
    [[nodiscard]] FullDiskAccessStatus fullDiskAccess() const { return fullDiskAccess_; }
    void setFullDiskAccess(FullDiskAccessStatus status);
    [[nodiscard]] const DetectedDeveloperEnvironment& developerEnvironment() const { return developerEnvironment_; }
    void setDeveloperEnvironment(DetectedDeveloperEnvironment environment);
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

    // Selection and totals. Every value is computed afresh from categories, the selection and the
    // filter; an id whose candidate is not in categories counts nowhere.
    [[nodiscard]] std::int64_t totalReclaimableBytes() const;
    [[nodiscard]] std::int64_t safeReclaimableBytes() const;
    [[nodiscard]] std::vector<CleanupCandidate> allCandidates() const;
    [[nodiscard]] QStringList scanWarnings() const;
    [[nodiscard]] std::vector<CleanupCandidate> selectedCandidates() const;
    [[nodiscard]] std::int64_t selectedBytes() const;
    // No kind: every selected candidate. A kind: the selected candidates of its summary.
    [[nodiscard]] std::vector<CleanupCandidate> selectedCandidates(std::optional<CleanupCategoryKind> kind) const;
    [[nodiscard]] std::int64_t selectedBytes(std::optional<CleanupCategoryKind> kind) const;
    // The bytes a cleanup of the same scope would process.
    [[nodiscard]] std::int64_t executableBytes(std::optional<CleanupCategoryKind> kind) const;
    [[nodiscard]] SelectedSummary selectedSummary(CleanupCategoryKind kind) const;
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

    static constexpr const char* scanRootsKey = "nimbra.scanRoots";
    static constexpr const char* lowDiskThresholdKey = "nimbra.lowDiskThresholdGB";
    static constexpr const char* showAllDeveloperModulesKey = "nimbra.showAllDeveloperModules";
    static constexpr const char* aiSessionRetentionDaysKey = "nimbra.aiSessionRetentionDays";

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

private:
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

    // Observed.
    std::vector<CleanupCategorySummary> categories_;
    std::optional<TreemapRectNode> treemapRoot_;
    std::optional<DockerSizeInfo> dockerSize_;
    bool isScanning_ = false;
    bool hasScanned_ = false;
    ScanProgress scanProgress_;
    CategoryFilter filter_ = CategoryFilter::all;
    QSet<QUuid> selectedCandidateIDs_;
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

    // The saved roots in the user's order: scanRoots plus the saved roots that were missing at load
    // (an unmounted drive), which are skipped by scans but kept in the preferences.
    std::vector<FileURL> savedScanRoots_;
    std::bitset<size_t(Field::count)> pendingChanges_;
    bool emitQueued_ = false;
};

template <class T>
void CleanerStore::assignCompared(T& stored, T value, Field field)
{
    if (stored == value)
        return;
    stored = std::move(value);
    notify(field);
}
