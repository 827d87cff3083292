#include "NimbraCore/Uninstaller/Inventory/AppFolderClimb.h"

#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

using Programs = AppFolderClimb::Programs;

std::optional<std::string> climbRealPath(const FileURL& url)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(url.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

enum class Holds { nothing, program, untold };

// One look beside the way down: what it may still look at, and how deep.
class Look {
public:
    Look(Programs programs, const AppFolderClimb::Named& named, const AppFolderClimb::Limits& limits)
        : programs_(programs), named_(named), limits_(limits), left_(limits.entries)
    {
    }

    // What the entry `name` of the open folder `folderFd` (at `path`) holds; with `namedOnly`, only
    // a program something names counts.
    Holds entry(int folderFd, const FileURL& path, const std::string& name, unsigned char type, int depth,
                bool namedOnly = false)
    {
        if (left_ == 0)
            return Holds::untold;
        --left_;
        const FileURL entryPath = path.appendingNative(name);
        if (depth == 0 && named_ && named_(entryPath))
            return Holds::program;
        if (namedOnly)
            return Holds::nothing;
        struct stat st {};
        if (type == DT_UNKNOWN || type == DT_REG) {
            if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return errno == ENOENT ? Holds::nothing : Holds::untold;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_REG)
            return isProgram(folderFd, name, st) ? Holds::program : Holds::nothing;
        if (type != DT_DIR)
            return Holds::nothing; // a link is a name only; a pipe or a device runs nothing
        if (depth >= limits_.depth)
            return Holds::untold;
        return folder(folderFd, entryPath, name, depth + 1);
    }

private:
    Holds folder(int parentFd, const FileURL& path, const std::string& name, int depth)
    {
        const OwnedDescriptor dir(::openat(parentFd, name.c_str(), noFollowFolderFlags));
        if (!dir)
            return errno == ENOENT ? Holds::nothing : Holds::untold;
        std::vector<std::string> names;
        std::vector<unsigned char> types;
        if (FolderNames::listSorted(dir.get(), names, &types) != 0)
            return Holds::untold;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Holds held = entry(dir.get(), path, names[i], types[i], depth);
            if (held != Holds::nothing)
                return held;
        }
        return Holds::nothing;
    }

    bool isProgram(int folderFd, const std::string& name, const struct stat& st) const
    {
        if (programs_ == Programs::windows && name.size() > 4
            && QString::fromUtf8(name.data() + name.size() - 4, 4).compare(QLatin1String(".exe"), Qt::CaseInsensitive) == 0)
            return true;
        return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 && ExecutableFile::isProgramAt(folderFd, name.c_str());
    }

    Programs programs_;
    const AppFolderClimb::Named& named_;
    AppFolderClimb::Limits limits_;
    std::size_t left_;
};

// The entries of `folder` beside `wayDown` that hold another program; none when that cannot be told.
std::optional<std::vector<FileURL>> othersBeside(const FileURL& folder, const std::string& wayDown, Look& look,
                                                 bool namedOnly)
{
    const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    if (!dir || FolderNames::listSorted(dir.get(), names, &types) != 0)
        return std::nullopt;
    std::vector<FileURL> others;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wayDown)
            continue;
        const Holds held = look.entry(dir.get(), folder, names[i], types[i], 0, namedOnly);
        if (held == Holds::program)
            others.push_back(folder.appendingNative(names[i]));
        // Once another program is found, the climb stops whatever the rest holds.
        else if (held == Holds::untold)
            return others.empty() ? std::nullopt : std::optional(others);
    }
    return others;
}

} // namespace

std::optional<AppFolderClimb::Result> AppFolderClimb::climb(const FileURL& start, const FileURL& top, Programs programs,
                                                            const Named& named, Limits limits)
{
    const auto realTop = climbRealPath(top);
    const auto realStart = climbRealPath(start);
    struct stat st {};
    if (!realTop || !realStart || ::stat(realStart->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    const std::string topSlash = *realTop == "/" ? *realTop : *realTop + '/';
    if (*realStart != *realTop && !realStart->starts_with(topSlash))
        return std::nullopt;
    // Climbed through the link-free path, spelled below `top` as the caller named it.
    std::vector<FileURL> way{top};
    const std::string below = *realStart == *realTop ? std::string() : realStart->substr(topSlash.size());
    for (std::size_t from = 0; from < below.size();) {
        const std::size_t slash = std::min(below.find('/', from), below.size());
        way.push_back(way.back().appendingNative(std::string_view(below).substr(from, slash - from)));
        from = slash + 1;
    }
    Look look(programs, named, limits);
    for (std::size_t level = way.size() - 1; level > 0; --level) {
        const FileURL& parent = way[level - 1];
        // A program kept in a "bin" folder lies in an installation laid out as a prefix ("bin",
        // "lib", "jbr" with its own bin/java beside it): what lies beside that bin is the same
        // installation's unless something names it as a program of its own.
        const bool prefixOfStart = level == way.size() - 1 && way[level].lastComponentNative() == "bin";
        const auto others = othersBeside(parent, way[level].lastComponentNative(), look, prefixOfStart);
        if (!others)
            return Result{way[level], Stop{parent, {}}};
        if (!others->empty())
            return Result{way[level], Stop{parent, *others}};
    }
    return Result{top, std::nullopt};
}

std::optional<AppFolderClimb::Result> AppFolderClimb::climb(const FileURL& start, const FileURL& top, Programs programs,
                                                            const Named& named)
{
    return climb(start, top, programs, named, Limits());
}
