#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"

#include "NimbraCore/Platform/Files/Identity/InodeGeneration.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fcntl.h>

// Kernel headers before 6.8 do not name the unique mount id; a kernel that does not know the bit
// leaves it out of its answer.
#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

namespace {

constexpr unsigned identityMask = STATX_TYPE | STATX_INO;
constexpr unsigned mountMask = STATX_MNT_ID | STATX_MNT_ID_UNIQUE;

bool isFileOrFolder(std::uint32_t type)
{
    return type == S_IFREG || type == S_IFDIR;
}

// The key and the type from statx, and the birth time when the file system gives one.
ItemIdentity identityOfStatx(const struct statx& sx, bool useBirthTime)
{
    ItemIdentity identity{FileKey{std::uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor)), sx.stx_ino},
                          std::uint32_t(sx.stx_mode & S_IFMT), {}};
    if (useBirthTime && (sx.stx_mask & STATX_BTIME) != 0)
        identity.birth.time = EntryBirth::Time{sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
    if ((sx.stx_mask & mountMask) != 0)
        identity.mount = sx.stx_mnt_id;
    return identity;
}

// Where statx is refused (a sandbox's system-call filter answers EPERM; glibc itself stands in
// for a kernel without it) fstatat still tells the key and the type.
std::optional<ItemIdentity> fstatatIdentity(int folder, const char* name, int flags)
{
    struct stat st {};
    if (::fstatat(folder, name, &st, flags | AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return ItemIdentity{FileKey::of(st), std::uint32_t(st.st_mode & S_IFMT), {}};
}

// statx stands for fstatat here, which never triggers an automount of the entry it describes.
std::optional<ItemIdentity> statxIdentity(int folder, const char* name, int flags, bool useBirthTime, struct statx& sx)
{
    const unsigned wanted = identityMask | mountMask | (useBirthTime ? STATX_BTIME : 0U);
    if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &sx) != 0)
        return errno == EPERM || errno == ENOSYS ? fstatatIdentity(folder, name, flags) : std::nullopt;
    if ((sx.stx_mask & identityMask) != identityMask) {
        errno = EIO;
        return std::nullopt;
    }
    return identityOfStatx(sx, useBirthTime);
}

} // namespace

std::optional<ItemIdentity> ItemIdentityReading::at(int folder, const char* name, BirthSources sources)
{
    struct statx sx {};
    std::optional<ItemIdentity> identity = statxIdentity(folder, name, 0, sources.birthTime, sx);
    if (!identity || !sources.generation || !isFileOrFolder(identity->type))
        return identity;
    identity->birth.generation =
        InodeGeneration::ofEntry(folder, name, identity->type == S_IFDIR, identity->key.device, identity->key.inode);
    return identity;
}

std::optional<ItemIdentity> ItemIdentityReading::ofDescriptor(int descriptor, BirthSources sources)
{
    struct statx sx {};
    std::optional<ItemIdentity> identity = statxIdentity(descriptor, "", AT_EMPTY_PATH, sources.birthTime, sx);
    if (!identity || !sources.generation || !isFileOrFolder(identity->type))
        return identity;
    identity->birth.generation = InodeGeneration::ofDescriptor(descriptor, identity->type == S_IFDIR);
    return identity;
}

std::optional<ItemIdentity> ItemIdentityReading::ofEntry(const FileURL& url)
{
    if (url.isEmpty())
        return std::nullopt;
    return at(AT_FDCWD, url.c_str());
}
