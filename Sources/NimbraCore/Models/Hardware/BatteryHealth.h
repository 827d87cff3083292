#pragma once

#include "NimbraCore/Models/Hardware/BatteryCondition.h"
#include "NimbraCore/Models/Hardware/BatteryHealthSource.h"
#include "NimbraCore/Models/Hardware/HardwareHealthLevel.h"
#include "NimbraCore/Models/Hardware/SystemProfilerBatteryInfo.h"

#include <cstdint>
#include <optional>

// The battery's health; fixed once built. Built from Fields (the defaults there only spare writing
// every field); a present maximumCapacityPercent is limited to 0...100, every other field is kept.
class BatteryHealth {
public:
    struct Fields {
        BatteryCondition condition = BatteryCondition::unknown;
        // Full-charge capacity as a percentage of the design capacity.
        std::optional<std::int64_t> maximumCapacityPercent{};
        BatteryHealthSource capacitySource = BatteryHealthSource::ioKit;
        std::optional<std::int64_t> cycleCount{};
        std::optional<std::int64_t> designCycleCount{};
        std::optional<std::int64_t> maxCapacityMah{};
        std::optional<std::int64_t> designCapacityMah{};
        std::optional<double> temperatureCelsius{};
        std::optional<std::int64_t> voltageMillivolts{};
        // Signed as the battery reports it: negative while discharging.
        std::optional<std::int64_t> amperageMilliamps{};
        // Rated power of the connected adapter.
        std::optional<std::int64_t> adapterWatts{};
        bool permanentFailure = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    explicit BatteryHealth(Fields fields);

    [[nodiscard]] const Fields& fields() const noexcept { return f_; }
    [[nodiscard]] BatteryCondition condition() const noexcept { return f_.condition; }
    [[nodiscard]] std::optional<std::int64_t> maximumCapacityPercent() const noexcept { return f_.maximumCapacityPercent; }
    [[nodiscard]] BatteryHealthSource capacitySource() const noexcept { return f_.capacitySource; }
    [[nodiscard]] std::optional<std::int64_t> cycleCount() const noexcept { return f_.cycleCount; }
    [[nodiscard]] std::optional<std::int64_t> designCycleCount() const noexcept { return f_.designCycleCount; }
    [[nodiscard]] std::optional<std::int64_t> maxCapacityMah() const noexcept { return f_.maxCapacityMah; }
    [[nodiscard]] std::optional<std::int64_t> designCapacityMah() const noexcept { return f_.designCapacityMah; }
    [[nodiscard]] std::optional<double> temperatureCelsius() const noexcept { return f_.temperatureCelsius; }
    [[nodiscard]] std::optional<std::int64_t> voltageMillivolts() const noexcept { return f_.voltageMillivolts; }
    [[nodiscard]] std::optional<std::int64_t> amperageMilliamps() const noexcept { return f_.amperageMilliamps; }
    [[nodiscard]] std::optional<std::int64_t> adapterWatts() const noexcept { return f_.adapterWatts; }
    [[nodiscard]] bool permanentFailure() const noexcept { return f_.permanentFailure; }

    // The capacity percentage / 100, limited to 0...1; none without a capacity.
    [[nodiscard]] std::optional<double> maximumCapacityFraction() const noexcept;
    // Voltage × amperage in watts, negative while discharging; none unless a voltage of at least
    // 1 mV and an amperage are both known.
    [[nodiscard]] std::optional<double> powerWatts() const noexcept;
    [[nodiscard]] HardwareHealthLevel level() const noexcept;

    // This registry-based health combined with the power report: the report's capacity and
    // condition win (a report condition of unknown does not), a set permanentFailure flag forces
    // that condition, the own cycle count wins over the report's. Without a report: unchanged.
    [[nodiscard]] BatteryHealth merging(const std::optional<SystemProfilerBatteryInfo>& systemProfiler) const;

    friend bool operator==(const BatteryHealth&, const BatteryHealth&) = default;

private:
    Fields f_;
};
