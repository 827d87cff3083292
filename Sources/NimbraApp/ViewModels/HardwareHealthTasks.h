#pragma once

#include "NimbraApp/ViewModels/TaskHandle.h"

#include <cstdint>
#include <optional>

// The hardware-health fetch in flight, if any, and the request counter that discards the results
// of superseded requests. The counter wraps.
struct HardwareHealthTasks {
    std::optional<TaskHandle> task;
    std::uint64_t generation = 0;
};
