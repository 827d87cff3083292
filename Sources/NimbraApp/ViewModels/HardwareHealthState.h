#pragma once

#include "NimbraCore/Models/Hardware/HardwareHealthSnapshot.h"

#include <optional>

// The hardware-health record the store publishes: the last reading (none until the first one
// arrives) and whether a reading is under way.
struct HardwareHealthState {
    std::optional<HardwareHealthSnapshot> snapshot;
    bool isLoading = false;

    friend bool operator==(const HardwareHealthState&, const HardwareHealthState&) = default;
};
