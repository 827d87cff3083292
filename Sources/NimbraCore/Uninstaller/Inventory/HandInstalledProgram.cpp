#include "NimbraCore/Uninstaller/Inventory/HandInstalledProgram.h"

#include "NimbraCore/Platform/Files/ExecutableFile.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

QString cleanedProgramPath(const FileURL& file)
{
    return QDir::cleanPath(file.path());
}

// Exactly below the folder, letter case and all: what this rule admits holds for the path as it is.
bool liesBelow(const FileURL& file, const FileURL& folder)
{
    return cleanedProgramPath(file).startsWith(cleanedProgramPath(folder) + u'/');
}

std::optional<QString> realProgramPath(const FileURL& url)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(url.c_str(), nullptr), &std::free);
    return resolved ? std::optional(FileURL::fromNative(resolved.get()).path()) : std::nullopt;
}

} // namespace

HandInstalledProgram::HandInstalledProgram(const PlatformLocations& locations, const FileURL& systemRoot,
                                           const InstalledOwnerTable& owners)
    : locations_(locations), systemRoot_(systemRoot), owners_(owners)
{
    const FileURL& home = locations.home();
    const auto realHome = realProgramPath(home);
    for (const FileURL& folder : locations.programFolders(systemRoot)) {
        // A folder reached through a link is another place's, as the user's links there are.
        const QString below = QDir(QDir::cleanPath(home.path())).relativeFilePath(QDir::cleanPath(folder.path()));
        if (realHome && liesBelow(folder, home) && realProgramPath(folder) == QDir::cleanPath(*realHome + u'/' + below))
            homeProgramFolders_.push_back(folder);
    }
}

bool HandInstalledProgram::isInHomeProgramFolder(const FileURL& file) const
{
    return std::any_of(homeProgramFolders_.begin(), homeProgramFolders_.end(),
                       [&](const FileURL& folder) { return liesBelow(file, folder); });
}

bool HandInstalledProgram::isOwnProgram(const FileURL& named) const
{
    FileURL file = named;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        const auto target = realProgramPath(file);
        if (!liesBelow(file, locations_.home()) || !target || !liesBelow(FileURL::fromPath(*target), locations_.home()))
            return false;
        file = FileURL::fromPath(*target);
    }
    const auto installFolders = locations_.applicationInstallFolders(systemRoot_);
    const bool inPlace = isInHomeProgramFolder(file) || std::any_of(installFolders.begin(), installFolders.end(), [&](const FileURL& folder) {
                             return liesBelow(file, folder);
                         });
    return inPlace && !isPackaged(file) && ExecutableFile::isProgram(file);
}

bool HandInstalledProgram::isPackaged(const FileURL& file) const
{
    // dpkg names its files from the system's root.
    const QString root = cleanedProgramPath(systemRoot_);
    const QString path = cleanedProgramPath(file);
    if (root != QLatin1String("/") && !path.startsWith(root + u'/'))
        return false;
    const QString installed = root == QLatin1String("/") ? path : path.mid(root.size());
    return owners_.packageListing(installed.toStdString()).has_value();
}

std::optional<FileURL> HandInstalledProgram::handedProgram(const LauncherProgramResolver::Program& program) const
{
    if (program.file && isOwnProgram(*program.file))
        return std::nullopt;
    return firstOwnProgram(program.handed);
}

std::optional<FileURL> HandInstalledProgram::firstOwnProgram(const std::vector<LauncherProgramResolver::Program>& programs) const
{
    for (const LauncherProgramResolver::Program& program : programs) {
        if (program.file && isOwnProgram(*program.file))
            return program.file;
        if (auto inner = firstOwnProgram(program.handed))
            return inner;
    }
    return std::nullopt;
}
