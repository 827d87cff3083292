#pragma once

#include "NimbraCore/Models/Hardware/BatteryCondition.h"

#include <cstdint>
#include <optional>

// What the system's power report says about the battery; fixed once built. A present maximum
// capacity is limited to 0...100; the cycle count is kept as reported.
class SystemProfilerBatteryInfo {
public:
    SystemProfilerBatteryInfo(std::optional<std::int64_t> maximumCapacityPercent, BatteryCondition condition,
                              std::optional<std::int64_t> cycleCount);

    [[nodiscard]] std::optional<std::int64_t> maximumCapacityPercent() const noexcept { return maximumCapacityPercent_; }
    [[nodiscard]] BatteryCondition condition() const noexcept { return condition_; }
    [[nodiscard]] std::optional<std::int64_t> cycleCount() const noexcept { return cycleCount_; }

    friend bool operator==(const SystemProfilerBatteryInfo&, const SystemProfilerBatteryInfo&) = default;

private:
    std::optional<std::int64_t> maximumCapacityPercent_;
    BatteryCondition condition_;
    std::optional<std::int64_t> cycleCount_;
};
