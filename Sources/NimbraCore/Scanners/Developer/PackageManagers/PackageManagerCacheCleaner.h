#pragma once

#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidenceSource.h"
#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpec.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/HomebrewCleanupSupport.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// The engine of the package-manager category: the caches of the cache table where each tool keeps
// its cache on this system,
// unused nvm Node.js versions, the pnpm store (pruned by pnpm itself) and the Homebrew cleanup (run
// by brew itself). A scan only reads and measures; a clean checks every location again against the
// table and the safety policy right before it touches it, and never deletes a location that
// carries a command-line action.
//
// Public operations run one at a time (a private mutex) and block: call them from worker threads.
// Neither throws. Every collaborator is called from the thread of the operation or, for the pnpm
// resolver, from a sizing-pool thread measuring the table's rows.
class PackageManagerCacheCleaner {
public:
    using ExecutableResolver = std::function<std::optional<FileURL>()>;
    // A fresh set of the executable paths of every running process.
    using RunningPathsProvider = std::function<QSet<QString>()>;

    struct PnpmPruneInvocation {
        QStringList arguments;          // store prune
        FileURL directory;              // the home folder: pnpm finds its own store from there
        ProcessEnvironment environment; // no download prompt from corepack
        std::chrono::seconds timeout;
    };

    // Empty collaborators stand for the live ones (the Trash: the home's), except brewResolver: without one no Homebrew
    // candidate is ever made (a Homebrew cache that holds anything then gives a note saying so). `run` starts pnpm (ProcessRunner::live() when empty).
    // `evidence` is asked once per scan for what the judge of ~/.cache's entries hears besides what
    // it reads (where ~/.cache is not the caches folder); none hears nothing.
    PackageManagerCacheCleaner(FileURL homeDirectory, TrashFunction trash, ExecutableResolver pnpmResolver = {},
                               ExecutableResolver brewResolver = {}, HomebrewCleanupSupport::Runner brewRunner = {},
                               RunningPathsProvider runningPaths = {}, ProcessRunFunction run = {},
                               PreselectionEvidenceSource evidence = {});

    // One summary of kind packageManagers titled "Package Manager Caches": candidates largest first
    // (equal sizes in the order found), warnings in code-point order. With a handler, one opening
    // update, then one per table row as rows finish; they are delivered one at
    // a time, from the calling thread or a sizing-pool thread. Stopping empties the listings and
    // measurements still running and cancels brew's dry run; the summary is still returned.
    [[nodiscard]] CleanupCategorySummary scan(const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});

    // One outcome per item, in order. Stop is checked before each item: later items get none. A
    // running pnpm or brew is ended when stop is requested, and its item fails. permanentlyDelete
    // alone chooses between the Trash and permanent removal; the candidates' own deletion method is
    // not consulted.
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items,
                                                        bool permanentlyDelete, std::stop_token stop = {},
                                                        const RemovalWatch& watch = {});

    [[nodiscard]] static PnpmPruneInvocation pnpmPruneInvocation(const FileURL& home);
    // The first trusted "pnpm" on the login shell's PATH.
    [[nodiscard]] static ExecutableResolver livePnpmResolver();
    [[nodiscard]] static RunningPathsProvider liveRunningPaths();
    // Homebrew's download cache ($XDG_CACHE_HOME/Homebrew): the location that stands for the
    // Homebrew cleanup.
    [[nodiscard]] static FileURL homebrewCacheFolder(const FileURL& home);

private:
    struct RowResult {
        QString title;
        std::vector<CleanupCandidate> candidates;
        QStringList warnings;
    };
    struct Found {
        std::vector<CleanupCandidate> candidates;
        QStringList warnings;
    };

    [[nodiscard]] std::vector<RowResult> scanRows(const ScanProgressHandler& onProgress, std::stop_token stop) const;
    [[nodiscard]] static RowResult scanRow(const PackageManagerCacheSpec& row, const PlatformLocations& places,
                                           const ExecutableResolver& pnpmResolver, const PreselectionEvidence& evidence,
                                           std::stop_token stop);
    [[nodiscard]] Found scanNvmVersions(std::stop_token stop) const;
    [[nodiscard]] std::optional<CleanupCandidate> scanHomebrewCleanup(QStringList& warnings, std::stop_token stop) const;

    [[nodiscard]] CleanupItemOutcome cleanOne(const CleanupCandidate& item, bool permanentlyDelete,
                                              std::stop_token stop, const RemovalWatch& watch) const;
    [[nodiscard]] CleanupItemOutcome pnpmPrune(const CleanupCandidate& item, std::stop_token stop) const;
    [[nodiscard]] CleanupItemOutcome runBrewCleanup(const CleanupCandidate& item, std::stop_token stop) const;
    [[nodiscard]] bool homebrewIsBusy() const;
    // The error's text as the user sees it (the safety policy's and the runner's own wording).
    [[nodiscard]] static QString describe(const std::exception& error);
    // Why the safety policy refuses a tool's prune of `url`, as describe words it; none when it accepts.
    [[nodiscard]] std::optional<QString> cliPruneRefusal(const FileURL& url) const;

    FileURL home_;
    TrashFunction trash_;
    ExecutableResolver pnpmResolver_;
    ExecutableResolver brewResolver_;
    HomebrewCleanupSupport::Runner brewRunner_;
    RunningPathsProvider runningPaths_;
    ProcessRunFunction run_;
    PreselectionEvidenceSource evidence_;
    std::mutex mutex_;
};
