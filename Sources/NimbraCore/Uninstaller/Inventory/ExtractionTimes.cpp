#include "NimbraCore/Uninstaller/Inventory/ExtractionTimes.h"

#include <algorithm>
#include <compare>
#include <cstddef>

namespace {

// How far apart two files of one run may have arrived (a large file is written for minutes), and
// how far beyond the span of its anchors a file of the run may have (they are a sample of it, and
// a busy machine may pause an extractor for seconds); a file the user moves in comes later.
constexpr long longestGapSeconds = 5L * 60L;
constexpr long slackSeconds = 10;

std::strong_ordering timeOrder(const struct timespec& a, const struct timespec& b)
{
    if (a.tv_sec != b.tv_sec)
        return a.tv_sec <=> b.tv_sec;
    return a.tv_nsec <=> b.tv_nsec;
}

struct timespec movedBy(struct timespec at, long seconds)
{
    at.tv_sec += seconds;
    return at;
}

} // namespace

std::optional<ExtractionTimes> ExtractionTimes::of(const std::vector<struct stat>& anchors)
{
    std::vector<const struct stat*> byArrival;
    for (const struct stat& st : anchors)
        byArrival.push_back(&st);
    std::sort(byArrival.begin(), byArrival.end(), [](const struct stat* a, const struct stat* b) { return timeOrder(a->st_ctim, b->st_ctim) < 0; });
    // The longest chain of arrivals no gap of minutes breaks.
    std::size_t bestFirst = 0;
    std::size_t bestCount = 0;
    for (std::size_t first = 0; first < byArrival.size();) {
        std::size_t last = first;
        while (last + 1 < byArrival.size() && timeOrder(byArrival[last + 1]->st_ctim, movedBy(byArrival[last]->st_ctim, longestGapSeconds)) <= 0)
            ++last;
        if (last - first + 1 > bestCount) {
            bestFirst = first;
            bestCount = last - first + 1;
        }
        first = last + 1;
    }
    if (bestCount == 0 || bestCount * 2 <= byArrival.size())
        return std::nullopt;
    ExtractionTimes times;
    times.firstArrival_ = byArrival[bestFirst]->st_ctim;
    times.lastArrival_ = byArrival[bestFirst + bestCount - 1]->st_ctim;
    times.newestModification_ = byArrival[bestFirst]->st_mtim;
    for (std::size_t i = bestFirst; i < bestFirst + bestCount; ++i) {
        if (timeOrder(byArrival[i]->st_mtim, times.newestModification_) > 0)
            times.newestModification_ = byArrival[i]->st_mtim;
    }
    return times;
}

bool ExtractionTimes::holds(const struct stat& st) const
{
    return timeOrder(st.st_ctim, movedBy(firstArrival_, -slackSeconds)) >= 0 && timeOrder(st.st_ctim, movedBy(lastArrival_, slackSeconds)) <= 0
        && timeOrder(st.st_mtim, newestModification_) <= 0;
}
