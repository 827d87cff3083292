#pragma once

#include <cstdint>

struct VolumeSpaceSnapshot {
    std::int64_t totalBytes = 0;
    std::int64_t freeBytes = 0;
    std::int64_t purgeableBytes = 0;

    // total - free, never negative.
    [[nodiscard]] std::int64_t usedBytes() const noexcept { return totalBytes > freeBytes ? totalBytes - freeBytes : 0; }

    friend bool operator==(const VolumeSpaceSnapshot&, const VolumeSpaceSnapshot&) = default;
};
