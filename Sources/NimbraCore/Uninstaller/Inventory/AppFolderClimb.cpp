#include "NimbraCore/Uninstaller/Inventory/AppFolderClimb.h"

#include "NimbraCore/Platform/Desktop/Launchers/WrapperScript.h"
#include "NimbraCore/Platform/Files/Programs/AppImageFile.h"
#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

std::optional<std::string> climbRealPath(const FileURL& url)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(url.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

enum class Holds { nothing, program, untold };

// One look beside the way down: what it may still look at, and how deep.
class Look {
public:
    Look(const AppFolderClimb::Named& named, const AppFolderClimb::Limits& limits)
        : named_(named), limits_(limits), left_(limits.entries)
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
            return ExecutableFile::mayBeProgramAt(folderFd, name.c_str()) ? Holds::program : Holds::nothing;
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

    const AppFolderClimb::Named& named_;
    AppFolderClimb::Limits limits_;
    std::size_t left_;
};

// The entries of `folder` beside `wayDown` that hold another program; none when that cannot be
// told. Of the entries `installation` names, only a program something names counts.
std::optional<std::vector<FileURL>> othersBeside(const FileURL& folder, const std::string& wayDown, Look& look,
                                                 const std::set<std::string>& installation = {})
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
        const Holds held = look.entry(dir.get(), folder, names[i], types[i], 0, installation.count(names[i]) > 0);
        if (held == Holds::program)
            others.push_back(folder.appendingNative(names[i]));
        // Once another program is found, the climb stops whatever the rest holds.
        else if (held == Holds::untold)
            return others.empty() ? std::nullopt : std::optional(others);
    }
    return others;
}

// The folders of a prefix's layout, which lie beside its "bin".
bool isLayoutName(const std::string& name)
{
    static const std::set<std::string> names{"lib",     "lib32",   "lib64",  "libexec", "share",   "include", "etc",
                                             "jbr",     "jre",     "jdk",    "runtime", "plugins", "modules", "resources",
                                             "conf",    "legal",   "jmods",  "help",    "license", "licenses", "doc",
                                             "docs",    "man",     "data",   "sbin",    "locale",  "translations"};
    return names.count(name) > 0;
}

// The entries beside the "bin" that the scripts in it name as the installation's own: the first
// part of a path taken from the installation's folder ("$IDE_HOME/jbr", "${APP}/lib", "../lib").
std::set<std::string> namedByBinScripts(const FileURL& bin)
{
    std::set<std::string> named;
    const OwnedDescriptor dir(::open(bin.c_str(), noFollowFolderFlags));
    std::vector<std::string> names;
    if (!dir || FolderNames::listSorted(dir.get(), names) != 0)
        return named;
    static const QRegularExpression fromInstallation(
        QStringLiteral(R"((?:\.\.|\}|\)|\$[A-Za-z_][A-Za-z0-9_]*)/([A-Za-z0-9._+-]+))"));
    constexpr std::size_t mostScripts = 32;
    std::size_t read = 0;
    for (const std::string& name : names) {
        if (read == mostScripts)
            break;
        const auto text = BoundedFileReader::readAt(dir.get(), name.c_str(), WrapperScript::largestScript);
        if (!text || !text->startsWith("#!"))
            continue;
        ++read;
        for (auto match = fromInstallation.globalMatch(QString::fromUtf8(*text)); match.hasNext();)
            named.insert(match.next().captured(1).toStdString());
    }
    return named;
}

// The entries of `folder` that are the installation's own beside its "bin" (see the header); empty
// where nothing shows that the bin is an installation's own.
std::set<std::string> installationBeside(const FileURL& folder, const FileURL& bin)
{
    std::set<std::string> own;
    std::vector<std::string> names;
    if (FolderNames::listSorted(folder, names) != 0)
        return own;
    const std::set<std::string> named = namedByBinScripts(bin);
    for (const std::string& name : names) {
        if (name != "bin" && (isLayoutName(name) || named.count(name) > 0))
            own.insert(name);
    }
    return own;
}

bool isBinFolder(const FileURL& folder)
{
    return folder.lastComponentNative() == "bin";
}

// The folders from `top` down to `start`, through the link-free path, spelled below `top` as the
// caller named it; false when `start` is no folder at or below `top` once links are followed.
bool wayDown(const FileURL& start, const FileURL& top, std::vector<FileURL>& way)
{
    const auto realTop = climbRealPath(top);
    const auto realStart = climbRealPath(start);
    struct stat st {};
    if (!realTop || !realStart || ::stat(realStart->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const std::string topSlash = *realTop == "/" ? *realTop : *realTop + '/';
    if (*realStart != *realTop && !realStart->starts_with(topSlash))
        return false;
    way = {top};
    const std::string below = *realStart == *realTop ? std::string() : realStart->substr(topSlash.size());
    for (std::size_t from = 0; from < below.size();) {
        const std::size_t slash = std::min(below.find('/', from), below.size());
        way.push_back(way.back().appendingNative(std::string_view(below).substr(from, slash - from)));
        from = slash + 1;
    }
    return true;
}

// `startInstallation`: installationBeside of the start, where the caller has it already.
AppFolderClimb::Result climbWay(const std::vector<FileURL>& way, Look& look,
                                const std::optional<std::set<std::string>>& startInstallation = std::nullopt)
{
    for (std::size_t level = way.size() - 1; level > 0; --level) {
        const FileURL& parent = way[level - 1];
        // A program kept in a "bin" folder lies in an installation laid out as a prefix ("bin",
        // "lib", "jbr" with its own bin/java beside it) where its files show it: those entries are
        // the installation's unless something names a program of its own there.
        const bool binOfStart = level == way.size() - 1 && isBinFolder(way[level]);
        const std::set<std::string> installation = !binOfStart ? std::set<std::string>()
            : startInstallation                                ? *startInstallation
                                                               : installationBeside(parent, way[level]);
        const auto others = othersBeside(parent, way[level].lastComponentNative(), look, installation);
        if (!others)
            return {way[level], AppFolderClimb::Stop{parent, {}}};
        if (!others->empty())
            return {way[level], AppFolderClimb::Stop{parent, *others}};
    }
    return {way.front(), std::nullopt};
}

} // namespace

std::optional<AppFolderClimb::Result> AppFolderClimb::climb(const FileURL& start, const FileURL& top,
                                                            const Named& named, Limits limits)
{
    std::vector<FileURL> way;
    if (!wayDown(start, top, way))
        return std::nullopt;
    Look look(named, limits);
    return climbWay(way, look);
}

std::optional<AppFolderClimb::Result> AppFolderClimb::climbFrom(const FileURL& program, const FileURL& top,
                                                                const Named& named, Limits limits)
{
    const FileURL start = program.deletingLastComponent();
    std::vector<FileURL> way;
    if (!wayDown(start, top, way))
        return std::nullopt;
    Look look(named, limits);
    const FileURL& own = way.back();
    // A folder of separate programs: a bin no installation shows as its own, or one holding an
    // AppImage, which carries all it needs.
    const auto installation = isBinFolder(own) && way.size() > 1
        ? std::optional(installationBeside(way[way.size() - 2], own))
        : std::nullopt;
    const bool installationBin = installation && !installation->empty();
    if ((isBinFolder(own) && !installationBin) || AppImageFile::hasAppImageHeader(program)) {
        const FileURL inOwn = own.appendingNative(program.lastComponentNative());
        const auto others = othersBeside(own, program.lastComponentNative(), look);
        if (!others || !others->empty())
            return Result{inOwn, Stop{own, others.value_or(std::vector<FileURL>())}};
    }
    return climbWay(way, look, installation);
}

std::optional<AppFolderClimb::Result> AppFolderClimb::climb(const FileURL& start, const FileURL& top, const Named& named)
{
    return climb(start, top, named, Limits());
}

std::optional<AppFolderClimb::Result> AppFolderClimb::climbFrom(const FileURL& program, const FileURL& top, const Named& named)
{
    return climbFrom(program, top, named, Limits());
}

std::optional<std::vector<FileURL>> AppFolderClimb::shallowestPrograms(const FileURL& top, Limits limits)
{
    std::vector<FileURL> level{top};
    std::size_t left = limits.entries;
    for (int depth = 0; !level.empty() && depth <= limits.depth; ++depth) {
        std::vector<FileURL> programs;
        std::vector<FileURL> next;
        for (const FileURL& folder : level) {
            const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
            std::vector<std::string> names;
            std::vector<unsigned char> types;
            if (!dir || FolderNames::listSorted(dir.get(), names, &types) != 0 || names.size() > left)
                return std::nullopt;
            left -= names.size();
            for (std::size_t i = 0; i < names.size(); ++i) {
                struct stat st {};
                if (::fstatat(dir.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISDIR(st.st_mode))
                    next.push_back(folder.appendingNative(names[i]));
                else if (S_ISREG(st.st_mode) && ExecutableFile::mayBeProgramAt(dir.get(), names[i].c_str()))
                    programs.push_back(folder.appendingNative(names[i]));
            }
        }
        if (!programs.empty())
            return programs;
        level = std::move(next);
    }
    return level.empty() ? std::optional(std::vector<FileURL>()) : std::nullopt;
}
