/*
 * Decides from the clock and the highest count let through whether a progress event goes out, and
 * runs its delivery under the same lock as the decision.
 */
#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"

#include <time.h>

ScanProgressThrottle::ScanProgressThrottle(std::chrono::nanoseconds interval, Clock clock)
    : interval_(interval), clock_(std::move(clock))
{
}

ScanProgressThrottle::Instant ScanProgressThrottle::bootClock()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

bool ScanProgressThrottle::decide(Instant now, int completed, bool force)
{
    std::lock_guard lock(stateMutex_);
    // With 40 let through, 39 is refused but another 40 is not; 0 skips this test.
    if (completed >= 1 && completed < maxCompleted_)
        return false;
    if (!force && last_ && now - *last_ < interval_)
        return false;
    last_ = now;
    maxCompleted_ = std::max(maxCompleted_, completed);
    return true;
}

bool ScanProgressThrottle::shouldEmit(int completed, bool force)
{
    std::lock_guard serial(emitMutex_);
    return decide(clock_(), completed, force);
}

void ScanProgressThrottle::emit(int completed, bool force, const std::function<void()>& body)
{
    // Held while body runs, so body must not call back into this throttle.
    std::lock_guard serial(emitMutex_);
    if (decide(clock_(), completed, force) && body)
        body();
}
