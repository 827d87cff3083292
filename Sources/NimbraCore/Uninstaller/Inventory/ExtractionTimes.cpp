#include "NimbraCore/Uninstaller/Inventory/ExtractionTimes.h"

#include <compare>

namespace {

// How far apart the anchors may have arrived, and how far beyond their span a file of the same
// run may have (the anchors are a sample of the run's files).
constexpr long longestRunSeconds = 60L * 60L;
constexpr long slackSeconds = 2;

std::strong_ordering compare(const struct timespec& a, const struct timespec& b)
{
    if (a.tv_sec != b.tv_sec)
        return a.tv_sec <=> b.tv_sec;
    return a.tv_nsec <=> b.tv_nsec;
}

struct timespec shifted(struct timespec at, long seconds)
{
    at.tv_sec += seconds;
    return at;
}

} // namespace

std::optional<ExtractionTimes> ExtractionTimes::of(const std::vector<struct stat>& anchors)
{
    if (anchors.empty())
        return std::nullopt;
    ExtractionTimes times;
    times.firstArrival_ = times.lastArrival_ = anchors.front().st_ctim;
    times.newestModification_ = anchors.front().st_mtim;
    for (const struct stat& st : anchors) {
        if (compare(st.st_ctim, times.firstArrival_) < 0)
            times.firstArrival_ = st.st_ctim;
        if (compare(st.st_ctim, times.lastArrival_) > 0)
            times.lastArrival_ = st.st_ctim;
        if (compare(st.st_mtim, times.newestModification_) > 0)
            times.newestModification_ = st.st_mtim;
    }
    if (compare(times.lastArrival_, shifted(times.firstArrival_, longestRunSeconds)) > 0)
        return std::nullopt;
    return times;
}

bool ExtractionTimes::holds(const struct stat& st) const
{
    return compare(st.st_ctim, shifted(firstArrival_, -slackSeconds)) >= 0 && compare(st.st_ctim, shifted(lastArrival_, slackSeconds)) <= 0
        && compare(st.st_mtim, newestModification_) <= 0;
}
