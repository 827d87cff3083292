/*
 * Turns a volume's raw capacity figures into a snapshot. snapshot() only calls the reader and
 * leaves the arithmetic to snapshotFrom(), which touches no volume and so also works on figures
 * obtained elsewhere.
 */
#include "NimbraCore/Infrastructure/SystemFigures/VolumeSpaceMonitor.h"

#include <algorithm>

VolumeSpaceSnapshot VolumeSpaceMonitor::snapshot(const FileURL& url, bool includePurgeable, const CapacityReader& reader)
{
    return snapshotFrom(reader(url), includePurgeable);
}

VolumeSpaceSnapshot VolumeSpaceMonitor::snapshotFrom(const VolumeCapacityValues& values, bool includePurgeable) noexcept
{
    VolumeSpaceSnapshot snapshot;
    snapshot.totalBytes = values.totalCapacity.value_or(0);
    snapshot.freeBytes = values.availableCapacity.value_or(0);
    // With 50 GB of free blocks and 45 GB available, 5 GB are reserved.
    if (values.freeCapacity)
        snapshot.reservedBytes = std::max<std::int64_t>(*values.freeCapacity - snapshot.freeBytes, 0);
    snapshot.reserve = values.reserve;
    if (includePurgeable) {
        // Falling back to the free space makes the difference below 0 when the figure is missing.
        const std::int64_t important = values.availableCapacityForImportantUsage.value_or(snapshot.freeBytes);
        snapshot.purgeableBytes = std::max<std::int64_t>(important - snapshot.freeBytes, 0);
    }
    return snapshot;
}

bool VolumeSpaceMonitor::isLowOnSpace(const VolumeSpaceSnapshot& snapshot, std::int64_t thresholdBytes) noexcept
{
    return snapshot.freeBytes < thresholdBytes;
}
