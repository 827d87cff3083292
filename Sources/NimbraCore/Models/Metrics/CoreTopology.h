#pragma once

#include <cstdint>

// Logical CPUs per performance level.
struct CoreTopology {
    std::int64_t performance = 0;
    std::int64_t efficiency = 0;

    friend bool operator==(const CoreTopology&, const CoreTopology&) = default;
};
