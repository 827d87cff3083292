#pragma once

#include <cstdint>
#include <optional>

// What tells apart the entries that held one file key one after another. A file system reuses a
// freed inode number for the next entry it makes (ext4 and XFS hand it out again at once), so an
// entry deleted and made again under the same name often gets its predecessor's device and inode.
// Two attributes that never change over an entry's life tell them apart, and each is kept where
// the file system gives it:
// - the birth time (statx STATX_BTIME). The kernel stamps it from its coarse clock, which moves on
//   a few times a hundredth of a second, so `rm -r x; mkdir x` in one go often gives the new entry
//   its predecessor's birth time too;
// - the inode generation (FS_IOC_GETVERSION), which ext2/3/4 and XFS draw anew whenever they give
//   an inode number out again. It needs a descriptor of the entry itself, so it is read only for a
//   file or a folder that can be opened for reading.
// The change time is not used: a chmod, a rename (a move to the Trash), a new hard link or a
// removed one changes it on the very entry the user chose, which would then be refused.
struct EntryBirth {
    struct Time {
        std::int64_t seconds = 0; // since the epoch
        std::uint32_t nanoseconds = 0;
        friend bool operator==(const Time&, const Time&) = default;
    };

    std::optional<Time> time;
    std::optional<std::uint32_t> generation;

    [[nodiscard]] bool isKnown() const noexcept { return time || generation; }
    // Whether an entry found now with `now` can be the entry recorded with this birth: every part
    // recorded must be found again as it was (one that can no longer be read is not taken for the
    // same). A part not recorded admits anything.
    [[nodiscard]] bool admits(const EntryBirth& now) const noexcept
    {
        return (!time || time == now.time) && (!generation || generation == now.generation);
    }

    friend bool operator==(const EntryBirth&, const EntryBirth&) = default;
};
