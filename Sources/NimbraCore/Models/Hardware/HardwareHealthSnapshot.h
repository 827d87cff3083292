#pragma once

#include "NimbraCore/Models/Hardware/BatteryStatus.h"
#include "NimbraCore/Models/Hardware/SsdHealth.h"

#include <QDateTime>

#include <optional>

// The result of one hardware-health read. The store compares a new snapshot with the one it holds
// before publishing, so equality covers all three fields.
struct HardwareHealthSnapshot {
    std::optional<SsdHealth> ssd;
    // Its health field holds the battery's health record.
    std::optional<BatteryStatus> battery;
    QDateTime updatedAt;

    friend bool operator==(const HardwareHealthSnapshot&, const HardwareHealthSnapshot&) = default;
};
