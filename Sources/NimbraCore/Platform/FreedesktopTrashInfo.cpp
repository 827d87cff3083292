/*
 * Deletes a trashed item's description by opening the Trash folder piece by piece, then checking
 * and unlinking relative to the open folder descriptors rather than by a full path again.
 */
#include "NimbraCore/Platform/FreedesktopTrashInfo.h"

#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/ValidatedPathWalker.h"
#include "NimbraCore/Platform/OwnedDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPlainEntryName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

namespace FreedesktopTrashInfo {

int removeForGoneEntry(const FileURL& trashFolder, const std::string& entryName)
{
    const std::string infoName = entryName + ".trashinfo";
    // The suffix takes 10 bytes, so with a NAME_MAX of 255 an entry name of 246 bytes can have no
    // description file: nothing to remove, not an error.
    if (!isPlainEntryName(entryName) || infoName.size() > NAME_MAX)
        return 0;
    const auto pieces = SafetyBlocklistRules::pathPieces(trashFolder);
    if (!trashFolder.isAbsolute() || !std::all_of(pieces.begin(), pieces.end(), isPlainEntryName))
        return EINVAL;
    const auto walk = ValidatedPathWalker::openFolders(pieces, pieces.size());
    if (walk.error != 0)
        return walk.error == ENOENT ? 0 : walk.error;

    struct stat st {};
    const OwnedDescriptor files(::openat(walk.folder.get(), "files", noFollowFolderFlags));
    // Without following links, a trashed link whose target is missing still counts as present and
    // keeps its description.
    if (files && ::fstatat(files.get(), entryName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    const OwnedDescriptor info(::openat(walk.folder.get(), "info", noFollowFolderFlags));
    if (!info)
        return errno == ENOENT ? 0 : errno;
    if (::fstatat(info.get(), infoName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode))
        return EPERM;
    // ENOENT here means the description vanished after the check above, which is the result
    // wanted.
    if (::unlinkat(info.get(), infoName.c_str(), 0) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

} // namespace FreedesktopTrashInfo
