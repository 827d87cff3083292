/*
 * Works out the absolute paths where the catalogue's writers keep their files, and labels them
 * with what they hold and whether the writer is installed. knownAmong walks the built-in entries
 * in order, asks locationsOf for the paths of a place, adds those the writer's own settings files
 * give, then merges equal paths. An entry's index ties the steps together: it looks up the
 * installed set and the writer settings, and is stored in the result. Nothing here looks at the
 * disk: the answer follows from the arguments and the catalogue.
 */
#include "NimbraCore/Infrastructure/Preselection/WriterPlaces.h"

#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QDir>

#include <algorithm>

namespace {

using WriterCatalogue::Base;
using WriterCatalogue::Holds;

// The folders of the base: one of the user's, or the system's (the root, the folders of
// $XDG_CONFIG_DIRS as the environment gives them, "/etc/xdg" by default, absolute ones only).
std::vector<FileURL> baseFolders(const PlatformLocations& locations, Base base, const QProcessEnvironment& environment)
{
    switch (base) {
    case Base::cache: return {locations.cacheHome()};
    case Base::config: return {locations.configHome()};
    case Base::data: return {locations.dataHome()};
    case Base::state: return {locations.stateHome()};
    case Base::home: return {locations.home()};
    case Base::system: return {FileURL::fromNative("/")};
    case Base::systemConfig: break;
    }
    std::vector<FileURL> folders;
    // An unset variable and an empty one read the same here, and both give the default.
    const QString dirs = environment.value(QStringLiteral("XDG_CONFIG_DIRS"));
    for (const QString& folder : dirs.isEmpty() ? QStringList{QStringLiteral("/etc/xdg")} : dirs.split(u':')) {
        // Cleaned before the comparison, so "/etc/xdg:/etc/xdg/" gives one folder. An empty or
        // relative item is dropped by the test below, and a list of nothing else gives no folder
        // at all, not the default.
        const FileURL clean = FileURL::fromPath(QDir::cleanPath(folder));
        if (folder.startsWith(u'/') && std::find(folders.begin(), folders.end(), clean) == folders.end())
            folders.push_back(clean);
    }
    return folders;
}

// The entry's Debian package that the status says is installed; empty for none.
QString installedPackageOf(const WriterCatalogue::Entry& entry, const QSet<QString>& debianPackages)
{
    // The entry's own order decides: with several of its packages installed, the first listed
    // gives the name.
    for (const std::string& package : entry.debianPackages) {
        if (debianPackages.contains(QString::fromStdString(package)))
            return QString::fromStdString(package);
    }
    return {};
}

WriterPlace::Kind kindOf(Holds holds, bool installed)
{
    switch (holds) {
    case Holds::records: return WriterPlace::Kind::usersRecord;
    // Only an index depends on the installation; records keep their kind either way.
    case Holds::index: return installed ? WriterPlace::Kind::rebuiltIndex : WriterPlace::Kind::writersFiles;
    case Holds::files: break;
    }
    return WriterPlace::Kind::writersFiles;
}

} // namespace

std::vector<std::string> WriterPlaces::locationsOf(const PlatformLocations& locations, WriterCatalogue::Base base,
                                                   const std::string& path, const std::vector<std::string>& movedBy,
                                                   const QProcessEnvironment& environment,
                                                   const QHash<QString, QString>& settings)
{
    std::vector<std::string> paths;
    // The base folder's paths stay in the answer even where a variable moves the place, since
    // files may lie in both.
    for (const FileURL& folder : baseFolders(locations, base, environment))
        paths.push_back(folder.appendingNative(path).native());
    for (const std::string& moved : movedBy) {
        // "ZSH/cache": the folder below the variable's value.
        const std::size_t slash = moved.find('/');
        const QString name = QString::fromStdString(moved.substr(0, slash));
        // Keeps its leading "/", so that it can be joined to the value as it is: with
        // ZSH=/opt/zsh, "ZSH/cache" gives "/opt/zsh/cache".
        const QString below = slash == std::string::npos ? QString() : QString::fromStdString(moved.substr(slash));
        // Neither source overrides the other: two different absolute values give two paths, the
        // environment's first.
        for (const QString& value : {environment.value(name), settings.value(name)}) {
            const std::string located = QDir::cleanPath(value + below).toStdString();
            // The value itself is tested, not the joined path: an unset ZSH would otherwise turn
            // "ZSH/cache" into "/cache".
            if (value.startsWith(u'/') && std::find(paths.begin(), paths.end(), located) == paths.end())
                paths.push_back(located);
        }
    }
    return paths;
}

std::vector<WriterPlace> WriterPlaces::knownAmong(const PlatformLocations& locations, const QSet<QString>& debianPackages,
                                                  const InstalledWriters::Set& installed, const QProcessEnvironment& environment,
                                                  const QHash<QString, QString>& settings, const WriterSettings::Values& writerSettings)
{
    std::vector<WriterPlace> places;
    const std::vector<WriterCatalogue::Entry>& entries = WriterCatalogue::Catalogue::builtIn().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const WriterCatalogue::Entry& entry = entries[i];
        const bool isInstalled = entry.anyCopy || installed.has(i);
        // Named without a package where none is installed, so that the note claims no installation.
        const QString package = installedPackageOf(entry, debianPackages);
        // Both arguments go in with one call, so a "%2" within the program's name would not be
        // taken for a placeholder.
        const QString program = package.isEmpty() ? QString::fromStdString(entry.program)
                                                  : QStringLiteral("%1 (%2)").arg(QString::fromStdString(entry.program), package);
        for (const WriterCatalogue::Place& place : entry.places) {
            std::vector<std::string> paths = locationsOf(locations, place.base, place.path, place.movedBy, environment, settings);
            // Where the writer's own settings files move it.
            for (const std::string& key : place.setIn) {
                // The settings may cover fewer entries than the catalogue, as the empty default
                // does; such a writer has no moved places.
                if (i >= writerSettings.size())
                    break;
                // "AllCops.CacheRootDirectory/rubocop_cache": the folder below the key's value.
                const std::size_t slash = key.find('/');
                const QString below = slash == std::string::npos ? QString() : QString::fromStdString(key.substr(slash));
                // A key may have several values, and each absolute one adds a path.
                for (const QString& value : writerSettings[i].value(QString::fromStdString(key.substr(0, slash)))) {
                    const std::string path = QDir::cleanPath(value + below).toStdString();
                    if (value.startsWith(u'/') && std::find(paths.begin(), paths.end(), path) == paths.end())
                        paths.push_back(path);
                }
            }
            for (std::string& path : paths) {
                WriterPlace known{std::move(path), kindOf(place.holds, isInstalled), program, i, isInstalled};
                // Compared with the places of all entries so far, by path alone.
                const auto same = std::find_if(places.begin(), places.end(),
                                               [&](const WriterPlace& other) { return other.place == known.place; });
                // The first claim keeps its slot unless it is of a writer not installed and the
                // new one is. If entries 3 (missing), 7 and 9 (both installed) share a path, 7
                // replaces 3 in its slot, with kind, name and index together, and 9 is dropped.
                if (same == places.end())
                    places.push_back(std::move(known));
                else if (known.installed && !same->installed)
                    *same = std::move(known);
            }
        }
    }
    return places;
}
