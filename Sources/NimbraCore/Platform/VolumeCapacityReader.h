#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <cstdint>
#include <optional>

// The capacity figures a volume reports; a figure the volume does not report stays absent.
struct VolumeCapacityValues {
    std::optional<std::int64_t> totalCapacity;
    std::optional<std::int64_t> availableCapacity;
    // Available space counting what the system could free on demand.
    std::optional<std::int64_t> availableCapacityForImportantUsage;
};

// Reads the volume that holds url (Linux: statvfs; total = blocks × fragment size, available = the
// blocks available to unprivileged users; nothing reports space freed on demand, so that figure
// stays absent). Throws std::system_error when the volume cannot be queried.
[[nodiscard]] VolumeCapacityValues readVolumeCapacity(const FileURL& url);
