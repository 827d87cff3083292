#pragma once

#include "NimbraCore/Platform/Files/Mounts/SharedExtents.h"

#include <atomic>
#include <cstdint>

// The blocks that the files of one folder walk share with other files (reflinked copies, the files
// of a snapshot), on a file system that can share them (SharedExtents): removing the folder frees
// none of them. Asking the file system costs an open and an ioctl a file (on btrfs, asking every
// file tripled the time of measuring a node_modules), so a walk asks of its first 32 files, then of
// one file in a stride that grows with the walk (one in 32 up to 4,096 files, then 64 in each
// doubling of the count: about 700 files of a million), and takes the share of the files it asked
// about as the share of the others (the figure is then an estimate; on a reflinked copy of a
// node_modules of 189,000 files it came within 6 % of asking every file). Walks on other file
// systems ask nothing.
//
// One per walk, shared by the walk's threads: meet() may be called from several at once.
class SharedBlockSampler {
public:
    static constexpr std::uint64_t wholeFiles = 32;
    static constexpr std::uint64_t shortestStride = 32;

    // Whether the walk asks about the file it meets as number `index` (from 0).
    [[nodiscard]] static bool asks(std::uint64_t index) noexcept;

    // reader: how a file's shared bytes are read (SharedExtents::live on this system).
    explicit SharedBlockSampler(SharedExtents::Reader reader);

    // A regular file with one name, the entry `name` of the open folder `dir`, occupying `bytes`.
    void meet(int dir, const char* name, std::int64_t bytes);

    struct Figure {
        std::int64_t shared = 0; // the bytes removing the walked files would not free
        bool estimated = false;  // some files' share was taken from the others'
        friend bool operator==(const Figure&, const Figure&) = default;
    };
    // Once the walk is over. Never more than the bytes the files met occupy.
    [[nodiscard]] Figure figure() const;

private:
    SharedExtents::Reader reader_;
    std::atomic<std::uint64_t> met_{0};
    std::atomic<std::int64_t> askedBytes_{0};  // the blocks of the files asked about
    std::atomic<std::int64_t> sharedBytes_{0}; // of those, the shared ones
    std::atomic<std::int64_t> otherBytes_{0};  // the blocks of the files not asked about
};
