#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// The rate limiter of one scan's progress, shared by all of that scan's workers (hold it in a
// shared_ptr). An event is refused when its completed count (>= 1) is below the largest count
// already let through, even when forced, so counts never go backwards on screen; otherwise an
// unforced event is refused when it comes sooner than the interval after the last one allowed.
// Deliveries of one throttle never overlap and arrive in the order they were allowed: the caller
// blocks while its event is decided and delivered.
class ScanProgressThrottle {
public:
    // Instants of a clock that keeps running while the machine sleeps.
    using Instant = std::chrono::nanoseconds;
    using Clock = std::function<Instant()>;

    static constexpr std::chrono::milliseconds standardInterval{120};

    explicit ScanProgressThrottle(std::chrono::nanoseconds interval = standardInterval, Clock clock = bootClock);

    // True when the event is allowed; a true answer has already recorded it as delivered.
    [[nodiscard]] bool shouldEmit(int completed, bool force);
    // Runs body (which builds and delivers one update) when the event is allowed.
    void emit(int completed, bool force, const std::function<void()>& body);

    static Instant bootClock();

private:
    bool decide(Instant now, int completed, bool force);

    std::chrono::nanoseconds interval_;
    Clock clock_;
    std::mutex emitMutex_;  // serializes decisions and deliveries, in order
    std::mutex stateMutex_; // guards the two fields below
    std::optional<Instant> last_;
    int maxCompleted_ = 0;
};
