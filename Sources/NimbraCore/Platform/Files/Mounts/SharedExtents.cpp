/*
 * Tells how many bytes of a file lie in extents shared with other files. The file system's type is
 * checked first, so that one that cannot share blocks answers 0 without its extents being read.
 * Otherwise the extent map is fetched in batches through the FIEMAP ioctl and the lengths of the
 * extents flagged as shared are added up. The live reader puts a guarded open in front of this,
 * for callers that hold a folder and a name.
 */
#include "NimbraCore/Platform/Files/Mounts/SharedExtents.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The super-block magic numbers of the file systems that can give several files one block.
constexpr std::array<unsigned long, 4> sharingFileSystems{
    0x9123683EUL, // btrfs
    0x58465342UL, // XFS
    0xCA451A4EUL, // bcachefs
    0x7461636FUL, // OCFS2
};

constexpr unsigned extentsPerCall = 64;

// The ioctl fills one block of memory, a fiemap header followed directly by its extent array, so
// both are allocated together with room for extentsPerCall extents.
struct FiemapBuffer {
    FiemapBuffer() : bytes(sizeof(struct fiemap) + extentsPerCall * sizeof(struct fiemap_extent)) {}
    [[nodiscard]] struct fiemap* map() { return reinterpret_cast<struct fiemap*>(bytes.data()); }
    std::vector<unsigned char> bytes;
};

bool isSharing(const struct statfs& fs)
{
    // Passing through 32 bits drops a sign extension: the btrfs number has its top bit set and
    // would not match where f_type is a signed 32-bit value.
    const auto type = static_cast<unsigned long>(static_cast<std::uint32_t>(fs.f_type));
    for (const unsigned long sharing : sharingFileSystems) {
        if (type == sharing)
            return true;
    }
    return false;
}

} // namespace

bool SharedExtents::fileSystemMayShare(int fd)
{
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && isSharing(fs);
}

bool SharedExtents::fileSystemMayShare(const char* path)
{
    struct statfs fs {};
    return ::statfs(path, &fs) == 0 && isSharing(fs);
}

std::optional<std::int64_t> SharedExtents::sharedBytes(int fd)
{
    if (!fileSystemMayShare(fd))
        return std::int64_t(0);
    FiemapBuffer buffer;
    std::int64_t shared = 0;
    std::uint64_t start = 0;
    for (;;) {
        std::memset(buffer.bytes.data(), 0, buffer.bytes.size());
        struct fiemap* map = buffer.map();
        map->fm_start = start;
        // Reaches to the end of the file whatever its size; subtracting start keeps start + length
        // from overflowing.
        map->fm_length = std::numeric_limits<std::uint64_t>::max() - start;
        map->fm_extent_count = extentsPerCall;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return std::nullopt;
        if (map->fm_mapped_extents == 0)
            return shared;
        bool last = false;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            if ((extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0)
                shared += std::int64_t(extent.fe_length);
            last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST) != 0;
            // The next batch begins where the last extent seen ends, so none is counted twice.
            start = extent.fe_logical + extent.fe_length;
        }
        // A batch that is not full ends the map even when no extent carries the last flag.
        if (last || map->fm_mapped_extents < extentsPerCall)
            return shared;
    }
}

const SharedExtents::Reader& SharedExtents::live()
{
    static const Reader reader = [](int dir, const char* name) -> std::optional<std::int64_t> {
        // The entry lies on its folder's file system; only one that can share blocks is opened.
        if (!(dir == AT_FDCWD ? fileSystemMayShare(name) : fileSystemMayShare(dir)))
            return std::int64_t(0);
        // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the fstat below then
        // turns away whatever is not a regular file.
        const OwnedDescriptor fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return sharedBytes(fd.get());
    };
    return reader;
}
