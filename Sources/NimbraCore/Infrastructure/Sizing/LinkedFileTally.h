#pragma once

#include "NimbraCore/Models/Files/FileFootprint.h"
#include "NimbraCore/Models/Files/FileKey.h"

#include <cstdint>
#include <unordered_map>

// The files with several names (hard links) that one measurement meets. Each counts once, and only
// where the measurement meets every one of its names: a file with a name outside the measured item
// keeps its data there, so removing the item frees none of it. Not thread-safe: a walk of several
// threads guards it with its own lock.
class LinkedFileTally {
public:
    // One name of a file with `links` names, which occupies `bytes`; answers the bytes it adds to the
    // running total: all of them the first time the file is met, none after.
    std::int64_t add(const FileKey& key, std::int64_t bytes, std::uint64_t links);

    // Once the measurement is over: the bytes of the files met under fewer names than they have
    // (to take from the running total), and the others as the footprint, sorted by key.
    struct Result {
        std::int64_t heldElsewhere = 0;
        FileFootprint footprint;
    };
    [[nodiscard]] Result take() const;

private:
    struct Met {
        std::int64_t bytes = 0;
        std::uint64_t links = 0;
        std::uint64_t names = 0;
    };
    std::unordered_map<FileKey, Met> met_;
};
