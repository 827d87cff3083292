#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"

#include <sys/statvfs.h>

#include <cstdint>
#include <optional>

// The capacity figures a volume reports; a figure the volume does not report stays absent.
struct VolumeCapacityValues {
    std::optional<std::int64_t> totalCapacity;
    // What an unprivileged user may still write.
    std::optional<std::int64_t> availableCapacity;
    // Available space counting what the system could free on demand.
    std::optional<std::int64_t> availableCapacityForImportantUsage;
    // Every free block, also those the user may not write.
    std::optional<std::int64_t> freeCapacity = std::nullopt;
    // What the free blocks beyond the available ones are kept for (reserveOf).
    VolumeSpaceSnapshot::Reserve reserve = VolumeSpaceSnapshot::Reserve::forTheSystem;
};

// Reads the volume that holds url (Linux: statvfs, through capacityFromStatvfs, and the file
// system's type from statfs). Throws std::system_error when the volume cannot be queried.
[[nodiscard]] VolumeCapacityValues readVolumeCapacity(const FileURL& url);
// The same once the file system has written out what it holds (syncfs): btrfs, for one, counts the
// blocks of removed files as free only when it commits, up to half a minute later. Blocks while the
// file system writes; call it off the GUI thread.
[[nodiscard]] VolumeCapacityValues readCommittedVolumeCapacity(const FileURL& url);
// The figures of one statvfs answer: total = blocks, free = free blocks, available = the blocks
// available to unprivileged users, each times the fragment size (the block size when that is 0);
// nothing reports space freed on demand, so that figure stays absent.
[[nodiscard]] VolumeCapacityValues capacityFromStatvfs(const struct statvfs& vfs) noexcept;
// What a file system of that type (statfs's f_type) keeps its free but unavailable blocks for:
// btrfs holds them back to allocate its metadata; ext2/3/4 reserve them for root, and so does any
// other that reports such blocks.
[[nodiscard]] VolumeSpaceSnapshot::Reserve reserveOf(unsigned long fileSystemType) noexcept;
