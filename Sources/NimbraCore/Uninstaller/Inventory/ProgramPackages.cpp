#include "NimbraCore/Uninstaller/Inventory/ProgramPackages.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace ProgramPackages {

namespace {

// The path as the installed system (and dpkg) names it: a program found in a folder below the
// system root is named without it; one written out in a launcher is named as written.
std::optional<std::string> programSystemPath(const QString& program, const FileURL& systemRoot)
{
    const std::string path = FileURL::fromPath(program).native();
    const std::string& root = systemRoot.native();
    if (!path.starts_with('/'))
        return std::nullopt;
    return root != "/" && path.starts_with(root + "/") ? path.substr(root.size()) : path;
}

// The package that lists the program where packages put programs: a command folder of the search
// path (a command of that name whose list names this very path) or /opt.
std::optional<QString> programHolderOf(const std::string& path, const InstalledOwnerTable& owners, const FileList& listOf)
{
    if (path.starts_with("/opt/"))
        return owners.packageListing(path);
    const std::string_view command = InstalledOwnerTable::commandName(path);
    if (command.empty())
        return std::nullopt;
    for (const QString& listName : owners.commandListers(QString::fromUtf8(command.data(), qsizetype(command.size())).toLower())) {
        const std::vector<std::string>& paths = listOf(listName);
        if (std::find(paths.begin(), paths.end(), path) != paths.end())
            return listName;
    }
    return std::nullopt;
}

} // namespace

std::vector<InstalledAppRecord::ProgramPackage> find(const InstalledAppRecord& app, const QStringList& programs,
                                                     const InstalledOwnerTable& owners, const FileURL& systemRoot,
                                                     const FileList& listOf, const IsBaseSystem& isBaseSystem)
{
    std::vector<InstalledAppRecord::ProgramPackage> found;
    if (app.owner.kind != AppInstallOwner::Kind::debianPackage)
        return found;
    QStringList goingAnyway{app.owner.name};
    for (const auto& [launcher, listName] : owners.launcherListings(app))
        goingAnyway.append(listName);
    for (const QString& program : programs) {
        const auto path = program.isEmpty() ? std::nullopt : programSystemPath(program, systemRoot);
        const auto listName = path ? programHolderOf(*path, owners, listOf) : std::nullopt;
        if (!listName || goingAnyway.contains(*listName))
            continue;
        const auto package = owners.package(*listName);
        const auto* owner = package ? owners.ownerWithKey(InstalledOwnerTable::Owner::keyOf(InstalledOwnerTable::Kind::debianPackage, package->name))
                                    : nullptr;
        if (!package || (owner && owner->hasLaunchers) || isBaseSystem(*package))
            continue;
        goingAnyway.append(*listName);
        found.push_back({*listName, systemRoot.appendingNative(std::string_view(*path).substr(1))});
    }
    return found;
}

bool runsFileOf(const LauncherProgramResolver::Program& program, const QStringList& listNames, const FileList& listOf,
                const FileURL& systemRoot)
{
    return std::any_of(program.handed.begin(), program.handed.end(), [&](const LauncherProgramResolver::Program& handed) {
        const auto path = programSystemPath(handed.file ? handed.file->path() : handed.written, systemRoot);
        return path && std::any_of(listNames.begin(), listNames.end(), [&](const QString& listName) {
                   const std::vector<std::string>& paths = listOf(listName);
                   return std::find(paths.begin(), paths.end(), *path) != paths.end();
               });
    });
}

} // namespace ProgramPackages
