#pragma once

#include "NimbraApp/ViewModels/TaskHandle.h"

#include <cstdint>
#include <optional>

// The Trash refresh in flight, if any, and the number of the latest refresh request or
// cancellation; a result is applied only while its generation is still the latest.
struct TrashRefreshControl {
    std::optional<TaskHandle> task;
    std::int64_t generation = 0; // only grows
};
