#pragma once

#include <cstdint>

// The space of one volume as the file manager and df count it. Free space is what the user may
// still write; the free blocks the user may not write are neither free nor used, so used + free +
// reserved make the total.
struct VolumeSpaceSnapshot {
    // What those blocks are kept for: the system (ext2/3/4 keep 5 % for root by default), or the
    // file system's own metadata (btrfs holds back room to allocate it).
    enum class Reserve : std::uint8_t { forTheSystem, forMetadata };

    std::int64_t totalBytes = 0;
    std::int64_t freeBytes = 0;
    std::int64_t purgeableBytes = 0;
    std::int64_t reservedBytes = 0;
    Reserve reserve = Reserve::forTheSystem;

    // total - free - reserved, never negative.
    [[nodiscard]] std::int64_t usedBytes() const noexcept
    {
        const std::int64_t used = totalBytes - freeBytes - reservedBytes;
        return used > 0 ? used : 0;
    }
    // Used of what the user can fill (used + free), as df gives its percentage; 0 when nothing
    // can be filled.
    [[nodiscard]] double usedFraction() const noexcept
    {
        const double used = static_cast<double>(usedBytes());
        const double usable = used + static_cast<double>(freeBytes > 0 ? freeBytes : 0);
        return usable > 0 ? used / usable : 0.0;
    }
    // usedFraction as a whole percentage the way df prints it: rounded up, so a disk filled past
    // a whole figure shows the next one; 0 when nothing can be filled.
    [[nodiscard]] int usedPercent() const noexcept
    {
        const __int128 used = usedBytes();
        const __int128 usable = used + (freeBytes > 0 ? freeBytes : 0);
        if (usable <= 0)
            return 0;
        const __int128 hundredfold = used * 100;
        return static_cast<int>(hundredfold / usable + (hundredfold % usable != 0 ? 1 : 0));
    }
    // Whether the reserved space is worth naming beside used and free: 1 GB or more, or 1 % of the
    // total or more.
    [[nodiscard]] bool showsReserved() const noexcept
    {
        return reservedBytes > 0 && (reservedBytes >= 1'000'000'000 || reservedBytes * 100 >= totalBytes);
    }

    friend bool operator==(const VolumeSpaceSnapshot&, const VolumeSpaceSnapshot&) = default;
};
