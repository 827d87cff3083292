#pragma once

#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidenceSource.h"
#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Infrastructure/Removal/TrashFolders.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Cleanup/DeletionOperationContext.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <future>
#include <mutex>
#include <stop_token>
#include <vector>

class CleanupRunShare;

// The engine of two categories: the top-level entries of the caches folder ($XDG_CACHE_HOME,
// ~/.cache) and the items of the user's freedesktop Trash folders (TrashFolders: the home Trash,
// $XDG_DATA_HOME/Trash/files, and those of the mounted volumes). Scans find,
// measure and validate; cleans validate each item again immediately before removing it. Caches of
// the user's own running programs (another user's browser keeps no one else's cache busy), each
// named in a warning of the scan, the system's own caches, a fixed list of tool caches and the entries that
// a more specific category takes (package-manager caches, AI model stores, agent data) are never
// offered or removed here: one path belongs to one category. Each cache is judged by what it holds,
// to its last file, in the walk that measures it (UserDataJudge): one that also holds what its
// program cannot make again is offered with caution, unselected, with a note saying what it holds,
// and a cache offered as one is judged again before it is removed. The caches folder may be a link
// (PlatformLocations): its entries are then those of the folder it leads to, and a link the safety
// policy refuses is one warning. A Trash item is named as its .trashinfo records it: its original
// name, its original folder as subtitle and the date it was trashed as its date; its url stays its
// place in the Trash, and an item of a volume's Trash says which volume in its note.
//
// Public operations run one at a time (a private mutex) and block: call them from worker threads.
// Progress handlers are called from measuring threads. Scans never throw and never delete;
// cleans never throw and give one outcome per item they reached.
class AppCacheCleaner {
public:
    struct ScanResult {
        CleanupCategorySummary appCaches;
        CleanupCategorySummary trash;
    };

    // mergesLiveProcesses: every scan and clean adds the executables of all running processes
    // (read through `processes`) to those of the snapshot it is given. `evidence` is asked once at
    // the start of each scan, and once per clean, for what the judge hears besides what it reads;
    // none hears nothing (PreselectionEvidenceSources::live() hears this machine). `trashFolders`
    // is asked at each Trash scan and each emptying for the Trash folders (TrashFolders::find);
    // none: the home Trash alone.
    using TrashFolderFinder = std::function<std::vector<TrashFolder>()>;
    AppCacheCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses = true,
                    RunningProcessInspector::Enumerator processes = RunningProcessInspector::live(),
                    PreselectionEvidenceSource evidence = {}, TrashFolderFinder trashFolders = {});

    // The caches, then the Trash. Stopping leaves both without candidates, keeping warnings met.
    [[nodiscard]] ScanResult scan(const RunningAppsSnapshot& activeProcesses, const ScanProgressHandler& onProgress = {},
                                  std::stop_token stop = {});
    [[nodiscard]] CleanupCategorySummary scanTrash(const ScanProgressHandler& onProgress = {},
                                                   std::stop_token stop = {});

    // To the Trash function, or permanently; the provider is asked for running applications
    // before each item. A cache offered as safe is judged again unless it is the entry the scan
    // judged, unchanged since (CleanerSupport::isUnchangedSinceScan). With a run, the judge hears
    // the evidence gathered once for the whole run.
    [[nodiscard]] std::vector<CleanupItemOutcome> cleanCaches(const std::vector<CleanupCandidate>& items,
                                                              bool permanentlyDelete,
                                                              const RunningAppsProvider& processProvider,
                                                              std::stop_token stop = {}, const RemovalWatch& watch = {},
                                                              CleanupRunShare* run = nullptr);
    // Always permanent; an item's .trashinfo description goes with it. Only what lies in a Trash
    // folder found afresh is removed. The running programs are those of the process table, or of
    // the provider's snapshot with the table merged when a provider is given.
    [[nodiscard]] std::vector<CleanupItemOutcome> emptyTrash(const std::vector<CleanupCandidate>& items,
                                                             std::stop_token stop = {}, const RemovalWatch& watch = {},
                                                             const RunningAppsProvider& processProvider = {});

    // The line an item of a volume's Trash has in its note before the Trash's own, followed by the
    // volume's mount point.
    static constexpr const char* volumeTrashOpening = "In the Trash of the volume at ";

    // Lower-case cache-folder names never offered (besides names beginning with "com.apple.").
    [[nodiscard]] static const QSet<QString>& excludedNames();
    [[nodiscard]] static bool isExcludedName(const QString& name);
    // Whether the cache folder belongs to a running application: by bundle identifier (equal, or
    // followed by "."), by application name, by a vendor's folder name (the vendor's programs of
    // PlatformLocations::programsUsingFolder running, as applications or executables), or by an
    // executable of the snapshot at or inside the folder. Names are compared by their name key.
    // The cleaner asks it of the user's own programs (RunningAppsSnapshot::usersOwn).
    [[nodiscard]] static bool isLive(const QString& cacheName, const FileURL& folder, const RunningAppsSnapshot& snapshot);
    // The folded names of caches-folder entries that hold a location of a more specific category:
    // an active package-manager row, the Homebrew cache, an AI model store or agent data.
    [[nodiscard]] static QSet<QString> namesTakenElsewhere(const PlatformLocations& places);
    [[nodiscard]] static bool isTakenElsewhere(const QString& name, const QSet<QString>& taken);
    // The text without characters of the Unicode category "format" (zero-width joiners, direction
    // marks, soft hyphens ...).
    [[nodiscard]] static QString sanitize(const QString& text);
    // sanitize, then lower-cased: how names, identifiers and application names are compared.
    [[nodiscard]] static QString nameKey(const QString& text);

private:
    struct TopLevel {
        QString name;
        FileURL url;
    };

    [[nodiscard]] FileURL cachesFolder() const;
    // The phase texts name the real folders, from "~" when they lie in the home folder.
    [[nodiscard]] QString cachesPhase() const;
    [[nodiscard]] QString trashPhase() const;
    // `gathered`: the evidence, gathered meanwhile.
    [[nodiscard]] CleanupCategorySummary scanCaches(const RunningAppsSnapshot& snapshot,
                                                    std::future<PreselectionEvidence>& gathered,
                                                    const ScanProgressHandler& onProgress, std::stop_token stop) const;
    [[nodiscard]] CleanupCategorySummary scanTrashEntries(double lower, double upper, std::int64_t baseBytes,
                                                          const ScanProgressHandler& onProgress,
                                                          std::stop_token stop) const;
    // The cache `url` belongs to: the entry of the caches folder `folder` it lies in.
    [[nodiscard]] static TopLevel topLevelCache(const FileURL& url, const FileURL& folder);
    [[nodiscard]] std::vector<TrashFolder> trashFolders() const;
    [[nodiscard]] CleanupCategorySummary scanTrashFolder(const TrashFolder& trash, double lower, double upper,
                                                         std::int64_t baseBytes, const ScanProgressHandler& onProgress,
                                                         std::stop_token stop) const;
    [[nodiscard]] CleanupItemOutcome emptyOne(const CleanupCandidate& item, const std::vector<TrashFolder>& folders,
                                              const DeletionOperationContext& context, const QSet<QString>& executables,
                                              const RemovalWatch& watch) const;

    FileURL home_;
    TrashFunction trash_;
    bool mergesLiveProcesses_;
    RunningProcessInspector::Enumerator processes_;
    PreselectionEvidenceSource evidence_;
    TrashFolderFinder trashFolders_;
    std::mutex mutex_;
};
