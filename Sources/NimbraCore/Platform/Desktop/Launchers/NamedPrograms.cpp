/*
 * Joins two sources that can name a file: the launchers' targets, and the places that links in the
 * program folders lead to. read() goes through the program folders in order, resolves the links it
 * finds there and leaves a sorted list without duplicates. namesAtOrBelow() asks the launchers
 * first and then that list, while the two "within" queries keep the sources apart. After read() no
 * program folder is listed again, so links made later are not seen.
 */
#include "NimbraCore/Platform/Desktop/Launchers/NamedPrograms.h"

#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// None when the path cannot be followed to its end, so a dangling link adds no target.
std::optional<QString> linkFreeProgramPath(const FileURL& file)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr), &std::free);
    return resolved ? std::optional(FileURL::fromNative(resolved.get()).path()) : std::nullopt;
}

// Where the links of one program folder lead. A folder kept elsewhere and linked in (a dotfiles
// folder as ~/.local/bin) still puts its links on the search path: it is followed.
void addLinkTargets(const FileURL& folder, std::vector<QString>& targets)
{
    const OwnedDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    // A folder that is missing or cannot be listed adds nothing, and the reading goes on with the
    // next one.
    if (!dir || FolderNames::listSorted(dir.get(), names, &types) != 0)
        return;
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct stat st {};
        // Some file systems leave the entry type unknown, and only then is the entry itself asked,
        // without following it. types runs parallel to names, one type for the same index.
        const bool link = types[i] == DT_LNK
            || (types[i] == DT_UNKNOWN && ::fstatat(dir.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode));
        if (!link)
            continue;
        // The whole chain is followed: a link to a second link to "/opt/x" records "/opt/x" and
        // not the link between.
        if (auto target = linkFreeProgramPath(folder.appendingNative(names[i])))
            targets.push_back(std::move(*target));
    }
}

} // namespace

NamedPrograms NamedPrograms::read(const PlatformLocations& locations, const FileURL& systemRoot)
{
    return read(LauncherTargets::read(locations, systemRoot), locations, systemRoot);
}

// Takes launcher targets already gathered, so a caller holding them avoids reading the launchers
// again.
NamedPrograms NamedPrograms::read(LauncherTargets launchers, const PlatformLocations& locations, const FileURL& systemRoot)
{
    NamedPrograms named;
    named.launchers_ = std::move(launchers);
    // A folder the search path names twice (/bin, a link to /usr/bin) leads its links where it did
    // the first time: it is listed once.
    std::vector<QString> listed;
    for (const FileURL& folder : locations.programFolders(systemRoot)) {
        const std::optional<QString> linkFree = linkFreeProgramPath(folder);
        // A folder that does not resolve cannot be compared with the earlier ones, so it is tried
        // regardless.
        if (linkFree && std::find(listed.begin(), listed.end(), *linkFree) != listed.end())
            continue;
        if (linkFree)
            listed.push_back(*linkFree);
        addLinkTargets(folder, named.linkTargets_);
    }
    // unique drops only neighbouring equals, so the sort must come first; two links to one program
    // then leave one entry.
    std::sort(named.linkTargets_.begin(), named.linkTargets_.end());
    named.linkTargets_.erase(std::unique(named.linkTargets_.begin(), named.linkTargets_.end()), named.linkTargets_.end());
    return named;
}

bool NamedPrograms::namesAtOrBelow(const FileURL& fileOrFolder) const
{
    if (launchers_.runsAtOrBelow(fileOrFolder))
        return true;
    std::vector<QString> places{QDir::cleanPath(fileOrFolder.path())};
    // The targets are link-free, so a path asked through a link matches only in its resolved form.
    // The cleaned form still serves when the path no longer resolves.
    if (auto resolved = linkFreeProgramPath(fileOrFolder); resolved && *resolved != places.front())
        places.push_back(std::move(*resolved));
    return std::any_of(linkTargets_.begin(), linkTargets_.end(), [&](const QString& target) {
        return std::any_of(places.begin(), places.end(), [&](const QString& place) {
            // Equality covers the file itself and the slash keeps to whole path parts: "/opt/app"
            // takes in "/opt/app/bin/x" but not "/opt/app2/x".
            return target == place || target.startsWith(place + u'/');
        });
    });
}

std::vector<std::string> NamedPrograms::launchedWithin(const std::string& linkFreeFolder) const
{
    return launchers_.pathsWithin(linkFreeFolder);
}

// The folder must already be link-free, as the targets are, or nothing matches. The folder itself
// is not returned, and the results keep the list's sorted order.
std::vector<std::string> NamedPrograms::linkTargetsWithin(const std::string& linkFreeFolder) const
{
    const QString prefix = FileURL::fromNative(linkFreeFolder).path() + u'/';
    std::vector<std::string> within;
    for (const QString& target : linkTargets_) {
        if (target.startsWith(prefix))
            within.push_back(FileURL::fromPath(target).native());
    }
    return within;
}
