#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Scanners/AI/AIAgentDataSpecs.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// The engine of the "AI Agents & Workspaces" category: Orca worktrees and evidence, the logs,
// caches and session history of Antigravity, Codex and Claude Code, and superseded Codex releases.
// Session history is offered as prune candidates that keep the recent sessions.
//
// Public operations run one at a time (a private mutex), block, and are meant for worker threads.
// Scans never delete and never throw: problems become warnings. Cleans never throw and give one
// outcome per item reached; every removal re-checks the owning agent, the release, the worktree's
// git state and the path's safety against a fresh running-applications snapshot.
class AIAgentDataCleaner {
public:
    using WorktreeGitState = AIAgentDataSpecs::WorktreeGitState;
    using Clock = std::function<QDateTime()>;
    // The session-retention setting in days; read at every scan and every prune.
    using RetentionReader = std::function<int()>;
    // The git state of one worktree. Called from several threads at once during a scan (one call
    // per worktree) and from the clean's thread; answers unknown once stop is requested.
    using WorktreeStatusChecker = std::function<WorktreeGitState(const FileURL& worktree, std::stop_token stop)>;

    // A file or folder offered for plain removal.
    struct CandidateSpec {
        FileURL url;
        QString displayName;
        QString note;
    };

    // A folder whose entries older than the cutoff are offered for pruning, the newer kept.
    struct AgedBucketSpec {
        FileURL rootURL;
        std::vector<FileURL> agedURLs;
        QString displayName;
        QString subtitle;
        QString note;
        int days = 0;
        QDateTime cutoff;
    };

    // An Orca worktree kept because it holds work or could not be verified.
    struct OrcaWorktreeTarget {
        QString repo;
        QString name;
        FileURL url;
    };

    // What an aged-entry rule found in one history folder.
    struct AgedPartition {
        std::vector<FileURL> agedEntries; // in the order found
        int keptCount = 0;                // entries with a date that stay
        int agedProjectCount = 0;         // project folders with an aged entry (Claude Code only)
    };

    struct OrcaFindings {
        std::vector<CandidateSpec> specs;
        std::vector<OrcaWorktreeTarget> dirtyWorktrees;
    };

    struct AgentFindings {
        std::vector<CandidateSpec> specs;
        std::vector<AgedBucketSpec> aged;
    };

    // How the git check runs git: the runner and the git executable (none: no git).
    struct GitTools {
        ProcessRunFunction run;
        std::function<std::optional<FileURL>()> gitExecutable;

        [[nodiscard]] static GitTools live();
    };

    // `processes` is read when mergesLiveProcesses is true.
    AIAgentDataCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses, Clock now,
                       RetentionReader retentionDays, WorktreeStatusChecker worktreeStatusChecker,
                       RunningProcessInspector::Enumerator processes = RunningProcessInspector::live());

    // The one summary of kind aiAgentData titled "AI Agents & Workspaces", largest first. The stop
    // token only shortens the git checks and the worktree build-output scan. Progress is reported
    // on the calling thread.
    [[nodiscard]] CleanupCategorySummary scan(const RunningAppsSnapshot& activeProcesses,
                                              const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});

    // One outcome per item in order; none for the items not reached before stop was requested. The
    // provider is asked for a fresh snapshot before each item (twice for a worktree).
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items,
                                                        bool permanentlyDelete,
                                                        const RunningAppsProvider& processProvider,
                                                        std::stop_token stop = {}, const RemovalWatch& watch = {});

    // The collectors: they look, never measure, validate or remove.
    [[nodiscard]] OrcaFindings collectOrcaSpecs(QStringList& warnings, std::stop_token stop = {}) const;
    [[nodiscard]] AgentFindings collectAntigravitySpecs(const RunningAppsSnapshot& snapshot, int days,
                                                        const QDateTime& cutoff) const;
    [[nodiscard]] AgentFindings collectCodexSpecs(const RunningAppsSnapshot& snapshot, int days,
                                                  const QDateTime& cutoff, QStringList& warnings) const;
    [[nodiscard]] AgentFindings collectClaudeSpecs(const RunningAppsSnapshot& snapshot, int days,
                                                   const QDateTime& cutoff) const;
    // The names of a folder not beginning with ".", in code-point order; an unreadable folder
    // adds "Cannot read <path>: <reason>" and gives none.
    [[nodiscard]] static std::vector<std::string> sortedVisibleChildren(const FileURL& folder, QStringList& warnings);

    // The aged-entry rules. They only read the file system (lstat and listings; links never
    // followed); a folder that cannot be listed counts as empty. Any thread.
    [[nodiscard]] static std::optional<QDateTime> newestModifiedDate(const FileURL& url, int depth, int maxDepth);
    [[nodiscard]] static std::vector<FileURL> visibleDirectories(const FileURL& folder);
    [[nodiscard]] static AgedPartition agedDirectChildren(const FileURL& folder, const QDateTime& cutoff);
    [[nodiscard]] static AgedPartition agedCodexSessionDays(const FileURL& sessions, const QDateTime& cutoff);
    [[nodiscard]] static AgedPartition agedClaudeProjectEntries(const FileURL& projects, const QDateTime& cutoff);
    // The entries of one of the three history layouts under home that are older than the cutoff;
    // none for any other folder.
    [[nodiscard]] std::vector<FileURL> collectAgedTargets(const FileURL& folder, const QDateTime& cutoff) const;

    // The worktree folder ~/orca/workspaces/<repository>/<worktree> the URL lies at least one level
    // inside, spelled as in the URL; none otherwise (also for the worktree folder itself).
    [[nodiscard]] std::optional<FileURL> enclosingOrcaWorktree(const FileURL& url) const;
    // Whether the target is a folder, strictly inside the worktree, that the project rules report
    // as build output of its parent, grandparent or great-grandparent (or a __pycache__ below a
    // Python project), with no hidden, bundle or pruned folder between. Reads the file system.
    [[nodiscard]] static bool isKnownProjectArtifact(const FileURL& target, const FileURL& worktree);

    // The git check of a worktree: clean only when nothing would be lost. Any thread, several at
    // once; each call runs git at most six times, 5 s each. A worktree with submodules is unknown.
    [[nodiscard]] static WorktreeGitState liveWorktreeStatus(const FileURL& worktree, std::stop_token stop = {});
    [[nodiscard]] static WorktreeGitState worktreeStatus(const FileURL& worktree, const GitTools& tools,
                                                         std::stop_token stop = {});
    // The first executable git of the fixed locations, or none.
    [[nodiscard]] static std::optional<FileURL> resolveGitExecutable();
    // ".env", "local.properties", ".env.<anything>" except the examples, and the key-store
    // extensions, in any letter case.
    [[nodiscard]] static bool isProtectedFileName(const QString& name);
    // Whether a file under the folder (six levels down, dependency and build folders skipped) has
    // a protected name; true also when something cannot be read.
    [[nodiscard]] static bool hasProtectedLocalFiles(const FileURL& folder, int depth);

private:
    static constexpr qint64 secondsPerDay = 86400;

    [[nodiscard]] RunningAppsSnapshot merged(const RunningAppsSnapshot& snapshot) const;
    void progress(const ScanProgressHandler& onProgress, const char* phase, double fraction,
                  const std::vector<CleanupCandidate>& found) const;
    [[nodiscard]] std::vector<CleanupCandidate> measureAndValidate(const std::vector<CandidateSpec>& specs,
                                                                   const QSet<QString>& running,
                                                                   QStringList& warnings) const;
    [[nodiscard]] std::vector<CleanupCandidate> measureAndValidateAged(const std::vector<AgedBucketSpec>& buckets,
                                                                       const QSet<QString>& running,
                                                                       QStringList& warnings) const;
    [[nodiscard]] std::vector<CleanupCandidate> scanDirtyOrcaArtifacts(const std::vector<OrcaWorktreeTarget>& worktrees,
                                                                       const QSet<QString>& running,
                                                                       QStringList& warnings, std::stop_token stop) const;
    [[nodiscard]] CleanupItemOutcome cleanOrcaBuildArtifact(const CleanupCandidate& item, const FileURL& worktreeURL,
                                                            const RunningAppsSnapshot& initialSnapshot,
                                                            bool permanentlyDelete, std::stop_token stop,
                                                            const RemovalWatch& watch) const;
    [[nodiscard]] CleanupItemOutcome cleanOne(const CleanupCandidate& item, bool permanentlyDelete,
                                              const RunningAppsProvider& processProvider, const QString& orcaPrefix,
                                              std::stop_token stop, const RemovalWatch& watch);
    [[nodiscard]] CleanupItemOutcome removeValidated(const CleanupCandidate& item, const QSet<QString>& running,
                                                     bool permanentlyDelete, const RemovalWatch& watch) const;
    [[nodiscard]] CleanupItemOutcome pruneAgedEntries(const CleanupCandidate& item, int olderThanDays,
                                                      const QDateTime& cutoff,
                                                      const RunningAppsProvider& processProvider,
                                                      bool permanentlyDelete, std::stop_token stop,
                                                      const RemovalWatch& watch) const;
    [[nodiscard]] std::vector<WorktreeGitState> checkWorktrees(const std::vector<OrcaWorktreeTarget>& worktrees,
                                                               std::stop_token stop) const;
    [[nodiscard]] RunningAppsSnapshot freshSnapshot(const RunningAppsProvider& processProvider) const;

    FileURL home_;
    TrashFunction trash_;
    bool mergesLiveProcesses_;
    Clock now_;
    RetentionReader retentionDays_;
    WorktreeStatusChecker worktreeStatusChecker_;
    RunningProcessInspector::Enumerator processes_;
    std::mutex operationMutex_;
};
