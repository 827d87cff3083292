#pragma once

#include "NimbraApp/ViewModels/CleanupOptions.h"
#include "NimbraApp/ViewModels/InstalledAppListing.h"
#include "NimbraApp/ViewModels/ScanStep.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Cleanup/DetectedDeveloperEnvironment.h"
#include "NimbraCore/Models/Files/FileFootprint.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Cleanup/FullDiskAccessStatus.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"
#include "NimbraCore/Platform/Packages/DpkgLock.h"
#include "NimbraCore/Platform/Processes/HeldFilesReading.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// Records of the uninstaller, command-line package and hardware-health engines.
struct InstalledAppRecord;
class InstalledAppScanner;
struct AppLeftoverItem;
struct AppBundleInspection;
struct OrphanedAppGroup;
struct CLIToolRecord;
struct CLIToolScanResult;
struct HardwareHealthSnapshot;
struct UninstallWatch;

struct AppLeftoverSearch {
    std::vector<AppLeftoverItem> items;
    QStringList warnings;
};

struct OrphanedLeftoverSearch {
    std::vector<OrphanedAppGroup> groups;
    QStringList warnings;
};

// What a listed item measures on disk now.
struct ItemSize {
    // Nothing worth a row is left: the path names nothing, or a folder that holds nothing.
    bool holdsNothing = false;
    std::int64_t bytes = 0;
    FileFootprint footprint; // the files with several names the bytes hold
    std::optional<ItemIdentity> identity = std::nullopt; // the entry measured; none when not known

    // The row can no longer stand for what the user reviewed: nothing is left, or the path now
    // names another entry than the one the row recorded (deleted and made again, replaced).
    [[nodiscard]] bool endsRow(const std::optional<ItemIdentity>& recorded) const
    {
        return holdsNothing || (recorded && identity && !recorded->isSameEntryAs(*identity));
    }
};

// Everything the store asks of the engine layer. Each closure holds the engines it needs, so the
// engines live as long as the record. Every closure may be called from any thread; the ones that
// do engine work block, so the store calls them from worker threads, except volumeSnapshot,
// fullDiskAccess, isGone, originalOfDuplicate, detectDeveloperEnvironment and
// setAISessionRetentionDays, which are quick and called on the GUI thread. The engine services (cleanItem and the uninstaller's and command-line
// packages' loads, searches and removals) are required: the store stops the program (qFatal) when
// it is given a record without one, as that is a wiring fault a quiet fallback would only hide. The
// others may be empty, and the store then does without them: scanTrash and uninstallWithReceipts are
// optional by design, and the quick readings, hardwareHealth and clearCaches are left out by records
// that have no use for them. The searches and the package removal take the stop token of the task
// they run for: a stop ends their tool or walk early (a stopped search returns something partial, for
// dropping; a stopped removal says so in its outcomes).
struct CleanerServices {
    using Outcomes = std::vector<CleanupItemOutcome>;
    using Apps = std::vector<InstalledAppRecord>;
    using Leftovers = std::vector<AppLeftoverItem>;

    FileURL home;
    std::vector<ScanStep> scanSteps;
    // Reads the files running processes hold; each scan makes one reading of it, when its first
    // step asks, and hands it to every step in its snapshot. Empty: each step reads them itself.
    HeldFilesReading::Reader heldFiles;
    std::function<CleanupCategorySummary()> scanTrash;
    std::function<Outcomes(const CleanupCandidate&, const CleanupOptions&)> cleanItem;
    // The rows of the installed applications, with the measuring of their figures when they come
    // before them.
    std::function<InstalledAppListing()> loadInstalledApps;
    std::function<AppLeftoverSearch(const InstalledAppRecord&, const Apps&, std::stop_token)> findLeftovers;
    // The inspection of an application of a Debian package also holds its removal plan: what apt
    // removes with it (AppRemovalPlan, PackageRemovalPlanner).
    std::function<AppBundleInspection(const InstalledAppRecord&, const Apps&, std::stop_token)> inspectAppBundle;
    // That plan alone, for the applications a batch takes, naming the applications of the list
    // that go with it. Optional: without it a batch names no packages that go with its
    // applications and waits for none.
    std::function<AppRemovalPlan(const InstalledAppRecord&, const Apps&, std::stop_token)> planPackageRemoval;
    // Who holds dpkg's locks now, when another package manager does (DpkgLock::holder); quick,
    // called on a worker thread once a second while an application of a Debian package is inspected.
    // Optional: without it the detail says nothing of such a wait.
    std::function<std::optional<DpkgLock::Holder>()> packageManagerHolder;
    // The removals of applications and orphaned leftovers take the watch of their run (UninstallWatch);
    // an application's, the removal plan its confirmation showed, when it has one (AppRemovalPlan).
    using Plan = std::optional<AppRemovalPlan>;
    std::function<Outcomes(const InstalledAppRecord&, const Leftovers&, bool permanently, const RunningAppsSnapshot&,
                           const UninstallWatch&, const Plan&)>
        uninstall;
    std::function<Outcomes(const InstalledAppRecord&, const Leftovers&, bool permanently, const RunningAppsSnapshot&,
                           const QStringList& receiptIDs, const UninstallWatch&, const Plan&)>
        uninstallWithReceipts;
    std::function<OrphanedLeftoverSearch(const Apps&, const RunningAppsSnapshot&, std::stop_token)> scanOrphanedLeftovers;
    std::function<Outcomes(const Leftovers&, bool permanently, const RunningAppsSnapshot&, const UninstallWatch&)>
        removeOrphanedLeftovers;
    std::function<CLIToolScanResult(std::stop_token)> loadCLITools;
    std::function<Leftovers(const CLIToolRecord&, const std::vector<CLIToolRecord>&, bool listingComplete,
                            std::stop_token)>
        findCLIToolLeftovers;
    std::function<Outcomes(const CLIToolRecord&, const Leftovers&, bool permanently, std::stop_token)> uninstallCLITool;
    std::function<std::optional<VolumeSpaceSnapshot>()> volumeSnapshot; // none when the volume cannot be read
    // The same once the file system has written out what it holds (readCommittedVolumeCapacity), so
    // that what a removal freed is counted free: blocking, called on a worker thread at the end of a
    // removal run. Optional: without it the end reads volumeSnapshot.
    std::function<std::optional<VolumeSpaceSnapshot>()> volumeSnapshotAfterCommit;
    // True when nothing is left at the path (neither it nor a folder on its way exists); quick, called
    // on the GUI thread at the end of a removal run for the few candidates its outcomes may concern
    // and for the orphaned and leftover items listed, and when the uninstaller is shown again.
    // Without it no item is taken for gone but by its own succeeded outcome.
    std::function<bool(const FileURL&)> isGone;
    // The item at the path as it is now, measured as the scans measure; none when it cannot be
    // examined. Blocking: called on a worker thread after a removal run, for the listed items that
    // share a path with what the run removed (they hold it or lie inside it). Without it their
    // figures stay as the scan found them.
    std::function<std::optional<ItemSize>(const FileURL&)> measureItem;
    // The kept copy behind an offered duplicate (by its id) of the last scan; none for another id.
    // Quick, called on the GUI thread by the confirmation. Without it no copy is known to be kept for
    // its original's sake.
    std::function<std::optional<FileURL>(const QUuid& copy)> originalOfDuplicate;
    std::function<FullDiskAccessStatus()> fullDiskAccess;
    std::function<HardwareHealthSnapshot(bool forceRefresh)> hardwareHealth;
    std::function<DetectedDeveloperEnvironment(const std::vector<FileURL>& scanRoots)> detectDeveloperEnvironment;
    std::function<void(std::int64_t days)> setAISessionRetentionDays;
    std::function<void()> clearCaches;

    // The injection points of the live record that exist in this build.
    struct LiveOptions {
        FileURL home;
        std::int64_t aiSessionRetentionDays = 7;
        // The preference "nimbra.dockerTrimImage" (see Engines::LiveOptions); empty: the built-in image.
        QString dockerTrimImage;
        // Replaces the detection service when set.
        std::function<DetectedDeveloperEnvironment(const std::vector<FileURL>&)> detectDeveloperEnvironment;
        // Lists the installed applications in place of the live inventory of this machine when set
        // (a benchmark's generated desktop); the searches and removals stay on this machine.
        std::shared_ptr<InstalledAppScanner> installedAppScanner;
    };

    // The engines, the retention box and the record, built once; starts nothing and runs no tool.
    [[nodiscard]] static CleanerServices live(LiveOptions options);
    // The live options: the user's home folder and a retention of 7 days.
    [[nodiscard]] static LiveOptions liveOptions();

    // Stops the program (qFatal, naming the service) when a required engine service is empty.
    void requireEngineServices() const;
};
