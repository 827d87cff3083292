#pragma once

#include <cstdint>

// Cumulative disk traffic since start-up; the sampler turns two of these into rates.
struct DiskIOCounter {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;

    friend bool operator==(const DiskIOCounter&, const DiskIOCounter&) = default;
};
