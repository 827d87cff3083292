#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The live progress of a cleanup or removal run; a default-constructed value is the idle one.
struct CleanupProgress {
    int completedItems = 0;
    int totalItems = 0;
    std::optional<QString> currentItemName;
    std::int64_t reclaimedBytes = 0; // succeeded outcomes only

    friend bool operator==(const CleanupProgress&, const CleanupProgress&) = default;
};
