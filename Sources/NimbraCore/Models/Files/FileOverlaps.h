#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"

#include <cstdint>
#include <functional>
#include <vector>

// The candidates of a list that share a file with another one of it (the same file offered by two
// cleaners, or a file with several names inside two items), found in one pass over the list, so
// that a sum over any part of it counts each file once by looking again at those few alone.
// Usually there are none. Plain value; any thread.
class FileOverlaps {
public:
    using Counted = std::function<bool(const CleanupCandidate&)>;

    FileOverlaps() = default;
    [[nodiscard]] static FileOverlaps of(const std::vector<CleanupCategorySummary>& categories);
    [[nodiscard]] static FileOverlaps of(const std::vector<CleanupCandidate>& candidates);

    // What a plain sum of allocatedBytes over the candidates `counted` answers true for counts more
    // than once: subtract it to count each file once. Never negative.
    [[nodiscard]] std::int64_t excess(const Counted& counted) const;
    [[nodiscard]] const std::vector<CleanupCandidate>& overlapping() const noexcept { return overlapping_; }

private:
    std::vector<CleanupCandidate> overlapping_; // in list order
};
