#include "NimbraPrivilegedHelper/PrivilegedLauncherProgram.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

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
constexpr qint64 largestLauncherText = 64 * 1024;

// The pieces of a path, without empty ones and "." ("..", kept, is undone on the way).
std::deque<std::string> walkPieces(std::string_view path)
{
    std::deque<std::string> pieces;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view piece = path.substr(0, slash);
        if (!piece.empty() && piece != ".")
            pieces.emplace_back(piece);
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
    PrivilegedLauncherProgram::Reached reached;
    OwnedDescriptor folder;
    std::string name;
    struct stat st {};
};

std::optional<std::string> linkTarget(int folder, const std::string& name)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length <= 0 || std::size_t(length) >= target.size())
        return std::nullopt;
    target.resize(std::size_t(length));
    return target;
}

} // namespace

PrivilegedLauncherProgram::PrivilegedLauncherProgram(FileURL systemRoot, std::uint32_t trustedOwner)
    : systemRoot_(std::move(systemRoot)), trustedOwner_(trustedOwner)
{
    for (const std::string& piece : SafetyBlocklistRules::pathPieces(systemRoot_))
        rootPrefix_ += '/' + piece;
}

bool PrivilegedLauncherProgram::isTrusted(const struct stat& st) const
{
    return st.st_uid == trustedOwner_ && (S_ISLNK(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) == 0);
}

namespace {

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
        walked.reached.trusted = walked.reached.trusted && trusted(st);
        const bool last = pending.empty();
        if (S_ISLNK(st.st_mode)) {
            const auto target = followLinks && ++links <= mostLinksFollowed ? linkTarget(folders.back().get(), name) : std::nullopt;
            if (!target) {
                walked.error = ELOOP;
                break;
            }
            if (last)
                addToChain(walked.reached.chain, pathBelowFolders(names, name));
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

std::optional<PrivilegedLauncherProgram::Reached> PrivilegedLauncherProgram::reach(const std::string& systemPath) const
{
    Walked walked = walkFromRoot(SafetyBlocklistRules::pathPieces(systemRoot_), systemPath, true,
                                 [this](const struct stat& st) { return isTrusted(st); });
    if (walked.error == ENOENT || walked.error == ENOTDIR)
        return std::nullopt;
    // Anything else in the way (a link loop, a folder that cannot be opened) leaves it untold.
    if (walked.error != 0)
        walked.reached.trusted = false;
    return std::move(walked.reached);
}

std::optional<QByteArray> PrivilegedLauncherProgram::launcherText(const std::string& launcher) const
{
    Walked walked = walkFromRoot(SafetyBlocklistRules::pathPieces(systemRoot_), launcher, false,
                                 [this](const struct stat& st) { return isTrusted(st); });
    if (walked.error != 0 || !walked.reached.trusted || !S_ISREG(walked.st.st_mode))
        return std::nullopt;
    return BoundedFileReader::readAt(walked.folder.get(), walked.name.c_str(), largestLauncherText);
}

std::optional<std::string> PrivilegedLauncherProgram::systemPathOf(const FileURL& file) const
{
    const std::string& path = file.native();
    if (!rootPrefix_.empty() && path.starts_with(rootPrefix_ + '/'))
        return path.substr(rootPrefix_.size());
    if (!path.starts_with('/'))
        return std::nullopt;
    return path;
}

std::optional<DesktopEntry> PrivilegedLauncherProgram::entryOf(const std::string& launcher) const
{
    const auto text = launcherText(launcher);
    return text ? DesktopEntry::parse(*text) : std::nullopt;
}

std::optional<PrivilegedLauncherProgram::Found> PrivilegedLauncherProgram::of(const std::string& launcher) const
{
    const auto entry = entryOf(launcher);
    const auto arguments = entry ? entry->execArguments() : std::nullopt;
    if (!arguments || entry->value(QStringLiteral("Type")) != QStringLiteral("Application"))
        return std::nullopt;
    // The launcher's own folder is the system's: it is taken below the system root, and whatever a
    // relative program found there leads to is judged like any other.
    const QString path = entry->value(QStringLiteral("Path")).value_or(QString()).trimmed();
    const std::optional<FileURL> workingFolder = path.startsWith(u'/') ? std::optional(FileURL::fromNative(rootPrefix_ + path.toStdString()))
                                                                       : std::nullopt;
    const LauncherProgramResolver resolver(FileURL(), PlatformLocations::systemProgramFolders(systemRoot_));
    const auto program = resolver.mainProgram(*arguments, workingFolder);
    const auto programPath = program && program->file ? systemPathOf(*program->file) : std::nullopt;
    const auto reached = programPath ? reach(*programPath) : std::nullopt;
    // What an interpreter runs need not be executable itself.
    if (!reached || !reached->trusted || !reached->regularFile)
        return std::nullopt;
    Found found{reached->chain, {}};
    const std::function<void(const std::vector<LauncherProgramResolver::Program>&)> addHanded =
        [&](const std::vector<LauncherProgramResolver::Program>& handed) {
            for (const LauncherProgramResolver::Program& given : handed) {
                const auto givenPath = given.file ? systemPathOf(*given.file) : std::nullopt;
                if (auto lying = givenPath ? reach(*givenPath) : std::nullopt)
                    found.handed.push_back(std::move(*lying));
                addHanded(given.handed);
            }
        };
    addHanded(program->handed);
    return found;
}
