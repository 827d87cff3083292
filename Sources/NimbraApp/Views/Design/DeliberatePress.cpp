#include "NimbraApp/Views/Design/DeliberatePress.h"

#include <QKeyEvent>

#include <chrono>

namespace {

// An event older than this (or from another clock) is timed when it is handled.
constexpr std::int64_t plausibleAge = 60'000;

} // namespace

DeliberatePress::DeliberatePress(Clock clock, std::int64_t settle) : settle_(settle)
{
    setClock(std::move(clock));
    restart();
}

std::int64_t DeliberatePress::monotonicMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void DeliberatePress::setClock(Clock clock)
{
    clock_ = clock ? std::move(clock) : Clock(&DeliberatePress::monotonicMilliseconds);
    restart();
}

void DeliberatePress::restart()
{
    shownAt_ = clock_();
    for (KeyState& key : keys_)
        key.counted = false;
}

void DeliberatePress::forgetKeys()
{
    keys_.clear();
}

// X11 stamps input with the monotonic clock in 32 bits: the stamp is read back onto the clock
// within a minute of now, and anything else is timed now.
std::int64_t DeliberatePress::timeOf(const QInputEvent& event) const
{
    const std::int64_t now = clock_();
    if (event.timestamp() == 0)
        return now;
    const auto age = std::int64_t(std::int32_t(std::uint32_t(now) - std::uint32_t(event.timestamp())));
    return age >= -1000 && age <= plausibleAge ? now - age : now;
}

bool DeliberatePress::press(const QKeyEvent& event)
{
    KeyState& key = keys_[event.key()];
    const bool repeat = event.isAutoRepeat() || key.down || (event.timestamp() != 0 && event.timestamp() == key.releasedAt);
    // A counted press that repeats is a key held down: it counts for nothing.
    key.counted = !repeat && (settle_ == 0 || timeOf(event) - shownAt_ >= settle_);
    key.down = true;
    return key.counted;
}

bool DeliberatePress::release(const QKeyEvent& event)
{
    // A flagged release is half of a repeat: the key is still held.
    if (event.isAutoRepeat())
        return false;
    KeyState& key = keys_[event.key()];
    const bool counts = key.down && key.counted;
    key.down = false;
    key.counted = false;
    key.releasedAt = event.timestamp();
    return counts;
}

bool DeliberatePress::isSettled(const QInputEvent& event) const
{
    return settle_ == 0 || timeOf(event) - shownAt_ >= settle_;
}
