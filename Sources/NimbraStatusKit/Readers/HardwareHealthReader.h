#pragma once

#include "NimbraCore/Models/Hardware/HardwareHealthSnapshot.h"

#include <functional>
#include <optional>
#include <stop_token>

// One hardware-health snapshot for the main window's card: the NVMe drive's health, the battery's
// status and health, and what the system's power service says about the battery (through the
// shared SystemProfilerBatteryCache, so the slow question is asked at most every ten minutes
// unless forced). Blocks while it reads: the store calls it from a worker. Never fails; missing
// hardware leaves its part empty.
namespace HardwareHealthReader {

struct Sources {
    std::function<std::optional<SsdHealth>()> readSsd;
    std::function<std::optional<BatteryStatus>()> readBattery;
    // Takes the force flag.
    std::function<std::optional<SystemProfilerBatteryInfo>(bool forceRefresh)> readBatteryProfile;

    // The live SSD and battery readers and the shared cache over the power service.
    [[nodiscard]] static Sources live();
};

// SSD first, then battery; the power service is asked only when there is a battery and stop has
// not been requested by then. updatedAt is taken after all reading.
[[nodiscard]] HardwareHealthSnapshot read(bool forceRefresh, const Sources& sources, std::stop_token stop = {});
[[nodiscard]] HardwareHealthSnapshot read(bool forceRefresh);

} // namespace HardwareHealthReader
