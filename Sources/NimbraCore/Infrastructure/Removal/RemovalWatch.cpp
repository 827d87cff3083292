/*
 * Carries a stop request to a removal and counts the entries and bytes it reports, telling a
 * handler at a throttled pace. The counts live in a State behind a shared pointer, which lets
 * const methods update them. A watch without a State never stops and counts nothing. wantsSize()
 * must be asked before entryRemoved(), because its answer depends on the number of entries so far.
 */
#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"

#include <algorithm>
#include <climits>

struct RemovalWatch::State {
    State(std::stop_token stop, RemovalProgressHandler handler, ScanProgressThrottle::Clock clock)
        : stop(std::move(stop)), handler(std::move(handler)), throttle(interval, std::move(clock))
    {
    }

    // The bytes of the tally: those examined, and for an estimating watch the unexamined entries
    // at the mean of the files examined.
    [[nodiscard]] std::int64_t bytes() const
    {
        // Also keeps the mean from dividing by zero. With 10 files of 1000 bytes in all examined
        // and 150 not, the mean of 100 adds 15000.
        if (unexamined == 0 || examinedFiles == 0)
            return examinedBytes + folderBytes;
        const double mean = double(examinedBytes) / double(examinedFiles);
        return examinedBytes + folderBytes + std::int64_t(mean * double(unexamined));
    }

    std::stop_token stop;
    RemovalProgressHandler handler;
    ScanProgressThrottle throttle;
    bool estimates = false;
    RemovalProgress tally;
    std::int64_t examinedFiles = 0;
    std::int64_t examinedBytes = 0; // of the files examined
    std::int64_t folderBytes = 0;
    std::int64_t unexamined = 0;
};

RemovalWatch::RemovalWatch(std::stop_token stop, RemovalProgressHandler onProgress, ScanProgressThrottle::Clock clock)
    : state_(std::make_shared<State>(std::move(stop), std::move(onProgress), std::move(clock)))
{
}

RemovalWatch RemovalWatch::tallyOnly()
{
    // The handler does nothing, but counts() needs one to be set.
    return RemovalWatch({}, [](const RemovalProgress&) {});
}

RemovalWatch RemovalWatch::estimating(std::stop_token stop, RemovalProgressHandler onProgress,
                                      ScanProgressThrottle::Clock clock)
{
    RemovalWatch watch(std::move(stop), std::move(onProgress), std::move(clock));
    watch.state_->estimates = true;
    return watch;
}

bool RemovalWatch::stopRequested() const noexcept
{
    return state_ && state_->stop.stop_requested();
}

bool RemovalWatch::counts() const noexcept
{
    return state_ && state_->handler;
}

bool RemovalWatch::wantsSize() const noexcept
{
    // An estimating watch asks for a size at entries 0, sampleStride, 2 * sampleStride and so on.
    return counts() && (!state_->estimates || state_->tally.entries % sampleStride == 0);
}

void RemovalWatch::entryRemoved(std::optional<std::int64_t> bytes, bool folder) const
{
    if (!counts())
        return;
    State& state = *state_;
    state.tally.entries += 1;
    const std::int64_t freed = std::max<std::int64_t>(bytes.value_or(0), 0);
    if (folder) {
        // Folders stay out of the mean, which stands for files only.
        state.folderBytes += freed;
    } else if (bytes || !state.estimates) {
        state.examinedFiles += 1;
        state.examinedBytes += freed;
    } else {
        state.unexamined += 1;
    }
    state.tally.bytes = state.bytes();
    const int completed = int(std::min<std::int64_t>(state.tally.entries, INT_MAX));
    // The throttle may hold back the last report, so final figures come from tally().
    if (state.throttle.shouldEmit(completed, false))
        state.handler(state.tally);
}

RemovalProgress RemovalWatch::tally() const
{
    return state_ ? state_->tally : RemovalProgress{};
}
