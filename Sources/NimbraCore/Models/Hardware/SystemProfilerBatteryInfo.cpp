#include "NimbraCore/Models/Hardware/SystemProfilerBatteryInfo.h"

#include "NimbraCore/Models/Text/Percent.h"

SystemProfilerBatteryInfo::SystemProfilerBatteryInfo(std::optional<std::int64_t> maximumCapacityPercent,
                                                     BatteryCondition condition, std::optional<std::int64_t> cycleCount)
    : maximumCapacityPercent_(clampedPercent(maximumCapacityPercent))
    , condition_(condition)
    , cycleCount_(cycleCount)
{
}
