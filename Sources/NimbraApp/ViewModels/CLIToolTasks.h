#pragma once

#include "NimbraApp/ViewModels/TaskHandle.h"

#include <cstdint>
#include <optional>

// The loads of the command-line package tab in flight and their generation counters.
struct CLIToolTasks {
    std::optional<TaskHandle> load;
    std::optional<TaskHandle> leftovers;
    std::int64_t loadGeneration = 0;
    std::int64_t leftoversGeneration = 0;
};
