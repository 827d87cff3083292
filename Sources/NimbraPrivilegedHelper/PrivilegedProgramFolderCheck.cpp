#include "NimbraPrivilegedHelper/PrivilegedProgramFolderCheck.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargets.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr qint64 largestNamingLauncher = 64 * 1024;

std::optional<std::string> followedPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

// The folder, reached from "/" without following a link.
OwnedDescriptor openSystemFolder(const FileURL& folder)
{
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(folder);
    ValidatedPathWalker::FolderWalk walk = ValidatedPathWalker::openFolders(pieces, pieces.size());
    return walk.error == 0 && walk.folder ? std::move(walk.folder) : OwnedDescriptor();
}

bool isFolderEntry(int folderFd, const std::string& name, unsigned char type)
{
    struct stat st {};
    return type == DT_DIR
        || (type == DT_UNKNOWN && ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode));
}

// The programs the launchers of the open folder, and of its subfolders down to `depth`, name by path.
void addLauncherPrograms(int folderFd, int depth, std::vector<std::string>& programs)
{
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    if (FolderNames::listSorted(folderFd, names, &types) != 0)
        return;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (isFolderEntry(folderFd, names[i], types[i])) {
            if (depth == 0 || FolderNames::isHidden(names[i]))
                continue;
            if (const OwnedDescriptor sub(::openat(folderFd, names[i].c_str(), noFollowFolderFlags)); sub)
                addLauncherPrograms(sub.get(), depth - 1, programs);
            continue;
        }
        if (!names[i].ends_with(".desktop"))
            continue;
        const auto text = BoundedFileReader::readAt(folderFd, names[i].c_str(), largestNamingLauncher);
        const auto entry = text ? DesktopEntry::parse(*text, DesktopEntry::Keys::unlocalized) : std::nullopt;
        if (!entry)
            continue;
        for (const QString& program : LauncherTargets::namedPrograms(*entry)) {
            if (auto path = followedPath(FileURL::fromPath(program).native()))
                programs.push_back(std::move(*path));
        }
    }
}

} // namespace

PrivilegedProgramFolderCheck::PrivilegedProgramFolderCheck(FileURL systemRoot)
    : systemRoot_(std::move(systemRoot)), rootPieces_(SafetyBlocklistRules::pathPieces(systemRoot_))
{
}

std::optional<std::string> PrivilegedProgramFolderCheck::refusal(const std::string& path) const
{
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(FileURL::fromNative(path));
    if (pieces.size() != rootPieces_.size() + 2 || !std::equal(rootPieces_.begin(), rootPieces_.end(), pieces.begin())
        || pieces[rootPieces_.size()] != "opt" || FolderNames::isHidden(pieces.back()) || pieces.back() == "..")
        return std::nullopt;
    const OwnedDescriptor opt = openSystemFolder(systemRoot_.appendingNative("opt"));
    struct stat st {};
    if (!opt || ::fstatat(opt.get(), pieces.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    const auto folder = followedPath(path);
    if (!folder)
        return std::nullopt;
    // Each program inside it with the folder it lies in; the one in the shallowest folder must hold the others.
    std::vector<std::pair<std::string, std::string>> inside;
    for (const std::string& program : namedPrograms()) {
        if (program.starts_with(*folder + '/'))
            inside.emplace_back(program.substr(0, program.rfind('/')), program);
    }
    if (inside.empty())
        return std::nullopt;
    const auto shallowest = std::min_element(inside.begin(), inside.end(), [](const auto& a, const auto& b) {
        return a.first.size() < b.first.size() || (a.first.size() == b.first.size() && a.first < b.first);
    });
    for (const auto& [programFolder, program] : inside) {
        if (programFolder != shallowest->first && !programFolder.starts_with(shallowest->first + '/'))
            return "It holds the programs of more than one application: " + shallowest->second + " and " + program + '.';
    }
    return std::nullopt;
}

std::vector<std::string> PrivilegedProgramFolderCheck::namedPrograms() const
{
    std::vector<std::string> programs;
    for (const char* launchers : AdministratorPlaces::packageLauncherFolders) {
        if (const OwnedDescriptor folder = openSystemFolder(systemRoot_.appendingNative(launchers)))
            addLauncherPrograms(folder.get(), AdministratorPlaces::deepestLauncherFolders, programs);
    }
    for (const FileURL& commands : PlatformLocations::systemProgramFolders(systemRoot_)) {
        const OwnedDescriptor folder = openSystemFolder(commands);
        std::vector<std::string> names;
        std::vector<unsigned char> types;
        if (!folder || FolderNames::listSorted(folder.get(), names, &types) != 0)
            continue;
        const std::string place = commands.native();
        for (std::size_t i = 0; i < names.size(); ++i) {
            struct stat st {};
            const bool link = types[i] == DT_LNK
                || (types[i] == DT_UNKNOWN && ::fstatat(folder.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISLNK(st.st_mode));
            if (link) {
                if (auto target = followedPath(place + '/' + names[i]))
                    programs.push_back(std::move(*target));
            }
        }
    }
    return programs;
}
