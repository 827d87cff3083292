#pragma once

#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidenceSource.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Scanners/Logs/LogTreeReading.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The engine of the application-log category. Applications here keep their logs inside their own
// folders: a log folder ("log", "logs") or log files (*.log, *.log.N, *.log.gz, *.log.old) one
// level inside an application's folder of the state, configuration and data folders
// (PlatformLocations::logBaseFolders), and the previous session's ~/.xsession-errors.old. Each log
// is judged and labelled by the application folder it belongs to; the application folder itself,
// its settings and its state are never candidates. Only diagnostic logs are offered:
//  - the folders the whole desktop shares (PlatformLocations::sharedDesktopEntryNames: file
//    metadata, indexes, mail and calendar stores ...) are never looked into;
//  - the logs of programs whose logs are the user's conversations or mail are never offered
//    (AppLogWriters: a well-known such program's folder, or one that answers to an installed owner
//    or a launcher that says it is one);
//  - a log file is offered only when its beginning reads as text (TextFileSample), and a log folder
//    only when every regular file in it, at any depth, does: a store's journal named like a log is
//    binary; a gzip log by every member it holds. Links inside are never followed and special files
//    never opened. A folder with more than maximumCheckedEntries entries (or nested deeper than 16
//    levels), or a gzip log that inflates to more than TextFileSample::gzipReadLimit, is not read to
//    its end.
// A log is safe and preselected only where its writer is vouched for: a program this system names
// and a packaged launcher the menu shows says what it is (AppLogWriters::Writer::known), or a
// well-known diagnostic log, read to its end, and only where the one judge of what an offered item
// holds (UserDataJudge) finds nothing of the user's in it (conversations, typed commands, documents)
// and no gzip member beyond the first, which the judge does not inflate, reads as a conversation
// (ConversationLines). Any other log is offered with caution, unselected, with a note that says
// why: the judge's, where it found something.
// Logs of the system's own components, of the simulator, of Homebrew and of the user's own running
// programs (each log left out for that named in a warning of the scan) are never offered or removed
// either, nor is a log that a running program holds open. Every test
// that refuses a log is repeated immediately before each removal; a log the user ticked with
// caution stays removable.
//
// Public operations run one at a time (a private mutex) and block: call them from worker threads.
// Progress handlers are called from measuring threads. The scan never throws and never deletes;
// the clean never throws and gives one outcome per item it reached.
class AppLogWriters;
class CleanupRunShare;
class SafetyPolicyGuard;
class InstalledOwnerTable;

class AppLogCleaner {
public:
    // The files running processes hold open (OpenFileTable). Called once per scan and per item.
    using OpenFilesProbe = std::function<std::vector<FileURL>()>;
    // The installed owners as currently known; asked once per scan (on a thread of its own, while
    // the scan walks) and once per cleaned item, so it should keep what it read. None, or an empty
    // provider, knows no owner: only the table of well-known programs then tells a conversation's log.
    using OwnerTableProvider = std::function<std::shared_ptr<const InstalledOwnerTable>()>;
    // The launchers as currently read (DesktopLaunchers::read); asked with the owners. None, or an
    // empty provider, knows no launcher.
    using LaunchersProvider = std::function<std::vector<DesktopLaunchers::Launcher>()>;

    // What a log holds, as far as reading its files tells (LogTreeReading::Contents).
    using LogContents = LogTreeReading::Contents;
    // The entries of a log folder (files and folders, at every depth) read before the folder is
    // taken for one that cannot be checked cheaply. Reading one file's beginning costs about 10 µs
    // with a warm cache, some 4 times what measuring it does (LogFolderReadingBenchmark): 2,000
    // keep the largest folder read to its end near 20 ms.
    static constexpr int maximumCheckedEntries = 2000;

    // mergesLiveProcesses: every scan and clean adds the executables of all running processes
    // (read through `processes`) to those of the snapshot it is given. An empty probe reads /proc.
    // `evidence` is asked once per scan for what the judge hears besides what it reads; none hears
    // nothing.
    AppLogCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses = true,
                  RunningProcessInspector::Enumerator processes = RunningProcessInspector::live(),
                  OpenFilesProbe openFiles = {}, OwnerTableProvider owners = {}, LaunchersProvider launchers = {},
                  PreselectionEvidenceSource evidence = {});
    // The launchers of the menu of this process's environment below the system root.
    [[nodiscard]] static LaunchersProvider liveLaunchers(const FileURL& home, const FileURL& systemRoot);

    // Stopped before the end: no candidates and no warnings.
    [[nodiscard]] CleanupCategorySummary scan(const RunningAppsSnapshot& activeProcesses,
                                              const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});
    // A log offered as safe is judged again unless it is the entry the scan judged, unchanged since
    // (CleanerSupport::isUnchangedSinceScan). With a run, the judge hears the evidence gathered
    // once for the whole run.
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                        const RunningAppsProvider& processProvider,
                                                        std::stop_token stop = {}, const RemovalWatch& watch = {},
                                                        CleanupRunShare* run = nullptr);

    // An application folder whose logs are never offered: a name key beginning with "com.apple.",
    // or exactly "coresimulator", "diagnosticreports" or "homebrew".
    [[nodiscard]] static bool isExcludedTopLevelName(const QString& name);
    // Whether the entry belongs to a running application: the cache liveness test, or an
    // application's name key followed by "-", ".", "_" or a space beginning the entry's name key.
    // The cleaner asks it of the user's own programs (RunningAppsSnapshot::usersOwn).
    [[nodiscard]] static bool isLiveLog(const QString& name, const FileURL& url, const RunningAppsSnapshot& snapshot);
    // An application folder whose logs are records the user keeps or a shared store's journals,
    // whatever is installed: a shared desktop folder, a well-known conversation or mail program's.
    [[nodiscard]] static bool isRecordKeeper(const QString& name);
    // Whether a log found as a file reads as text, or every regular file of a log folder at any
    // depth does. notText when it cannot be read.
    [[nodiscard]] static LogContents contentsOf(const FileURL& url, bool isFolder);
    // The notes a candidate may carry, for the translation tables.
    [[nodiscard]] static QStringList notes();

private:
    // One log found by the walk, with the application folder it belongs to.
    struct FoundLog {
        FileURL url;
        QString owner; // the application folder's name; empty for a log of the session itself
        QDateTime modifiedAt; // as the walk found it
        bool isFolder = false;
        // The folder that holds the log, its links resolved (as the walk resolved its base folder
        // once); empty where the walk did not resolve it.
        std::string folderWithoutLinks;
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
    // resolvedApplication: the application folder's path with every link resolved; baseFd: the
    // open folder that holds it.
    void collectApplicationLogs(int baseFd, const FileURL& application, const std::string& resolvedApplication,
                                const std::vector<FileURL>& openFiles, std::vector<FoundLog>& found,
                                QStringList& warnings) const;
    // vouched: its writer is known, or it is a well-known diagnostic log; it is still caution when
    // its contents read as a conversation.
    // judged: the note of what the judge (UserDataJudge) found the log holds.
    [[nodiscard]] static std::optional<CleanupCandidate> candidate(const FoundLog& log, std::int64_t bytes,
                                                                   bool vouched, LogContents contents,
                                                                   const std::optional<QString>& judged,
                                                                   const SafetyPolicyGuard& guard,
                                                                   ValidatedPathWalker::FolderChain& folders,
                                                                   QStringList& warnings);
    // The measurement of each found log, in order, what it holds and its identity as read while
    // measuring; a log that does not read as text (or was not measured before a stop) is notText,
    // with an empty measurement. A log whose readingLines is true is also read for a conversation.
    struct MeasuredLogs {
        std::vector<ApfsSizeCalculator::Measurement> each;
        std::vector<LogContents> contents;
        std::vector<std::optional<ItemIdentity>> identities;
        std::vector<std::optional<QString>> judged; // the judge's note of each log read as text
    };
    [[nodiscard]] static MeasuredLogs measureTextLogs(const std::vector<FoundLog>& found,
                                                      const std::vector<bool>& readingLines,
                                                      const PreselectionEvidence& evidence,
                                                      const ScanProgressHandler& onProgress, std::stop_token stop);
    [[nodiscard]] OwnerEntry ownerEntry(const FileURL& url, const PlatformLocations& places) const;
    // `writers` is filled on first use and kept for the rest of one clean.
    [[nodiscard]] bool isProtected(const FileURL& url, const PlatformLocations& places, const RunningAppsSnapshot& fresh,
                                   std::optional<AppLogWriters>& writers) const;

    FileURL home_;
    TrashFunction trash_;
    bool mergesLiveProcesses_;
    RunningProcessInspector::Enumerator processes_;
    OpenFilesProbe openFiles_;
    OwnerTableProvider owners_;
    LaunchersProvider launchers_;
    PreselectionEvidenceSource evidence_;
    std::mutex mutex_;
};
