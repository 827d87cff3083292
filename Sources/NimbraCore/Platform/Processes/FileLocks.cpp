/*
 * Reads the holders and files out of a lock table's text, and searches an item and everything
 * below it for files with given inodes. The two halves meet in the device and inode pair: a lock
 * names its file only by these numbers, so finding its path means walking a tree and comparing
 * inodes on the same device.
 */
#include "NimbraCore/Platform/Processes/FileLocks.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using Listing = std::unique_ptr<DIR, DirCloser>;

// "08:02:131": the device's major and minor in hexadecimal, then the inode in decimal.
std::optional<std::pair<dev_t, ino_t>> deviceAndInode(std::string_view field)
{
    const std::size_t first = field.find(':');
    const std::size_t second = first == std::string_view::npos ? first : field.find(':', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto major = KernelFiles::parseHexadecimal(field.substr(0, first));
    const auto minor = KernelFiles::parseHexadecimal(field.substr(first + 1, second - first - 1));
    const auto inode = KernelFiles::parseUnsigned(field.substr(second + 1));
    // Larger numbers are refused before the casts to unsigned could cut them short.
    if (!major || !minor || !inode || *major > 0xfffff || *minor > 0xfffff)
        return std::nullopt;
    return std::pair{::makedev(unsigned(*major), unsigned(*minor)), ino_t(*inode)};
}

} // namespace

namespace FileLocks {

std::vector<FileLock> parse(std::string_view text)
{
    std::vector<FileLock> locks;
    KernelFiles::forEachLine(text, [&locks](std::string_view line) {
        const std::vector<std::string_view> fields = KernelFiles::fields(line);
        // id, class, mode, access, holder, device and inode, start, end
        if (fields.size() < 6 || fields[1] == "->")
            return;
        // Parsed as signed because the kernel writes -1 for locks that belong to an open file
        // description instead of a process.
        const auto holder = KernelFiles::parseInteger(fields[4]);
        const auto file = deviceAndInode(fields[5]);
        if (holder && file)
            locks.push_back({pid_t(*holder), file->first, file->second});
    });
    return locks;
}

// Stops at the first match and writes `foundInode` only then. `none` is given only after every
// folder on the device was listed; a folder that cannot be opened ends the search as `unreadable`,
// because a match might lie inside it.
Found findIn(const FileURL& item, dev_t device, const std::vector<ino_t>& inodes, ino_t* foundInode)
{
    const auto wanted = [&](ino_t inode) {
        if (std::find(inodes.begin(), inodes.end(), inode) == inodes.end())
            return false;
        if (foundInode)
            *foundInode = inode;
        return true;
    };
    struct stat st {};
    // An item that no longer exists cannot hold the file, so that is `none`; any other failure
    // leaves the question open.
    if (::lstat(item.c_str(), &st) != 0)
        return errno == ENOENT ? Found::none : Found::unreadable;
    // Inode numbers are unique only within one device, so equal numbers elsewhere mean nothing.
    if (st.st_dev != device)
        return Found::none;
    if (wanted(st.st_ino))
        return Found::found;
    if (!S_ISDIR(st.st_mode))
        return Found::none;
    const OwnedDescriptor root(::open(item.c_str(), noFollowFolderFlags));
    if (!root)
        return Found::unreadable;
    // Folders still to look into, by their path from the item: a wide tree holds no descriptor
    // open for each folder waiting.
    std::vector<std::string> folders{"."};
    // The last folder added is looked into first. Paths are opened relative to `root`, so the walk
    // stays in the opened folder even if the item is renamed meanwhile.
    while (!folders.empty()) {
        const std::string relative = std::move(folders.back());
        folders.pop_back();
        const OwnedDescriptor folder(::openat(root.get(), relative.c_str(), noFollowFolderFlags));
        struct stat own {};
        if (!folder || ::fstat(folder.get(), &own) != 0)
            return Found::unreadable;
        // Another file system is mounted here; its inodes could match by chance.
        if (own.st_dev != device)
            continue;
        const Listing listing = listingOf(folder.get());
        if (!listing)
            return Found::unreadable;
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // The listing already carries the inode, which saves a stat for each entry.
            if (wanted(entry->d_ino))
                return Found::found;
            // Some file systems report no entry type, and only then is the entry examined itself.
            // Symbolic links are not followed, so the walk cannot leave the tree or circle through
            // them.
            const bool folderEntry = entry->d_type == DT_DIR
                || (entry->d_type == DT_UNKNOWN && ::fstatat(folder.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISDIR(st.st_mode));
            if (folderEntry)
                folders.push_back(relative + '/' + entry->d_name);
        }
    }
    return Found::none;
}

} // namespace FileLocks
