/*
 * Lists the user's Trash folders by walking the mount table and checking each candidate path on
 * disk. live() gathers the inputs (home Trash, user id, a reader for the mount table), find()
 * turns them into a list, and holding() matches an item against such a list by path alone. Nothing
 * is kept between calls, so a list shows the mounts and folders as they were when find() ran.
 */
#include "NimbraCore/Infrastructure/Removal/TrashFolders.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Places/UserAccount.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <utility>

namespace {

// File systems of the kernel's own, which hold no one's files, and the automounter's, whose folders
// a look would mount.
constexpr std::array<std::string_view, 20> unlookedTypes = {
    "autofs",  "proc",      "sysfs",     "cgroup",   "cgroup2",     "devpts", "mqueue",
    "debugfs", "tracefs",   "securityfs", "pstore",  "bpf",         "configfs", "fusectl",
    "hugetlbfs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs",
};

using Identity = std::pair<dev_t, ino_t>;

std::optional<struct stat> entryItself(const std::string& path)
{
    // lstat describes a link itself and not its target, so the S_ISDIR tests of the callers turn
    // links away. Any failure, a missing path or a denied one, gives none.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

// The user's own Trash folder at the path: a folder (no link) of theirs, with a files/ folder (no link).
std::optional<Identity> ownTrashFolder(const std::string& path, uid_t uid)
{
    const auto folder = entryItself(path);
    const auto files = entryItself(path + "/files");
    if (!folder || !S_ISDIR(folder->st_mode) || folder->st_uid != uid || !files || !S_ISDIR(files->st_mode))
        return std::nullopt;
    // Device and inode name the folder whatever path leads to it, which is how find() recognises a
    // bind mount's second view.
    return Identity{folder->st_dev, folder->st_ino};
}

bool isSharedTrashRoot(const std::string& path)
{
    const auto shared = entryItself(path);
    // The sticky bit keeps users from deleting or renaming each other's entries in a folder that
    // all of them may write to.
    return shared && S_ISDIR(shared->st_mode) && (shared->st_mode & S_ISVTX) != 0;
}

std::string below(const std::string& top, const std::string& name)
{
    // The root is dropped before joining: "/" and ".Trash-1000" give "/.Trash-1000", not
    // "//.Trash-1000".
    return (top == "/" ? std::string() : top) + "/" + name;
}

bool isSameFolder(const FileURL& a, const FileURL& b)
{
    // stat follows links here, unlike entryItself, so a home named through a link still equals the
    // account's own. A path that cannot be examined equals nothing.
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

} // namespace

namespace TrashFolders {

Sources live(const FileURL& home)
{
    Sources sources;
    sources.homeTrash = BasePlaceRule::livePlaces(home).trashFolder();
    sources.uid = ::getuid();
    const auto account = UserAccount::homeFolder(sources.uid);
    if (account && isSameFolder(*account, home)) {
        // The table is read when find() calls this, not now, so the mounts are those of that
        // moment. For another home the function stays empty, and find() returns after the home
        // Trash.
        sources.mountTable = [] {
            return KernelFiles::read(FileURL::fromNative(MountBoundary::liveProcRoot).appendingNative("self/mountinfo"),
                                     std::size_t(16) << 20);
        };
    }
    return sources;
}

std::vector<TrashFolder> find(const Sources& sources)
{
    std::vector<TrashFolder> folders{{sources.homeTrash, sources.homeTrash.deletingLastComponent(), std::nullopt}};
    const std::optional<std::string> table = sources.mountTable ? sources.mountTable() : std::nullopt;
    if (!table)
        return folders;
    std::set<Identity> seen;
    // The home Trash is entered first, so a mount that shows the same folder again does not list
    // it twice. One that does not exist yet has no identity to enter.
    if (const auto home = entryItself(sources.homeTrash.native()))
        seen.insert({home->st_dev, home->st_ino});
    const std::string uid = std::to_string(sources.uid);
    for (const MountBoundary::Mount& mount : MountBoundary::mounts(*table)) {
        // The type is tested before any path below the mount is examined, as the examination alone
        // could trigger an automount.
        if (std::find(unlookedTypes.begin(), unlookedTypes.end(), mount.type) != unlookedTypes.end())
            continue;
        const FileURL top = FileURL::fromNative(mount.point);
        // Both layouts may exist on one volume: for user 1000 and /mnt/usb the candidates are
        // /mnt/usb/.Trash/1000, then /mnt/usb/.Trash-1000.
        std::vector<std::string> candidates;
        if (isSharedTrashRoot(below(mount.point, ".Trash")))
            candidates.push_back(below(mount.point, ".Trash/" + uid));
        candidates.push_back(below(mount.point, ".Trash-" + uid));
        for (const std::string& candidate : candidates) {
            const auto identity = ownTrashFolder(candidate, sources.uid);
            if (identity && seen.insert(*identity).second)
                folders.push_back({FileURL::fromNative(candidate), top, top});
        }
    }
    return folders;
}

std::optional<TrashFolder> holding(const std::vector<TrashFolder>& folders, const FileURL& item)
{
    // Only the direct parent is compared: /mnt/usb/.Trash-1000/files/a is held, files/a/b is not.
    const FileURL parent = item.deletingLastComponent();
    const auto found = std::find_if(folders.begin(), folders.end(),
                                    [&](const TrashFolder& folder) { return folder.files() == parent; });
    return found == folders.end() ? std::nullopt : std::optional(*found);
}

} // namespace TrashFolders
