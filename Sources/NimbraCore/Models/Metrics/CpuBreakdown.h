#pragma once

#include <algorithm>

// Shares of elapsed CPU time over one interval; user includes nice time. Stored as given.
struct CpuBreakdown {
    double user = 0;
    double system = 0;

    // user + system, at most 1.
    [[nodiscard]] double busy() const noexcept { return std::min(user + system, 1.0); }
    // 1 - (user + system) when that is positive and the sum below 1; 0 otherwise, also for NaN.
    [[nodiscard]] double idle() const noexcept
    {
        const double sum = user + system;
        return (sum < 1.0 && 1.0 - sum > 0.0) ? 1.0 - sum : 0.0;
    }

    friend bool operator==(const CpuBreakdown&, const CpuBreakdown&) = default;
};
