#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Cleanup/DeletionOperationContext.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"

#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

// Removes project build artifacts (the candidates of ProjectArtifactScanner, and worktree build
// output) under the projectArtifact context with the allowed roots of the call. Every path is
// validated again, with a fresh set of running executables, right before anything is done to it.
//
// A Rust "target" is removed like any other artifact, to the Trash or permanently, and never
// handed to cargo: cargo reads the project's own configuration (.cargo/config.toml in the project
// and every folder above it), which may name a program to run in place of the compiler, a wrapper
// around it, or an environment ([env]) for what cargo starts, and cargo starts the compiler even
// to clean. A cloned repository would so choose what runs; removing the folder through the safety
// policy removes the same folder and runs nothing. The cargo clean action the scan attaches still
// has to describe the item before its target is removed permanently.
//
// An engine object: clean() runs one call at a time (a private lock) and is meant for worker
// threads. It keeps nothing between calls.
class ProjectArtifactCleaner {
public:
    // The executable paths of every running process, read afresh at each call.
    using RunningPaths = std::function<QSet<QString>()>;

    // An empty runningPaths stands for the system's process table.
    ProjectArtifactCleaner(FileURL homeDirectory, TrashFunction trash, RunningPaths runningPaths = {});

    // One outcome per item, in item order. Once stop is requested no further item is started (the
    // outcomes so far are returned). Never throws.
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                        const std::vector<FileURL>& allowedRoots, std::stop_token stop = {},
                                                        const RemovalWatch& watch = {});

    // Whether a cargo clean action describes the item: the target is the item's folder, named
    // "target" beside a manifest named exactly "Cargo.toml" that is a regular file itself (not a
    // link). Compared by canonical key and by exact spelling; a "." or ".." piece never matches.
    [[nodiscard]] static bool actionDescribesItem(const FileURL& manifest, const FileURL& target, const FileURL& itemURL);

private:
    [[nodiscard]] CleanupItemOutcome removeRustTarget(const CleanupCandidate& item, const DeletionOperationContext& context,
                                                      const RemovalWatch& watch) const;
    [[nodiscard]] CleanupItemOutcome removeValidated(const CleanupCandidate& item, const DeletionOperationContext& context,
                                                     bool permanently, const RemovalWatch& watch) const;

    FileURL home_;
    TrashFunction trash_;
    RunningPaths runningPaths_;
    std::mutex operationMutex_;
};
