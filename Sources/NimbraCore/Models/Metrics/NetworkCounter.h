#pragma once

#include <cstdint>

// Cumulative byte counters of one network interface since it appeared.
struct NetworkCounter {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;

    friend bool operator==(const NetworkCounter&, const NetworkCounter&) = default;
};
