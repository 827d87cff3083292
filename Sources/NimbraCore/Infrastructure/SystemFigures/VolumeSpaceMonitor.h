#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"
#include "NimbraCore/Platform/Files/Mounts/VolumeCapacityReader.h"

#include <cstdint>
#include <functional>

// Capacity, free and purgeable space of the volume that holds a location. Stateless; callable from
// any thread.
namespace VolumeSpaceMonitor {
using CapacityReader = std::function<VolumeCapacityValues(const FileURL&)>;

// Throws what the reader throws when the volume cannot be queried (the live reader:
// std::system_error); a figure the volume does not report becomes 0. Free space is the available
// space; reserved space is the free blocks beyond it (never negative). Purgeable space is the space
// available for important usage beyond the free space (never negative), and 0 without
// includePurgeable or when the volume does not report that figure.
[[nodiscard]] VolumeSpaceSnapshot snapshot(const FileURL& url, bool includePurgeable,
                                           const CapacityReader& reader = readVolumeCapacity);
[[nodiscard]] VolumeSpaceSnapshot snapshotFrom(const VolumeCapacityValues& values, bool includePurgeable) noexcept;
// Free (available) space strictly below the threshold.
[[nodiscard]] bool isLowOnSpace(const VolumeSpaceSnapshot& snapshot, std::int64_t thresholdBytes) noexcept;
} // namespace VolumeSpaceMonitor
