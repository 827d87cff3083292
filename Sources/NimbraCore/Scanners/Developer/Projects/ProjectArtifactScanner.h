#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"

#include <stop_token>
#include <vector>

// The scan of the project build-artifact category. It walks the given roots down to
// ProjectArtifactRules::maxDepth, applies the project rules to every folder it lists, keeps the
// artifacts the safety policy accepts for the projectArtifact context with the roots as allowed
// roots, measures them and reports those of at least one byte. It removes nothing
// (ProjectArtifactCleaner does).
//
// The scanner holds only its home folder, so it needs no lock: scan() may run on several threads
// at once (the category scan and worktree scans), each call with its own walk. The walk blocks the
// calling thread; sizes are measured on the shared sizing pool.
class ProjectArtifactScanner {
public:
    explicit ProjectArtifactScanner(FileURL homeDirectory);

    // The one summary of kind projectArtifacts, titled "Project Artifacts": candidates largest
    // first (equal sizes in walk order), then the warnings: folders that could not be read first,
    // then artifacts the safety policy refused. Roots that are missing, files or links are skipped
    // silently. Once stop is requested the walk ends at the next folder or child and the summary
    // has no candidates and no warnings. onProgress is called from the calling thread during the
    // walk and from measuring threads afterwards, one call at a time.
    [[nodiscard]] CleanupCategorySummary scan(const std::vector<FileURL>& roots, const ScanProgressHandler& onProgress = {},
                                              std::stop_token stop = {}) const;

    // The Documents and Desktop user folders (localized by user-dirs.dirs), then home + "development",
    // in this order, each kept only when it is a real
    // folder (a symbolic link or a missing entry is left out). Never fails; any thread.
    [[nodiscard]] static std::vector<FileURL> defaultRoots(const FileURL& homeDirectory);

private:
    FileURL home_;
};
