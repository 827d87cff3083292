#pragma once

#include <algorithm>
#include <cmath>

// A fraction limited to 0...1; a value that is not a number becomes 0.
[[nodiscard]] inline double clampedFraction(double value) noexcept
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}
