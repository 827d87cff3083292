#pragma once

#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Cleanup/RemovalProgress.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// The hand-over of one cleanup run from the worker that cleans its items, one after another, to the
// store on the GUI thread. The worker never waits for the GUI thread between two items: it notes
// here each item's start, its removal's progress and its outcomes, and goes on. The store takes
// what has gathered when woken, and while a run goes on looks again once per interval rather than
// being woken for every note, so a GUI thread that is busy, or waits for a core on a loaded
// machine, takes many items at once instead of holding up each (with a hand-over to the GUI thread
// and back for every item, the worker of a run of a thousand small items waited a quarter of the
// run). A note made while the store is not looking wakes it at once, so the first item, a long
// item's start after a quiet while and the run's end show without waiting for the interval. Any
// thread; one worker notes, the GUI thread takes.
class CleanupRunFeed {
public:
    // How often the store looks while a run goes on: the progress moves ten times a second.
    static constexpr std::chrono::milliseconds lookInterval{100};

    // What gathered since the last take.
    struct Taken {
        std::vector<CleanupItemOutcome> outcomes; // of the items finished since, in order
        int finishedItems = 0;
        std::optional<std::size_t> current;     // the item being cleaned now, if one is
        std::optional<RemovalProgress> removal; // the latest progress of its removal, if any came
        bool ended = false;                     // the worker is done: every later take is empty
        bool stoppedBeforeAnItem = false;       // it ended at a stop, with items left unprocessed
    };

    // `wake` asks the GUI thread to take (it posts, never waits); called from the noting thread.
    explicit CleanupRunFeed(std::function<void()> wake) : wake_(std::move(wake)) {}
    CleanupRunFeed(const CleanupRunFeed&) = delete;
    CleanupRunFeed& operator=(const CleanupRunFeed&) = delete;

    // The worker's side.
    void itemStarted(std::size_t index);
    void removalProgressed(std::size_t index, const RemovalProgress& progress);
    void itemFinished(std::vector<CleanupItemOutcome> outcomes);
    void ended(bool stoppedBeforeAnItem);
    // Set by the store when it goes: the worker starts no further item.
    void close();
    [[nodiscard]] bool isClosed() const;

    // The GUI thread's side: what gathered, and whether the store is to look again after its
    // interval (something came since it last looked and the run goes on). While it is to look, the
    // worker's notes do not wake it, except the run's end.
    [[nodiscard]] Taken take(bool& lookAgain);

private:
    // Under the lock: whether a note is to wake the store now.
    [[nodiscard]] bool noted();

    enum class Watch { idle, woken, looking };

    std::function<void()> wake_;
    mutable std::mutex mutex_;
    Taken pending_;
    Watch watch_ = Watch::idle;
    std::optional<std::size_t> working_; // the item the worker cleans now
    bool closed_ = false;
};
