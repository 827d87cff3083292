#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

// A whole percentage limited to 0...100.
[[nodiscard]] constexpr std::int64_t clampedPercent(std::int64_t value) noexcept
{
    return std::clamp<std::int64_t>(value, 0, 100);
}

[[nodiscard]] constexpr std::optional<std::int64_t> clampedPercent(std::optional<std::int64_t> value) noexcept
{
    return value ? std::optional(clampedPercent(*value)) : std::nullopt;
}
