#pragma once

#include "NimbraCore/Models/Hardware/SystemProfilerBatteryInfo.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

// Keeps the power service's battery statement, which is slow to ask for: a good answer is reused
// for `ttl`, and after a failed one nothing is asked again for `failureCooldown`, unless a refresh
// is forced. Safe from any thread; the lock is not held while the reader runs, so two overlapping
// calls may both read, and the later one to finish is kept.
class SystemProfilerBatteryCache {
public:
    using Clock = std::chrono::steady_clock;
    using Reader = std::function<std::optional<SystemProfilerBatteryInfo>()>;

    SystemProfilerBatteryCache(Clock::duration ttl, Clock::duration failureCooldown);

    // The one cache of this process: 600 s after a success, 30 s after a failure.
    [[nodiscard]] static SystemProfilerBatteryCache& shared();

    // The cached statement while it is fresh; otherwise the reader's. A failed unforced read keeps
    // the old statement; a failed forced read empties it. A read that was stopped, or that a
    // clear() overtook, returns the cached value and stores nothing.
    [[nodiscard]] std::optional<SystemProfilerBatteryInfo> current(bool forceRefresh, Clock::time_point now,
                                                                   const Reader& reader, std::stop_token stop = {});
    void clear();

private:
    std::mutex mutex_;
    std::optional<SystemProfilerBatteryInfo> cached_;
    std::optional<Clock::time_point> fetchedAt_;
    bool lastSucceeded_ = false;
    std::uint64_t generation_ = 0;
    const Clock::duration ttl_;
    const Clock::duration failureCooldown_;
};
