#pragma once

#include "NimbraCore/Models/BatteryStatus.h"
#include "NimbraCore/Models/DiskIOCounter.h"
#include "NimbraCore/Models/FanStatus.h"
#include "NimbraCore/Models/GpuStatus.h"
#include "NimbraCore/Models/SsdHealth.h"
#include "NimbraCore/Models/TemperatureReading.h"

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
