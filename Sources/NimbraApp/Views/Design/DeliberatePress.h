#pragma once

#include <QHash>

#include <cstdint>
#include <functional>

class QInputEvent;
class QKeyEvent;

// Tells a press the user made while seeing what it acts on from one the keyboard made for them.
//
// A held key repeats, and on X11 Qt flags a repeat only when the next event is already queued: an
// unflagged repeat comes as a release and a press of the same server time. So a press counts for
// nothing when it is flagged, when its key had not come up since its last press, when it carries
// the time of that key's last release, or when it came within `settle` milliseconds of restart()
// (what the keys act on had just been shown). A counted press whose key repeats before it comes up
// is a held key and counts for nothing either. An action then waits for release(): a press and its
// release both on what was shown.
//
// Times: an event's own time where it carries one (the window system stamps it with the monotonic
// clock, so a press queued behind a busy moment keeps the time it was made), else the clock's time
// when it is handled. The clock gives monotonic milliseconds; tests inject one. GUI thread only.
class DeliberatePress {
public:
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t settleMilliseconds = 500;

    // Without a clock, the monotonic clock. A settle of 0 leaves only the repeats out.
    explicit DeliberatePress(Clock clock = {}, std::int64_t settle = settleMilliseconds);

    [[nodiscard]] static std::int64_t monotonicMilliseconds();
    void setClock(Clock clock);

    // What the keys act on was shown now: a key held down since counts for nothing, nor does a
    // press within the settle time.
    void restart();
    // Forgets which keys are down: for when their releases went elsewhere (the window or the
    // control lost the keyboard), which would otherwise leave a key down for good.
    void forgetKeys();
    // A key went down; true when this press counts (so far: its release decides).
    bool press(const QKeyEvent& event);
    // A key came up; true when it ends a press that counted, with no repeat between.
    bool release(const QKeyEvent& event);
    // Whether a pointer press (its time) came after the settle time since restart().
    [[nodiscard]] bool isSettled(const QInputEvent& event) const;

private:
    struct KeyState {
        bool down = false;
        bool counted = false;
        std::uint64_t releasedAt = 0; // the event time of the last release; 0: none known
    };
    [[nodiscard]] std::int64_t timeOf(const QInputEvent& event) const;

    Clock clock_;
    std::int64_t settle_;
    std::int64_t shownAt_ = 0;
    QHash<int, KeyState> keys_;
};
