/*
 * Reads a volume's size and free space, either as they stand or after a sync. Both readers turn
 * the statvfs counts into bytes through capacityFromStatvfs, then ask statfs for the file system's
 * type to tell what the withheld blocks are for. A failed statvfs throws, while a failed statfs
 * merely leaves the default reserve.
 */
#include "NimbraCore/Platform/Files/Mounts/VolumeCapacityReader.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

VolumeCapacityValues readVolumeCapacity(const FileURL& url)
{
    struct statvfs vfs {};
    if (::statvfs(url.c_str(), &vfs) != 0)
        throw std::system_error(errno, std::generic_category(), url.native());
    VolumeCapacityValues values = capacityFromStatvfs(vfs);
    struct statfs fs {};
    if (::statfs(url.c_str(), &fs) == 0)
        values.reserve = reserveOf(static_cast<unsigned long>(fs.f_type));
    return values;
}

VolumeSpaceSnapshot::Reserve reserveOf(unsigned long fileSystemType) noexcept
{
    return fileSystemType == BTRFS_SUPER_MAGIC ? VolumeSpaceSnapshot::Reserve::forMetadata : VolumeSpaceSnapshot::Reserve::forTheSystem;
}

VolumeCapacityValues readCommittedVolumeCapacity(const FileURL& url)
{
    // One descriptor serves the sync and both queries, so all three concern the same file system
    // even if the path changes meanwhile. The sync has to come before fstatvfs, or the figures
    // would miss what it commits.
    const OwnedDescriptor volume(::open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct statvfs vfs {};
    if (!volume)
        throw std::system_error(errno, std::generic_category(), url.native());
    // A file system that cannot write what it holds now still tells what it counts as free.
    (void)::syncfs(volume.get());
    if (::fstatvfs(volume.get(), &vfs) != 0)
        throw std::system_error(errno, std::generic_category(), url.native());
    VolumeCapacityValues values = capacityFromStatvfs(vfs);
    struct statfs fs {};
    if (::fstatfs(volume.get(), &fs) == 0)
        values.reserve = reserveOf(static_cast<unsigned long>(fs.f_type));
    return values;
}

VolumeCapacityValues capacityFromStatvfs(const struct statvfs& vfs) noexcept
{
    // Block counts are in fragments: 1,000 blocks with f_frsize 4096 make 4,096,000 bytes, even if
    // f_bsize is larger.
    const auto unit = std::int64_t(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    VolumeCapacityValues values;
    values.totalCapacity = std::int64_t(vfs.f_blocks) * unit;
    values.availableCapacity = std::int64_t(vfs.f_bavail) * unit;
    values.freeCapacity = std::int64_t(vfs.f_bfree) * unit;
    return values;
}
