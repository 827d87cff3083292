#include "NimbraCore/Platform/Files/Mounts/VolumeCapacityReader.h"

#include <cerrno>
#include <system_error>

VolumeCapacityValues readVolumeCapacity(const FileURL& url)
{
    struct statvfs vfs {};
    if (::statvfs(url.c_str(), &vfs) != 0)
        throw std::system_error(errno, std::generic_category(), url.native());
    return capacityFromStatvfs(vfs);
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
