#pragma once

#include "NimbraCore/Models/Hardware/BatteryCondition.h"
#include "NimbraCore/Models/Hardware/BatteryHealth.h"
#include "NimbraStatusKit/Readers/PowerSupply.h"

#include <cstdint>
#include <optional>
#include <string>

// The battery's health from its own registers as the kernel's power-supply class shows them:
// full-charge and design capacity (energy in µWh or charge in µAh), charge cycles, temperature,
// voltage, current and the driver's health verdict. Pure; any thread.
namespace BatteryHealthReader {

// None when the battery states nothing about its health (no cycles, capacities, temperature or
// voltage, and no condition can be told). The capacity source is always the battery's registers.
[[nodiscard]] std::optional<BatteryHealth> parse(const PowerSupply& battery, std::optional<std::int64_t> adapterWatts);

// Tenths of a degree Celsius; outside -20...100 °C gives none.
[[nodiscard]] std::optional<double> decodeTemperature(std::optional<std::int64_t> tenths);
// Milliamperes, positive while charging and negative while discharging, whatever sign the
// driver uses; from the power and voltage when the driver gives no current. Outside ±99,999 mA
// gives none.
[[nodiscard]] std::optional<std::int64_t> signedMilliamps(const PowerSupply& battery);
// A dead battery is a permanent failure; the driver's health text decides next ("Good" is
// normal; "Unspecified failure", "Over voltage" and "Over current" recommend service); otherwise
// the capacity: none is unknown, below 80 % recommends service, else normal.
[[nodiscard]] BatteryCondition resolveCondition(bool permanentFailure, const std::optional<std::string>& health,
                                                std::optional<std::int64_t> maximumCapacityPercent);

} // namespace BatteryHealthReader
