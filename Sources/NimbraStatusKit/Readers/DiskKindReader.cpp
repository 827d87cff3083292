#include "NimbraStatusKit/Readers/DiskKindReader.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <QDir>

#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

DiskKindReader::DiskKindReader(SystemRoots roots) : roots_(std::move(roots)) {}

DiskKind DiskKindReader::kindOf(const FileURL& path) const
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return DiskKind::other;
    return kindOf(major(info.st_dev), minor(info.st_dev));
}

DiskKind DiskKindReader::kindOf(unsigned int major, unsigned int minor) const
{
    // Btrfs, network and memory file systems have device numbers of major 0 with no block device.
    const FileURL device =
        roots_.sys.appendingNative("dev/block/" + std::to_string(major) + ':' + std::to_string(minor));
    // A partition has no queue of its own; its folder lies inside the whole disk's.
    const FileURL disk = KernelFiles::exists(device.appendingNative("partition")) ? device.appendingNative("..") : device;
    const auto rotational = KernelFiles::readUnsigned(disk.appendingNative("queue/rotational"));
    return rotational == 0 ? DiskKind::solidState : DiskKind::other;
}

DiskKind DiskKindReader::home()
{
    static const DiskKind kind = DiskKindReader().kindOf(FileURL::fromPath(QDir::homePath()));
    return kind;
}
