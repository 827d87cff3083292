#pragma once

#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"
#include "NimbraCore/Models/Cleanup/RemovalProgress.h"

#include <chrono>
#include <memory>
#include <stop_token>

// What looks on while one item is removed, entry by entry: a stop asked for ends the removal
// between two entries, and the entries and bytes removed so far reach the handler, at most a few
// times a second (the first entry at once). A handle: copies share one tally, so every removal
// made for one item counts into the same figure. A default-constructed watch never stops a removal
// and reports nothing. Used by one removing thread at a time.
class RemovalWatch {
public:
    static constexpr std::chrono::milliseconds interval{250};

    RemovalWatch() = default;
    RemovalWatch(std::stop_token stop, RemovalProgressHandler onProgress,
                 ScanProgressThrottle::Clock clock = &ScanProgressThrottle::bootClock);
    // A watch that only keeps the tally, for a removal whose outcome says what went: it never stops
    // the removal and reports to no one.
    [[nodiscard]] static RemovalWatch tallyOnly();

    [[nodiscard]] bool stopRequested() const noexcept;
    // Whether anyone listens to the tally, so that removing an entry is worth an examination for
    // its size.
    [[nodiscard]] bool counts() const noexcept;
    // One entry removed, which freed `bytes`.
    void entryRemoved(std::int64_t bytes) const;
    [[nodiscard]] RemovalProgress tally() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
