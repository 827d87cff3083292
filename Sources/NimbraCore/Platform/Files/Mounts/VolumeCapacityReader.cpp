#include "NimbraCore/Platform/Files/Mounts/VolumeCapacityReader.h"

#include <linux/magic.h>
#include <sys/vfs.h>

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

VolumeCapacityValues capacityFromStatvfs(const struct statvfs& vfs) noexcept
{
    const auto unit = std::int64_t(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    VolumeCapacityValues values;
    values.totalCapacity = std::int64_t(vfs.f_blocks) * unit;
    values.availableCapacity = std::int64_t(vfs.f_bavail) * unit;
    values.freeCapacity = std::int64_t(vfs.f_bfree) * unit;
    return values;
}
