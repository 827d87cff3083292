#pragma once

#include "NimbraCore/Infrastructure/RunningProcessInspector.h"
#include "NimbraCore/Models/CleanupCandidate.h"
#include "NimbraCore/Models/CleanupCategorySummary.h"
#include "NimbraCore/Models/CleanupItemOutcome.h"
#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Models/RunningAppsSnapshot.h"
#include "NimbraCore/Models/ScanFunctionTypes.h"
#include "NimbraCore/Scanners/CacheEntry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// The engine of the application-log category: the top-level entries of ~/Library/Logs and of its
// DiagnosticReports folder. Logs of the system's own components, of the simulator, of Homebrew and
// of running applications are never offered or removed; the running-application test is repeated
// with a fresh snapshot immediately before each removal.
//
// Public operations run one at a time (a private mutex) and block: call them from worker threads.
// Progress handlers are called from measuring threads. The scan never throws and never deletes;
// the clean never throws and gives one outcome per item it reached.
class AppLogCleaner {
public:
    // mergesLiveProcesses: every scan and clean adds the executables of all running processes
    // (read through `processes`) to those of the snapshot it is given.
    AppLogCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses = true,
                  RunningProcessInspector::Enumerator processes = RunningProcessInspector::live());

    // Stopped after the logs folder: no candidates and no warnings; after the reports folder: the
    // logs folder's findings only.
    [[nodiscard]] CleanupCategorySummary scan(const RunningAppsSnapshot& activeProcesses,
                                              const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                        const RunningAppsProvider& processProvider,
                                                        std::stop_token stop = {});

    // A top-level name of ~/Library/Logs that is never offered: a name key beginning with
    // "com.apple.", or exactly "coresimulator", "diagnosticreports" or "homebrew".
    [[nodiscard]] static bool isExcludedTopLevelName(const QString& name);
    // Whether the entry belongs to a running application: the cache liveness test, or an
    // application's name key followed by "-", ".", "_" or a space beginning the entry's name key.
    [[nodiscard]] static bool isLiveLog(const QString& name, const FileURL& url, const RunningAppsSnapshot& snapshot);

private:
    struct FolderScan {
        FileURL folder;
        QString phase;
        double baseProgress = 0;
        double progressSpan = 0;
        std::int64_t baseBytes = 0;
        QString displayPrefix;
        std::function<bool(const QString&)> isExcludedName;
    };
    struct FolderResult {
        std::vector<CleanupCandidate> candidates;
        QStringList warnings;
    };
    // The top-level entry a path belongs to, by which a clean item is judged.
    struct OwnerEntry {
        QString name;
        FileURL url;
        bool inDiagnosticReports = false;
    };

    [[nodiscard]] FileURL logsFolder() const;
    // Absent when stop was requested by the time the listing returned.
    [[nodiscard]] std::optional<FolderResult> scanDirectory(const FolderScan& spec, const RunningAppsSnapshot& snapshot,
                                                            const ScanProgressHandler& onProgress,
                                                            std::stop_token stop) const;
    [[nodiscard]] std::optional<CleanupCandidate> candidate(const CacheEntry& entry, const QString& displayPrefix,
                                                            QStringList& warnings) const;
    [[nodiscard]] OwnerEntry ownerEntry(const FileURL& url) const;
    [[nodiscard]] bool isProtected(const FileURL& url, const RunningAppsSnapshot& fresh) const;

    FileURL home_;
    TrashFunction trash_;
    bool mergesLiveProcesses_;
    RunningProcessInspector::Enumerator processes_;
    std::mutex mutex_;
};
