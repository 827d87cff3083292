#pragma once

#include "NimbraCore/Infrastructure/RemovalWatch.h"
#include "NimbraCore/Infrastructure/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/ValidatedPathWalker.h"
#include "NimbraCore/Models/CleanupCandidate.h"
#include "NimbraCore/Models/CleanupCategorySummary.h"
#include "NimbraCore/Models/CleanupItemOutcome.h"
#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Models/RunningAppsSnapshot.h"
#include "NimbraCore/Models/ScanFunctionTypes.h"
#include "NimbraCore/Platform/PlatformLocations.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// The engine of the application-log category. Applications here keep their logs inside their own
// folders: a log folder ("log", "logs") or log files (*.log, *.log.N, *.log.gz, *.log.old) one
// level inside an application's folder of the state, configuration and data folders
// (PlatformLocations::logBaseFolders), and the previous session's ~/.xsession-errors.old. Each log
// is judged and labelled by the application folder it belongs to; the application folder itself,
// its settings and its state are never candidates. Logs of the system's own components, of the
// simulator, of Homebrew and of running applications are never offered or removed, nor is a log
// that a running program holds open; both tests are repeated immediately before each removal.
//
// Public operations run one at a time (a private mutex) and block: call them from worker threads.
// Progress handlers are called from measuring threads. The scan never throws and never deletes;
// the clean never throws and gives one outcome per item it reached.
class SafetyPolicyGuard;

class AppLogCleaner {
public:
    // The files running processes hold open (OpenFileTable). Called once per scan and per item.
    using OpenFilesProbe = std::function<std::vector<FileURL>()>;

    // mergesLiveProcesses: every scan and clean adds the executables of all running processes
    // (read through `processes`) to those of the snapshot it is given. An empty probe reads /proc.
    AppLogCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses = true,
                  RunningProcessInspector::Enumerator processes = RunningProcessInspector::live(),
                  OpenFilesProbe openFiles = {});

    // Stopped before the end: no candidates and no warnings.
    [[nodiscard]] CleanupCategorySummary scan(const RunningAppsSnapshot& activeProcesses,
                                              const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                        const RunningAppsProvider& processProvider,
                                                        std::stop_token stop = {}, const RemovalWatch& watch = {});

    // An application folder whose logs are never offered: a name key beginning with "com.apple.",
    // or exactly "coresimulator", "diagnosticreports" or "homebrew".
    [[nodiscard]] static bool isExcludedTopLevelName(const QString& name);
    // Whether the entry belongs to a running application: the cache liveness test, or an
    // application's name key followed by "-", ".", "_" or a space beginning the entry's name key.
    [[nodiscard]] static bool isLiveLog(const QString& name, const FileURL& url, const RunningAppsSnapshot& snapshot);

private:
    // One log found by the walk, with the application folder it belongs to.
    struct FoundLog {
        FileURL url;
        QString owner; // the application folder's name; empty for a log of the session itself
        QDateTime modifiedAt; // as the walk found it
    };
    // The application folder a path belongs to, by which a clean item is judged.
    struct OwnerEntry {
        QString name;
        FileURL url;
    };

    // The logs of every application folder of the log bases, then the session log, in walk order.
    [[nodiscard]] std::vector<FoundLog> findLogs(const PlatformLocations& places, const RunningAppsSnapshot& snapshot,
                                                 const std::vector<FileURL>& openFiles, QStringList& warnings,
                                                 std::stop_token stop) const;
    // resolvedApplication: the application folder's path with every link resolved.
    void collectApplicationLogs(const FileURL& application, const std::string& resolvedApplication,
                                const std::vector<FileURL>& openFiles, std::vector<FoundLog>& found,
                                QStringList& warnings) const;
    [[nodiscard]] static std::optional<CleanupCandidate> candidate(const FoundLog& log, std::int64_t bytes,
                                                                   const SafetyPolicyGuard& guard,
                                                                   ValidatedPathWalker::FolderChain& folders,
                                                                   QStringList& warnings);
    [[nodiscard]] OwnerEntry ownerEntry(const FileURL& url, const PlatformLocations& places) const;
    [[nodiscard]] bool isProtected(const FileURL& url, const RunningAppsSnapshot& fresh) const;

    FileURL home_;
    TrashFunction trash_;
    bool mergesLiveProcesses_;
    RunningProcessInspector::Enumerator processes_;
    OpenFilesProbe openFiles_;
    std::mutex mutex_;
};
