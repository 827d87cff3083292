/*
 * Reaches the parent folder of a path without following a link, then examines the leaf relative to
 * that folder's descriptor. walk() gets the parent either from openFolders(), whose descriptor the
 * result owns, or from a FolderChain, which normally lends one of its own. Both report failure as
 * an errno and, past the root, a component index, which walk() turns into a SafetyViolationError.
 * The chain may close folders on its next call, so a borrowed parent must be finished with by
 * then.
 */
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"

#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QString>

#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>

namespace ValidatedPathWalker {

namespace {

[[noreturn]] void throwForParent(int error, int folder, const std::string& component, const FileURL& target)
{
    // Opening a link as a folder without following it can fail with ENOTDIR, the same errno as for
    // a plain file, so the entry itself is examined to tell the two apart.
    if (error == ENOTDIR) {
        struct stat st {};
        if (::fstatat(folder, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            throw SafetyViolationError::symlinkRejected(target);
        throw SafetyViolationError::unresolvedPath(target);
    }
    if (error == ENOENT)
        throw SafetyViolationError::unresolvedPath(target);
    if (error == ELOOP)
        throw SafetyViolationError::symlinkRejected(target);
    throw SafetyViolationError::blocklistedSegment(target, QStringLiteral("unreadable-component"));
}

// The folder of the first `count` components opened in one call that refuses any link on the way
// (openat2's RESOLVE_NO_SYMLINKS), as the walk from "/" one folder at a time does in a call or two
// per folder; -1 with errno where that fails or the kernel lacks openat2, and the walk then
// answers (for which component, and why).
int openInOneCall(const std::vector<std::string>& components, std::size_t count)
{
    std::string path;
    for (std::size_t i = 0; i < count; ++i)
        path.append("/").append(components[i]);
    if (path.empty())
        path = "/";
    struct open_how how {};
    // The cast through unsigned keeps a set top bit from being sign-extended into the 64-bit
    // field, since openat2 rejects flag bits it does not know.
    how.flags = std::uint64_t(unsigned(noFollowFolderFlags));
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
}

} // namespace

FolderWalk openFolders(const std::vector<std::string>& components, std::size_t count)
{
    FolderWalk walk;
    count = std::min(count, components.size());
    if (const int folder = openInOneCall(components, count); folder >= 0) {
        walk.folder.reset(folder);
        return walk;
    }
    // A failure here leaves failedIndex at npos, which is how walk() tells an unreadable root from
    // a failing component.
    walk.folder.reset(::open("/", noFollowFolderFlags));
    if (!walk.folder) {
        walk.error = errno;
        return walk;
    }
    for (std::size_t i = 0; i < count && i < components.size(); ++i) {
        const int next = ::openat(walk.folder.get(), components[i].c_str(), noFollowFolderFlags);
        if (next < 0) {
            walk.error = errno;
            walk.failedIndex = i;
            return walk;
        }
        // The parent is let go once its child is open. On the failure path above it stays open,
        // because throwForParent() looks the component up in it.
        walk.folder.reset(next);
    }
    return walk;
}

FolderWalk FolderChain::open(const std::vector<std::string>& components, std::size_t count)
{
    count = std::min(count, components.size());
    // Several steps judge at once, each through chains of its own, beside walks that hold folders
    // open: a rare deeper path takes the plain walk rather than hold a descriptor per level.
    constexpr std::size_t deepestKept = 24;
    if (count > deepestKept)
        return openFolders(components, count);
    FolderWalk walk;
    if (folders_.empty()) {
        OwnedDescriptor root(::open("/", noFollowFolderFlags));
        if (!root) {
            walk.error = errno;
            return walk;
        }
        folders_.push_back(std::move(root));
    }
    // Keeps the leading folders both paths share. After a/b/c, a request for a/b/d gives kept = 2:
    // names_ shrinks to a, b and folders_ to "/", a, b, so d alone is opened. folders_ must stay
    // one longer than names_.
    const auto shared = std::mismatch(names_.begin(), names_.end(), components.begin(), components.begin() + count);
    const std::size_t kept = std::size_t(shared.first - names_.begin());
    names_.resize(kept);
    folders_.resize(kept + 1);
    for (std::size_t i = kept; i < count; ++i) {
        const int next = ::openat(folders_.back().get(), components[i].c_str(), noFollowFolderFlags);
        if (next < 0) {
            // The failed component is not recorded, so the chain still matches the folders it
            // holds and can serve the next path.
            walk.error = errno;
            walk.failedIndex = i;
            break;
        }
        names_.push_back(components[i]);
        folders_.emplace_back(next);
    }
    // Set after a failed component too: it is then the folder in which that component was tried,
    // which throwForParent() needs.
    walk.borrowed = folders_.back().get();
    return walk;
}

ValidatedLocation walk(const std::vector<std::string>& components, const FileURL& target, bool allowSymlinkLeaf,
                       std::optional<std::uint32_t> expectedOwnerUID, bool regularOrDirectoryOnly, FolderChain* chain)
{
    if (components.empty())
        throw SafetyViolationError::unresolvedPath(target);
    const std::size_t parentCount = components.size() - 1;
    FolderWalk parents = chain ? chain->open(components, parentCount) : openFolders(components, parentCount);
    if (parents.error != 0 && parents.failedIndex == std::string::npos)
        throw SafetyViolationError::blocklistedSegment(target, QStringLiteral("unreadable-root"));
    if (parents.error != 0)
        throwForParent(parents.error, parents.descriptor(), components[parents.failedIndex], target);

    const std::string& leaf = components.back();
    struct stat st {};
    bool leafExists = true;
    if (::fstatat(parents.descriptor(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // ENOENT alone means a missing leaf; after another error its state is unknown, so the path
        // is refused.
        if (errno != ENOENT)
            throw SafetyViolationError::blocklistedSegment(target, QStringLiteral("unreadable-component"));
        leafExists = false;
    } else if (S_ISLNK(st.st_mode) && !allowSymlinkLeaf) {
        throw SafetyViolationError::symlinkRejected(target);
    }
    const struct stat* leafStatus = leafExists ? &st : nullptr;
    // Tests the walk's result, not `chain`: a chain asked for more than 24 folders falls back to
    // openFolders(), and the location then owns its descriptor.
    if (!parents.folder)
        return ValidatedLocation(ValidatedLocation::Borrowed{parents.borrowed}, leaf, leafStatus, expectedOwnerUID,
                                 regularOrDirectoryOnly);
    return ValidatedLocation(std::move(parents.folder), leaf, leafStatus, expectedOwnerUID, regularOrDirectoryOnly);
}

} // namespace ValidatedPathWalker
