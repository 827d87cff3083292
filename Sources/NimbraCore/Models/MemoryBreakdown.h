#pragma once

#include <cstdint>

// Physical memory use in bytes. appBytes excludes purgeable memory, which cachedBytes includes.
struct MemoryBreakdown {
    std::int64_t appBytes = 0;
    std::int64_t wiredBytes = 0;
    std::int64_t compressedBytes = 0;
    std::int64_t cachedBytes = 0;

    // Cached memory is reclaimable and does not count as used.
    [[nodiscard]] std::int64_t usedBytes() const noexcept { return appBytes + wiredBytes + compressedBytes; }

    friend bool operator==(const MemoryBreakdown&, const MemoryBreakdown&) = default;
};
