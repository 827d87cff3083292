#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Scanners/Support/EntryScan.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace CleanerSupport {
class PhaseProgress;
}

// The engine of the temporary-files category: large plain files and folders that the user left at
// the top of the system temporary folder. Only entries of the owner, of at least the minimum size,
// whose names are not protected, that hold no socket, pipe, lock or process-id file (looked for
// four levels deep) and contain no running program are offered; the decisive tests are repeated
// immediately before each removal.
//
// Public operations run one at a time (a private mutex) and block: call them from worker threads.
// Progress handlers are called from measuring threads. The scan never throws and never deletes;
// the clean never throws and gives one outcome per item it reached.
class TemporaryFilesCleaner {
public:
    static constexpr std::int64_t defaultMinimumBytes = 1'000'000;
    // The phase of every scan, whatever the root: the folder the running program scans.
    static constexpr const char* scanPhase = "Scanning /tmp";

    // The paths running processes hold open or work in (OpenFileTable::heldPaths). Called once per
    // scan and per cleaned item.
    using HeldPathsProbe = std::function<std::vector<FileURL>()>;

    // The system temporary folder, "/tmp".
    [[nodiscard]] static FileURL defaultRoot();

    // root: the folder to scan; none offers nothing and refuses every item. systemRoot: the
    // folder standing for "/" in the safety policy's rules (the root must be its "tmp").
    // mergesLiveProcesses: every scan and clean adds the executables of all running processes
    // (read through `processes`) to those of the snapshot it is given. An empty `heldPaths` reads
    // /proc.
    TemporaryFilesCleaner(FileURL homeDirectory, std::optional<FileURL> root, FileURL systemRoot, std::uint32_t ownerUID,
                          std::int64_t minimumBytes, TrashFunction trash, bool mergesLiveProcesses = true,
                          RunningProcessInspector::Enumerator processes = RunningProcessInspector::live(),
                          HeldPathsProbe heldPaths = {});

    // A root that is missing, a link or no folder gives an empty summary without a warning.
    // Stopped during the listing: no candidates and no warnings; later: the candidates made so far.
    [[nodiscard]] CleanupCategorySummary scan(const RunningAppsSnapshot& activeProcesses,
                                              const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                        const RunningAppsProvider& processProvider,
                                                        std::stop_token stop = {}, const RemovalWatch& watch = {});

    // True when the item must be neither offered nor removed: it cannot be examined (a missing
    // item answers false), belongs to another user, is neither a regular file nor a folder, or is
    // a folder holding - down to maxDepth folders below it - an entry of another user, a socket, a
    // named pipe, a file ending in ".lock" or ".pid", or a folder that cannot be listed. Links are
    // never followed.
    [[nodiscard]] static bool containsDirectSocket(const FileURL& item, std::uint32_t ownerUID, int depth = 0,
                                                   int maxDepth = 3);

private:
    using CancelCheck = std::function<bool()>;

    [[nodiscard]] static EntryScan scanSync(const FileURL& root, std::uint32_t ownerUID, std::int64_t minimumBytes,
                                            const QSet<QString>& runningExecutablePaths,
                                            const std::vector<FileURL>& heldPaths, const CancelCheck& isCancelled,
                                            const CleanerSupport::PhaseProgress& progress);
    [[nodiscard]] CleanupCategorySummary emptySummary() const;
    [[nodiscard]] CleanupCandidate makeCandidate(const CacheEntry& entry) const;
    [[nodiscard]] CleanupItemOutcome cleanOne(const CleanupCandidate& item, bool permanentlyDelete,
                                              const RunningAppsSnapshot& fresh, const RemovalWatch& watch) const;

    FileURL home_;
    std::optional<FileURL> root_;
    FileURL systemRoot_;
    std::uint32_t ownerUID_;
    std::int64_t minimumBytes_;
    TrashFunction trash_;
    bool mergesLiveProcesses_;
    RunningProcessInspector::Enumerator processes_;
    HeldPathsProbe heldPaths_;
    std::mutex mutex_;
};
