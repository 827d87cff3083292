#include "NimbraCore/Models/Hardware/BatteryStatus.h"

#include "NimbraCore/Models/Text/UnitFraction.h"

namespace {

BatteryHealth healthFromReport(const SystemProfilerBatteryInfo& report)
{
    BatteryHealth::Fields fields;
    fields.condition = report.condition();
    fields.maximumCapacityPercent = report.maximumCapacityPercent();
    fields.capacitySource = BatteryHealthSource::macOS;
    fields.cycleCount = report.cycleCount();
    return BatteryHealth(fields);
}

} // namespace

BatteryStatus::BatteryStatus(double fraction, bool isCharging, bool isPluggedIn,
                             std::optional<std::int64_t> minutesRemaining, std::optional<BatteryHealth> health)
    : fraction_(clampedFraction(fraction))
    , isCharging_(isCharging)
    , isPluggedIn_(isPluggedIn)
    , minutesRemaining_(minutesRemaining)
    , health_(std::move(health))
{
}

BatteryStatus BatteryStatus::merging(const std::optional<SystemProfilerBatteryInfo>& systemProfiler) const
{
    if (!systemProfiler)
        return *this;
    BatteryHealth merged = health_ ? health_->merging(systemProfiler) : healthFromReport(*systemProfiler);
    return BatteryStatus(fraction_, isCharging_, isPluggedIn_, minutesRemaining_, std::move(merged));
}
