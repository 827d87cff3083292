/*
 * Reaches a path's parent by opening each folder relative to the one before, so each step starts
 * from a folder held open and not from the path's text. openFolders() reports how far it came and
 * why it stopped. walk() gives it everything but the last component, has a failure turned into an
 * exception, and then looks at the leaf from inside the open parent.
 */
#include "NimbraCore/Infrastructure/ValidatedPathWalker.h"

#include "NimbraCore/Models/SafetyViolationError.h"
#include "NimbraCore/Platform/OwnedDescriptor.h"

#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace ValidatedPathWalker {

namespace {

[[noreturn]] void throwForParent(int error, int folder, const std::string& component, const FileURL& target)
{
    if (error == ENOTDIR) {
        // A link opened as a folder without following it can fail with ENOTDIR, just as a plain
        // file does, so a second look is needed to tell the two apart.
        struct stat st {};
        if (::fstatat(folder, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            throw SafetyViolationError::symlinkRejected(target);
        throw SafetyViolationError::unresolvedPath(target);
    }
    if (error == ENOENT)
        throw SafetyViolationError::unresolvedPath(target);
    if (error == ELOOP)
        throw SafetyViolationError::symlinkRejected(target);
    // Other errors, such as a folder without search permission, land here.
    throw SafetyViolationError::blocklistedSegment(target, QStringLiteral("unreadable-component"));
}

} // namespace

FolderWalk openFolders(const std::vector<std::string>& components, std::size_t count)
{
    FolderWalk walk;
    walk.folder.reset(::open("/", noFollowFolderFlags));
    if (!walk.folder) {
        // failedIndex keeps its npos here, which is how walk() tells a failure at "/" from one at
        // a component.
        walk.error = errno;
        return walk;
    }
    // The second bound lets a count beyond the list open all of it instead of reading past its
    // end.
    for (std::size_t i = 0; i < count && i < components.size(); ++i) {
        const int next = ::openat(walk.folder.get(), components[i].c_str(), noFollowFolderFlags);
        if (next < 0) {
            walk.error = errno;
            walk.failedIndex = i;
            return walk;
        }
        walk.folder.reset(next);
    }
    return walk;
}

ValidatedLocation walk(const std::vector<std::string>& components, const FileURL& target, bool allowSymlinkLeaf,
                       std::optional<std::uint32_t> expectedOwnerUID, bool regularOrDirectoryOnly)
{
    if (components.empty())
        throw SafetyViolationError::unresolvedPath(target);
    // For the components home, docs and a.txt this opens home and docs. The emptiness check above
    // must come first, or the subtraction would wrap.
    FolderWalk parents = openFolders(components, components.size() - 1);
    if (parents.error != 0 && parents.failedIndex == std::string::npos)
        throw SafetyViolationError::blocklistedSegment(target, QStringLiteral("unreadable-root"));
    if (parents.error != 0)
        throwForParent(parents.error, parents.folder.get(), components[parents.failedIndex], target);

    const std::string& leaf = components.back();
    struct stat st {};
    bool leafExists = true;
    if (::fstatat(parents.folder.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only ENOENT shows that the leaf is missing; after another error its state is unknown, so
        // the walk is refused.
        if (errno != ENOENT)
            throw SafetyViolationError::blocklistedSegment(target, QStringLiteral("unreadable-component"));
        leafExists = false;
    } else if (S_ISLNK(st.st_mode) && !allowSymlinkLeaf) {
        throw SafetyViolationError::symlinkRejected(target);
    }
    return ValidatedLocation(std::move(parents.folder), leaf, leafExists, expectedOwnerUID, regularOrDirectoryOnly);
}

} // namespace ValidatedPathWalker
