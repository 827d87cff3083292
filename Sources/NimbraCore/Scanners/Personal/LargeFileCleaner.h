#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// The largest files of the user's personal folders, offered for review: every candidate is a
// personal file marked caution and never selected by default. Each offered file passes the safety
// guard (context personalFile) when it is found and again when it is removed; removal accepts a
// regular file only.
//
// An engine object: its operations run one at a time (a private lock), block the calling thread and
// are meant for worker threads. It keeps nothing between calls.
class PersonalWalkShare;

class LargeFileCleaner {
public:
    static constexpr std::int64_t defaultMinimumBytes = 50'000'000;
    static constexpr int maxReturnedCandidates = 200;

    // roots: the folders to walk; none means PersonalFileWalker::defaultRoots (an empty list walks
    // nothing). minimumBytes applies to the allocated size. walks: shared with the other cleaners of
    // personal files, so that scans running at the same time walk once.
    LargeFileCleaner(FileURL homeDirectory, std::int64_t minimumBytes, std::optional<std::vector<FileURL>> roots,
                     TrashFunction trash, std::shared_ptr<PersonalWalkShare> walks = {});

    // The summary of kind largeFiles, titled "Large & Old Files": the largest files first (equal
    // sizes by path), at most 200, the walk's warnings first, then one "Skipped" warning per refused
    // file. Progress comes from the walk alone, on the calling thread. A scan stopped during the walk
    // returns no candidates but the walk's warnings; stopped later, what was made so far.
    [[nodiscard]] CleanupCategorySummary scan(const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});

    // One outcome per item in order; none for the items not reached before stop was requested. The
    // candidates' deletion method is not consulted: permanentlyDelete alone decides.
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items,
                                                        bool permanentlyDelete, std::stop_token stop = {},
                                                        const RemovalWatch& watch = {});

private:
    FileURL home_;
    std::int64_t minimumBytes_;
    std::optional<std::vector<FileURL>> roots_;
    TrashFunction trash_;
    std::shared_ptr<PersonalWalkShare> walks_; // none: this cleaner walks on its own
    std::mutex operationMutex_;
};
