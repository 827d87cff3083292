#pragma once

#include "NimbraCore/Models/Hardware/BatteryStatus.h"
#include "NimbraCore/Models/Metrics/DiskIOCounter.h"
#include "NimbraCore/Models/Hardware/FanStatus.h"
#include "NimbraCore/Models/Hardware/GpuStatus.h"
#include "NimbraCore/Models/Hardware/SsdHealth.h"
#include "NimbraCore/Models/Hardware/TemperatureReading.h"

#include <QList>

#include <optional>

// What the hardware-sensor reader returns for one scope; a field the scope did not ask for (or
// whose hardware is missing) stays absent or empty.
struct HardwareSensors {
    std::optional<BatteryStatus> battery;
    std::optional<GpuStatus> gpu;
    QList<FanStatus> fans;
    QList<TemperatureReading> temperatures;
    std::optional<DiskIOCounter> diskIO;
    std::optional<SsdHealth> ssdHealth;

    friend bool operator==(const HardwareSensors&, const HardwareSensors&) = default;
};
