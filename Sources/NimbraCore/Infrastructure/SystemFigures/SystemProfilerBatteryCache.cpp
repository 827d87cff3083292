/*
 * A call to current() first looks under the lock for an answer that still holds and notes the
 * generation, then runs the reader unlocked, then locks again and stores the outcome only if no
 * clear() has moved the generation on. What is stored carries its time and whether it succeeded,
 * which decides how long it holds.
 */
#include "NimbraCore/Infrastructure/SystemFigures/SystemProfilerBatteryCache.h"

SystemProfilerBatteryCache::SystemProfilerBatteryCache(Clock::duration ttl, Clock::duration failureCooldown)
    : ttl_(ttl)
    , failureCooldown_(failureCooldown)
{
}

SystemProfilerBatteryCache& SystemProfilerBatteryCache::shared()
{
    static SystemProfilerBatteryCache cache(std::chrono::seconds(600), std::chrono::seconds(30));
    return cache;
}

std::optional<SystemProfilerBatteryInfo> SystemProfilerBatteryCache::current(bool forceRefresh, Clock::time_point now,
                                                                             const Reader& reader, std::stop_token stop)
{
    std::uint64_t generation = 0;
    {
        const std::scoped_lock lock(mutex_);
        if (!forceRefresh && fetchedAt_) {
            // With the shared cache's 600 s and 30 s, an outcome 45 s old is reused after a
            // success but read again after a failure.
            const Clock::duration window = lastSucceeded_ ? ttl_ : failureCooldown_;
            if (now - *fetchedAt_ < window)
                return cached_;
        }
        generation = generation_;
    }
    auto result = reader ? reader() : std::nullopt;
    const std::scoped_lock lock(mutex_);
    if (stop.stop_requested() || generation != generation_)
        return cached_;
    // The stamp is the caller's time from before the read, so a slow read uses up part of its own
    // window.
    fetchedAt_ = now;
    lastSucceeded_ = result.has_value();
    if (result)
        cached_ = std::move(result);
    else if (forceRefresh)
        cached_.reset();
    return cached_;
}

void SystemProfilerBatteryCache::clear()
{
    const std::scoped_lock lock(mutex_);
    ++generation_;
    cached_.reset();
    fetchedAt_.reset();
    lastSucceeded_ = false;
}
