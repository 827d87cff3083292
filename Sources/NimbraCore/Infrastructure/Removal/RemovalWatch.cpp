#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"

#include <algorithm>
#include <climits>

struct RemovalWatch::State {
    State(std::stop_token stop, RemovalProgressHandler handler, ScanProgressThrottle::Clock clock)
        : stop(std::move(stop)), handler(std::move(handler)), throttle(interval, std::move(clock))
    {
    }

    std::stop_token stop;
    RemovalProgressHandler handler;
    ScanProgressThrottle throttle;
    RemovalProgress tally;
};

RemovalWatch::RemovalWatch(std::stop_token stop, RemovalProgressHandler onProgress, ScanProgressThrottle::Clock clock)
    : state_(std::make_shared<State>(std::move(stop), std::move(onProgress), std::move(clock)))
{
}

RemovalWatch RemovalWatch::tallyOnly()
{
    return RemovalWatch({}, [](const RemovalProgress&) {});
}

bool RemovalWatch::stopRequested() const noexcept
{
    return state_ && state_->stop.stop_requested();
}

bool RemovalWatch::counts() const noexcept
{
    return state_ && state_->handler;
}

void RemovalWatch::entryRemoved(std::int64_t bytes) const
{
    if (!counts())
        return;
    State& state = *state_;
    state.tally.entries += 1;
    state.tally.bytes += std::max<std::int64_t>(bytes, 0);
    const int completed = int(std::min<std::int64_t>(state.tally.entries, INT_MAX));
    if (state.throttle.shouldEmit(completed, false))
        state.handler(state.tally);
}

RemovalProgress RemovalWatch::tally() const
{
    return state_ ? state_->tally : RemovalProgress{};
}
