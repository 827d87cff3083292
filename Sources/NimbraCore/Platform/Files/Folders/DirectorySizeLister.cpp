#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"

#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/EntryExamination.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Mounts/SharedBlockSampler.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace {

// Leaves room below PATH_MAX so that every piece, with its terminator, is accepted.
constexpr std::size_t pieceLimit = PATH_MAX - 256;

// Opens a path too long for one open call: its leading pieces are resolved one after another,
// each relative to the previous one, and only the final piece gets the caller's flags.
OwnedDescriptor openPiecewise(std::string_view path, int finalFlags)
{
    OwnedDescriptor base;
    int at = AT_FDCWD;
    while (path.size() > pieceLimit) {
        const auto cut = path.rfind('/', pieceLimit);
        if (cut == std::string_view::npos || cut == 0) {
            errno = ENAMETOOLONG;
            return {};
        }
        const std::string piece(path.substr(0, cut));
        OwnedDescriptor next(::openat(at, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next)
            return {};
        base = std::move(next);
        at = base.get();
        path.remove_prefix(cut + 1);
    }
    return OwnedDescriptor(::openat(at, std::string(path).c_str(), finalFlags));
}

OwnedDescriptor openListedFolder(const std::string& path, bool followRoot)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followRoot ? 0 : O_NOFOLLOW);
    OwnedDescriptor fd(::open(path.c_str(), flags));
    if (!fd && errno == ENAMETOOLONG)
        fd = openPiecewise(path, flags);
    return fd;
}

std::int64_t blockBytes(const struct stat& st)
{
    return st.st_blocks > 0 ? std::int64_t(st.st_blocks) * 512 : 0;
}

// An entry that is not a folder, `name` of the open folder `fd`: one with several names is claimed
// once per walk; a regular file with one name is met by the sampler of shared blocks.
void addEntry(DirectorySizeListing& listing, const struct stat& st, int fd, const char* name, SharedBlockSampler* shared)
{
    if (st.st_nlink >= 2 && st.st_ino != 0) {
        listing.hardLinks.push_back({FileKey::of(st), blockBytes(st), std::uint64_t(st.st_nlink)});
        return;
    }
    listing.bytes += blockBytes(st);
    if (shared && S_ISREG(st.st_mode))
        shared->meet(fd, name, blockBytes(st));
}

// A folder that could not be opened (no permission, say) still occupies its own blocks, and its
// removal frees them. One that cannot be examined either (it lies in a folder that can be listed
// but not entered) is counted as far as it can be: not at all, and said to be unreadable all the
// same, since what it holds was never seen.
void addUnopenedFolder(DirectorySizeListing& listing, const std::string& path, bool followRoot, std::uint64_t device)
{
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR || error == ELOOP)
        return;
    struct stat st {};
    if (!DirectorySizeLister::statPath(path, followRoot, st)) {
        if (errno != ENOENT && errno != ENOTDIR)
            listing.unreadable = error;
        return;
    }
    if (S_ISDIR(st.st_mode) && std::uint64_t(st.st_dev) == device) {
        listing.bytes += blockBytes(st);
        listing.unreadable = error;
    }
}

} // namespace

bool DirectorySizeLister::statFolder(int fd, struct stat& st, bool& mountRoot)
{
    mountRoot = false;
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MODE | STATX_INO | STATX_BLOCKS, &sx) == 0) {
        st = {};
        st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        st.st_ino = sx.stx_ino;
        st.st_mode = sx.stx_mode;
        st.st_blocks = blkcnt_t(sx.stx_blocks);
        mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        return true;
    }
#endif
    return ::fstat(fd, &st) == 0;
}

bool DirectorySizeLister::statPath(const std::string& path, bool followLink, struct stat& st)
{
    const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::fstatat(AT_FDCWD, path.c_str(), &st, flags) == 0)
        return true;
    if (errno != ENAMETOOLONG)
        return false;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    const OwnedDescriptor parent = openPiecewise(std::string_view(path).substr(0, slash == 0 ? 1 : slash),
                                                 O_PATH | O_DIRECTORY | O_CLOEXEC);
    return parent && ::fstatat(parent.get(), path.c_str() + slash + 1, &st, flags) == 0;
}

DirectorySizeListing DirectorySizeLister::list(const std::string& path, bool followRoot, std::uint64_t device,
                                               char* buffer, ListingWatch* watch, SharedBlockSampler* shared)
{
    DirectorySizeListing listing;
    const OwnedDescriptor fd = openListedFolder(path, followRoot);
    if (!fd) {
        addUnopenedFolder(listing, path, followRoot, device);
        return listing;
    }
    struct stat self {};
    bool mountRoot = false;
    // Checked on the open descriptor, so a folder that became a mount point after it was listed
    // is still left out.
    if (!statFolder(fd.get(), self, mountRoot) || std::uint64_t(self.st_dev) != device || (mountRoot && !followRoot))
        return listing;
    listing.bytes = blockBytes(self);

    // An entry listed but not examined (a folder that can be listed but not entered) adds nothing,
    // and what it is was never seen: the folder's contents are not all counted.
    int unexamined = 0;
    const int error = forEachDirectoryEntry(fd.get(), buffer, bufferSize, [&](std::string_view name, unsigned char type) {
        if (type == DT_DIR) {
            if (watch)
                watch->saw(path, fd.get(), name, S_IFDIR, nullptr);
            listing.subdirectories.push_back(FolderNames::childPath(path, name));
            return;
        }
        struct stat st {};
        if (::fstatat(fd.get(), name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                unexamined = errno;
            return;
        }
        if (watch)
            watch->saw(path, fd.get(), name, st.st_mode & S_IFMT, &st);
        if (S_ISDIR(st.st_mode))
            listing.subdirectories.push_back(FolderNames::childPath(path, name));
        else if (std::uint64_t(st.st_dev) == device)
            addEntry(listing, st, fd.get(), name.data(), shared);
    });
    listing.unreadable = error != 0 ? error : unexamined;
    if (watch)
        watch->listed(path, fd.get());
    return listing;
}

bool DirectorySizeLister::listExamined(const std::string& path, bool root, std::uint64_t device, int foreignLevels,
                                       const EntryExamination::EntryCheck& refuses, char* buffer, DirectorySizeListing& listing,
                                       SharedBlockSampler* shared)
{
    const OwnedDescriptor fd = openListedFolder(path, false);
    struct stat self {};
    bool mountRoot = false;
    if (!fd || !statFolder(fd.get(), self, mountRoot))
        return false;
    // Removal leaves a bind mount alone, so it adds nothing; what it holds is still judged.
    if (mountRoot && !root)
        return EntryExamination::folderPasses(fd.get(), ".", foreignLevels + 1, refuses);
    listing.bytes += blockBytes(self);
    bool passed = true;
    std::vector<std::string> foreign;
    const int error = forEachDirectoryEntry(fd.get(), buffer, bufferSize, [&](std::string_view name, unsigned char) {
        if (!passed)
            return;
        struct stat st {};
        const EntryExamination::Verdict verdict = EntryExamination::examine(fd.get(), name, refuses, st);
        if (verdict != EntryExamination::Verdict::passes) {
            passed = verdict == EntryExamination::Verdict::vanished;
            return;
        }
        const bool here = std::uint64_t(st.st_dev) == device;
        if (S_ISDIR(st.st_mode) && here)
            listing.subdirectories.push_back(FolderNames::childPath(path, name));
        else if (S_ISDIR(st.st_mode) && foreignLevels > 0)
            foreign.emplace_back(name);
        else if (!S_ISDIR(st.st_mode) && here)
            addEntry(listing, st, fd.get(), name.data(), shared);
    });
    if (!passed || error != 0)
        return false;
    return std::all_of(foreign.begin(), foreign.end(), [&](const std::string& name) {
        return EntryExamination::folderPasses(fd.get(), name.c_str(), foreignLevels, refuses);
    });
}
