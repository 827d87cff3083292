/*
 * Finds the Debian packages behind the programs that launchers start, by looking up program paths
 * in dpkg's file lists. Paths are first named as the installed system names them, and the lists
 * come through the caller's listOf, for which ReadLists is a reader that remembers what it read.
 * startedPrograms notes what provides a program, through links and alternatives, and goesWith
 * later judges from those notes whether it disappears with a set of packages. find instead names
 * further packages that hold an application's programs, and runsFileOf looks at the programs
 * handed to another program.
 */
#include "NimbraCore/Uninstaller/Inventory/ProgramPackages.h"

#include "NimbraCore/Platform/Packages/DebianAlternatives.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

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
    // With the root "/mnt/sys", "/mnt/sys/usr/bin/app" becomes "/usr/bin/app". The added slash
    // keeps "/mnt/sys2/app" from losing its start.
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
    // The name is lower-cased for the lookup, so "Foo" and "foo" ask for the same listers; the
    // exact path in a package's list then tells them apart.
    for (const QString& listName : owners.commandListers(QString::fromUtf8(command.data(), qsizetype(command.size())).toLower())) {
        const std::vector<std::string>& paths = listOf(listName);
        if (std::find(paths.begin(), paths.end(), path) != paths.end())
            return listName;
    }
    return std::nullopt;
}

using Provider = InstalledAppRecord::StartedProgram::Provider;

// A chain of the system's links is short: alternatives lead through one link to the choice.
constexpr int linksFollowed = 8;

// Where the system's link at the path leads, as the installed system names it; none for a path
// that is no link, lies in no folder of the system's programs, or leads out of the system root.
std::optional<QString> systemLinkTarget(const QString& path, const FileURL& systemRoot)
{
    static const QStringList systemFolders{QStringLiteral("/usr/"), QStringLiteral("/bin/"), QStringLiteral("/sbin/"),
                                           QStringLiteral("/opt/"), QStringLiteral("/etc/alternatives/")};
    if (!std::any_of(systemFolders.begin(), systemFolders.end(), [&](const QString& folder) { return path.startsWith(folder); }))
        return std::nullopt;
    const FileURL link = systemRoot.appendingNative(path.toStdString().substr(1));
    struct stat st {};
    // lstat looks at the link itself, where stat would report the file it leads to.
    if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    // readlink cuts a long target without an error, so a completely filled buffer may hold half a
    // path and is not used.
    if (length <= 0 || length == ssize_t(sizeof target))
        return std::nullopt;
    const QString written = QString::fromUtf8(target, qsizetype(length));
    // A relative target counts from the link's folder: "../lib/app/run" in the link "/usr/bin/app"
    // becomes "/usr/bin/../lib/app/run", cleaned to "/usr/lib/app/run".
    const QString resolved = QDir::cleanPath(written.startsWith(u'/') ? written : path.section(u'/', 0, -2) + u'/' + written);
    return resolved.startsWith(u'/') && !resolved.startsWith(QLatin1String("/..")) ? std::optional(resolved) : std::nullopt;
}

std::optional<QString> holderOf(const QString& path, const InstalledOwnerTable& owners, const FileList& listOf)
{
    return programHolderOf(path.toStdString(), owners, listOf);
}

// What keeps the program at the path installed, following the system's links.
std::vector<Provider> providersOf(QString path, const InstalledOwnerTable& owners, const FileURL& systemRoot,
                                  const FileList& listOf)
{
    // The holder is asked for before the link is followed, so a link that a package lists itself
    // ends the walk there. A path with no holder that leads nowhere further is returned with an
    // empty package name.
    for (int step = 0; step < linksFollowed; ++step) {
        if (const auto holder = holderOf(path, owners, listOf))
            return {{path, *holder}};
        const auto target = systemLinkTarget(path, systemRoot);
        if (!target)
            return {{path, QString()}};
        const QString alternative = DebianAlternatives::nameOf(*target);
        const auto choices = alternative.isEmpty() ? std::nullopt : DebianAlternatives::choices(systemRoot, alternative);
        if (!choices) {
            path = *target;
            continue;
        }
        // All choices of an alternative become providers, with or without a known package, because
        // another choice can take over when the current one goes.
        std::vector<Provider> providers;
        for (const QString& choice : *choices)
            providers.push_back({choice, holderOf(choice, owners, listOf).value_or(QString())});
        return providers;
    }
    // Links that lead in a circle end here too, with the path reached by then and no package name.
    return {{path, QString()}};
}

} // namespace

const std::vector<std::string>& ReadLists::operator()(const QString& listName)
{
    auto found = lists_.find(listName);
    if (found == lists_.end()) {
        DpkgPackage package;
        package.name = listName;
        // A list that cannot be had is kept as an empty one, so the database is asked once for a
        // name and callers simply find no path in it.
        found = lists_.emplace(listName, database_.fileList(package).value_or(std::vector<std::string>())).first;
    }
    return found->second;
}

std::vector<InstalledAppRecord::StartedProgram> startedPrograms(const QStringList& programs, const InstalledOwnerTable& owners,
                                                                const FileURL& systemRoot, const FileList& listOf)
{
    std::vector<InstalledAppRecord::StartedProgram> started;
    for (const QString& program : programs) {
        const auto path = program.isEmpty() ? std::nullopt : programSystemPath(program, systemRoot);
        const QString name = path ? QString::fromStdString(*path) : QString();
        // Programs are compared by their system path, so one written with the system root and one
        // without it make a single entry.
        const bool known = std::any_of(started.begin(), started.end(),
                                       [&](const InstalledAppRecord::StartedProgram& entry) { return entry.path == name; });
        if (path && !known)
            started.push_back({name, providersOf(name, owners, systemRoot, listOf)});
    }
    return started;
}

bool goesWith(const InstalledAppRecord::StartedProgram& program, const QStringList& listNames, const FileList& listOf)
{
    const auto goes = [&](const Provider& provider) {
        if (!provider.listName.isEmpty())
            return listNames.contains(provider.listName);
        // A provider without a package name may still be listed by one of these packages, since
        // the earlier lookup covers only /opt and command names. Its path is therefore looked for
        // in their lists directly.
        const std::string path = provider.path.toStdString();
        return std::any_of(listNames.begin(), listNames.end(), [&](const QString& listName) {
            const std::vector<std::string>& paths = listOf(listName);
            return std::find(paths.begin(), paths.end(), path) != paths.end();
        });
    };
    // One provider that stays is enough to keep the program: with choices from packages a and b,
    // removing a alone gives false. all_of is true for an empty list, so a program without
    // providers is ruled out first.
    return !program.providers.empty() && std::all_of(program.providers.begin(), program.providers.end(), goes);
}

std::vector<InstalledAppRecord::ProgramPackage> find(const InstalledAppRecord& app, const QStringList& programs,
                                                     const InstalledOwnerTable& owners, const FileURL& systemRoot,
                                                     const FileList& listOf, const IsBaseSystem& isBaseSystem)
{
    std::vector<InstalledAppRecord::ProgramPackage> found;
    if (app.owner.kind != AppInstallOwner::Kind::debianPackage)
        return found;
    // Holds the list names that need no mention: the application's own package, those listing its
    // launchers and, as the loop goes on, those already found, so a package with two of the
    // programs is reported once.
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
        // A package whose owner has launchers counts as an application in its own right, so it is
        // not reported as a mere part of this one, and neither is one of the base system.
        if (!package || (owner && owner->hasLaunchers) || isBaseSystem(*package))
            continue;
        goingAnyway.append(*listName);
        // The leading slash is dropped so that the path can be appended to the system root, which
        // gives the file's place on disk.
        found.push_back({*listName, systemRoot.appendingNative(std::string_view(*path).substr(1))});
    }
    return found;
}

bool runsFileOf(const LauncherProgramResolver::Program& program, const QStringList& listNames, const FileList& listOf,
                const FileURL& systemRoot)
{
    // One handed program in one of the lists is enough. The resolved file is preferred, and the
    // text as written stands in when there is none.
    return std::any_of(program.handed.begin(), program.handed.end(), [&](const LauncherProgramResolver::Program& handed) {
        const auto path = programSystemPath(handed.file ? handed.file->path() : handed.written, systemRoot);
        return path && std::any_of(listNames.begin(), listNames.end(), [&](const QString& listName) {
                   const std::vector<std::string>& paths = listOf(listName);
                   return std::find(paths.begin(), paths.end(), *path) != paths.end();
               });
    });
}

} // namespace ProgramPackages
