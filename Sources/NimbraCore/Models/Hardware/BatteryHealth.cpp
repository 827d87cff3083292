#include "NimbraCore/Models/Hardware/BatteryHealth.h"

#include "NimbraCore/Models/Text/Percent.h"
#include "NimbraCore/Models/Text/UnitFraction.h"

BatteryHealth::BatteryHealth(Fields fields) : f_(std::move(fields))
{
    f_.maximumCapacityPercent = clampedPercent(f_.maximumCapacityPercent);
}

std::optional<double> BatteryHealth::maximumCapacityFraction() const noexcept
{
    if (!f_.maximumCapacityPercent)
        return std::nullopt;
    return clampedFraction(static_cast<double>(*f_.maximumCapacityPercent) / 100.0);
}

std::optional<double> BatteryHealth::powerWatts() const noexcept
{
    if (!f_.voltageMillivolts || *f_.voltageMillivolts < 1 || !f_.amperageMilliamps)
        return std::nullopt;
    // In double: the product of two 64-bit register values may not fit an integer.
    return static_cast<double>(*f_.voltageMillivolts) * static_cast<double>(*f_.amperageMilliamps) / 1'000'000.0;
}

HardwareHealthLevel BatteryHealth::level() const noexcept
{
    const auto capacity = f_.maximumCapacityPercent;
    if (f_.permanentFailure || f_.condition == BatteryCondition::serviceRecommended
        || f_.condition == BatteryCondition::permanentFailure || (capacity && *capacity < 80))
        return HardwareHealthLevel::critical;
    const bool cyclesSpent = f_.cycleCount && f_.designCycleCount && *f_.designCycleCount > 0
        && *f_.cycleCount >= *f_.designCycleCount;
    if (f_.condition == BatteryCondition::fair || cyclesSpent || (capacity && *capacity < 85))
        return HardwareHealthLevel::warning;
    return HardwareHealthLevel::healthy;
}

BatteryHealth BatteryHealth::merging(const std::optional<SystemProfilerBatteryInfo>& systemProfiler) const
{
    if (!systemProfiler)
        return *this;
    const SystemProfilerBatteryInfo& report = *systemProfiler;
    Fields merged = f_;
    if (report.maximumCapacityPercent()) {
        merged.maximumCapacityPercent = report.maximumCapacityPercent();
        merged.capacitySource = BatteryHealthSource::macOS;
    }
    if (f_.permanentFailure)
        merged.condition = BatteryCondition::permanentFailure;
    else if (report.condition() != BatteryCondition::unknown)
        merged.condition = report.condition();
    if (!merged.cycleCount)
        merged.cycleCount = report.cycleCount();
    return BatteryHealth(merged);
}
