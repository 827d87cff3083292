/*
 * Resolves a path below a system root one piece at a time, keeping a descriptor open for each
 * folder it stands in, and judges the owner and mode of what it meets on the way. walkFromRoot
 * does the work; reach and readText differ in whether links are followed and in how they turn the
 * walk's errno into an answer. Both look at the error before relying on the trust flag, because a
 * walk that ended early can still carry trusted = true.
 */
#include "NimbraCore/Infrastructure/Safety/RootOwnedPath.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// As the kernel: a longer run of links leads nowhere.
constexpr int mostLinksFollowed = 40;

// The pieces of a path, without empty ones and "." ("..", kept, is undone on the way).
std::deque<std::string> walkPieces(std::string_view path)
{
    // ".." stays a piece because after a link it means the parent of the link's target, which the
    // text alone can't tell. "/usr//./lib/../bin" gives usr, lib, .., bin.
    std::deque<std::string> pieces;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view piece = path.substr(0, slash);
        if (!piece.empty() && piece != ".")
            pieces.emplace_back(piece);
        // Needed to end the loop: npos + 1 wraps to 0, so nothing would be removed and the last
        // piece would repeat forever.
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return pieces;
}

std::string pathBelowFolders(const std::vector<std::string>& folders, const std::string& name)
{
    std::string path;
    for (const std::string& folder : folders)
        path += '/' + folder;
    return path + '/' + name;
}

void addToChain(std::vector<std::string>& paths, std::string path)
{
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
        paths.push_back(std::move(path));
}

// Where a walk from the system root ended: the entry's folder, still open, its name and type.
struct Walked {
    int error = 0; // errno when the path leads nowhere (ENOENT: nothing is there)
    RootOwnedPath::Reached reached;
    OwnedDescriptor folder;
    std::string name;
    struct stat st {};
};

std::optional<std::string> rootLinkTarget(int folder, const std::string& name)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    // readlinkat cuts a long target silently and adds no terminator, so a full buffer counts as
    // cut. Refusing an empty target also lets the walk read the first character without a check.
    if (length <= 0 || std::size_t(length) >= target.size())
        return std::nullopt;
    target.resize(std::size_t(length));
    return target;
}

// Follows a path from the system root as the kernel would (links, when allowed, and ".."), opening
// every folder without following a link, and notes whether everything on the way is trusted.
Walked walkFromRoot(const std::vector<std::string>& rootPieces, const std::string& systemPath, bool followLinks,
                    const std::function<bool(const struct stat&)>& trusted)
{
    Walked walked;
    walked.reached.chain.push_back(systemPath);
    walked.reached.trusted = true;
    ValidatedPathWalker::FolderWalk root = ValidatedPathWalker::openFolders(rootPieces, rootPieces.size());
    struct stat st {};
    if (root.error != 0 || ::fstat(root.folder.get(), &st) != 0) {
        walked.error = root.error != 0 ? root.error : errno;
        return walked;
    }
    walked.reached.trusted = trusted(st);
    std::vector<OwnedDescriptor> folders;
    folders.push_back(std::move(root.folder));
    std::vector<std::string> names; // folders[i + 1] is names[i] in folders[i]
    std::deque<std::string> pending = walkPieces(systemPath);
    int links = 0;
    if (pending.empty())
        walked.error = EISDIR;
    while (!pending.empty() && walked.error == 0) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == "..") {
            // The parent is still open, so going up only drops the last folder. At the system root
            // ".." does nothing, which keeps the walk from climbing out of it.
            if (folders.size() > 1) {
                folders.pop_back();
                names.pop_back();
            }
            continue;
        }
        if (::fstatat(folders.back().get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            walked.error = errno;
            break;
        }
        // Once false it stays false: a later trusted entry can't make up for an earlier one that
        // others may change.
        walked.reached.trusted = walked.reached.trusted && trusted(st);
        const bool last = pending.empty();
        if (S_ISLNK(st.st_mode)) {
            // With links allowed, the 41st ends the walk with ELOOP. With links not allowed, the
            // first one does, wherever it stands in the path.
            const auto target = followLinks && ++links <= mostLinksFollowed ? rootLinkTarget(folders.back().get(), name) : std::nullopt;
            if (!target) {
                walked.error = ELOOP;
                break;
            }
            // For "/bin/sh", where bin links to "usr/bin" and sh to "dash", the chain becomes
            // "/bin/sh", "/usr/bin/sh", "/usr/bin/dash"; the link bin is not added, as sh was
            // still pending.
            if (last)
                addToChain(walked.reached.chain, pathBelowFolders(names, name));
            // An absolute target starts again at the given system root, not at the root of the
            // running system; a relative one goes on from the folder holding the link.
            if (target->front() == '/') {
                folders.resize(1);
                names.clear();
            }
            const std::deque<std::string> inner = walkPieces(*target);
            pending.insert(pending.begin(), inner.begin(), inner.end());
            continue;
        }
        if (last) {
            addToChain(walked.reached.chain, pathBelowFolders(names, name));
            walked.reached.regularFile = S_ISREG(st.st_mode);
            walked.reached.runnable = walked.reached.regularFile && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
            walked.folder = std::move(folders.back());
            walked.name = name;
            walked.st = st;
            return walked;
        }
        OwnedDescriptor next(::openat(folders.back().get(), name.c_str(), noFollowFolderFlags));
        if (!next) {
            walked.error = errno;
            break;
        }
        folders.push_back(std::move(next));
        names.push_back(name);
    }
    return walked;
}

} // namespace

namespace RootOwnedPath {

bool isTrusted(const struct stat& st, std::uint32_t owner)
{
    // Mode bits are skipped for links because Linux reports them as 0777. A folder of the owner
    // passes with 0755 and fails with 0775.
    return st.st_uid == owner && (S_ISLNK(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) == 0);
}

std::optional<Reached> reach(const FileURL& systemRoot, std::uint32_t owner, const std::string& systemPath)
{
    Walked walked = walkFromRoot(SafetyBlocklistRules::pathPieces(systemRoot), systemPath, true,
                                 [owner](const struct stat& st) { return isTrusted(st, owner); });
    // ENOTDIR counts as absent too: nothing can lie below an entry that is no folder.
    if (walked.error == ENOENT || walked.error == ENOTDIR)
        return std::nullopt;
    if (walked.error != 0)
        walked.reached.trusted = false;
    return std::move(walked.reached);
}

std::optional<QByteArray> readText(const FileURL& systemRoot, std::uint32_t owner, const std::string& systemPath, qint64 maxBytes)
{
    Walked walked = walkFromRoot(SafetyBlocklistRules::pathPieces(systemRoot), systemPath, false,
                                 [owner](const struct stat& st) { return isTrusted(st, owner); });
    // A path ending in ".." leaves st zeroed and the error 0, so the file type test is what
    // refuses it.
    if (walked.error != 0 || !walked.reached.trusted || !S_ISREG(walked.st.st_mode))
        return std::nullopt;
    return BoundedFileReader::readAt(walked.folder.get(), walked.name.c_str(), maxBytes);
}

} // namespace RootOwnedPath
