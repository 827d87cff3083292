#pragma once

#include <cstdint>

// A part of a total as a whole percent: 0 when the total is below 1 byte, otherwise part ÷ total ×
// 100 rounded half away from zero. Shares shown side by side need not add up to 100.
[[nodiscard]] int shareOfTotal(std::int64_t part, std::int64_t total) noexcept;
