#pragma once

#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"
#include "NimbraCore/Models/Cleanup/RemovalProgress.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

// What looks on while one item is removed, entry by entry: a stop asked for ends the removal
// between two entries, and the entries and bytes removed so far reach the handler, at most a few
// times a second (the first entry at once). A handle: copies share one tally, so every removal
// made for one item counts into the same figure. A default-constructed watch never stops a removal
// and reports nothing. Used by one removing thread at a time.
//
// The bytes count exactly (every entry examined for its size before it goes) or, for a watch made
// by estimating(), from a sample: the remover examines one entry in sampleStride, and an entry
// removed unexamined counts as the mean of the files examined. Examining every file costs a removal of
// many small files about half as much again as removing them; a sample keeps it at about one call
// per entry, as rm's, for a figure that only shows how far the item has come.
class RemovalWatch {
public:
    static constexpr std::chrono::milliseconds interval{250};
    static constexpr int sampleStride = 32;

    RemovalWatch() = default;
    RemovalWatch(std::stop_token stop, RemovalProgressHandler onProgress,
                 ScanProgressThrottle::Clock clock = &ScanProgressThrottle::bootClock);
    // A watch that only keeps the tally, for a removal whose outcome says what went: it never stops
    // the removal and reports to no one.
    [[nodiscard]] static RemovalWatch tallyOnly();
    // A watch as the constructor's whose bytes are estimated from a sample of the entries.
    [[nodiscard]] static RemovalWatch estimating(std::stop_token stop, RemovalProgressHandler onProgress,
                                                 ScanProgressThrottle::Clock clock = &ScanProgressThrottle::bootClock);

    [[nodiscard]] bool stopRequested() const noexcept;
    // Whether anyone listens to the tally.
    [[nodiscard]] bool counts() const noexcept;
    // Whether the entry removed next is worth an examination for its size: every entry for a watch
    // that counts exactly, the first of every sampleStride entries for one that estimates, none for
    // one that counts nothing.
    [[nodiscard]] bool wantsSize() const noexcept;
    // One entry removed, which freed `bytes`; none when it went unexamined (0 bytes for a watch
    // that counts exactly, the mean of the files examined for one that estimates). A folder's
    // bytes count as they are, and not into that mean.
    void entryRemoved(std::optional<std::int64_t> bytes, bool folder = false) const;
    [[nodiscard]] RemovalProgress tally() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
