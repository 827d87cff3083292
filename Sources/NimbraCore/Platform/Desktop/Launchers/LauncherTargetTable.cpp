/*
 * Reads the desktop's launchers into one LauncherTargets apiece, stored beside the launcher's
 * cleaned path, and later merges those a caller has not left out. read() lists the launchers and
 * hands them to of(), where one resolver and one Seen cache serve the whole loop, so a file named
 * by several launchers has its links and inode looked up once. without() works on the stored
 * values alone and tells the disk as it was when the table was built.
 */
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargetTable.h"

#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"

#include <QDir>
#include <QSet>
#include <QStringList>

namespace {

// The Flatpak and Snap exports start their own sandboxes, never a file of the home folder.
bool startsHostPrograms(PlatformLocations::ApplicationSource source)
{
    using Source = PlatformLocations::ApplicationSource;
    return source == Source::user || source == Source::localSystem || source == Source::system;
}

// Only the text is cleaned, no link is followed: a launcher that is itself a link matches by where
// it lies.
QString cleanedLauncherPath(const FileURL& launcher)
{
    return QDir::cleanPath(launcher.path());
}

} // namespace

LauncherTargetTable LauncherTargetTable::read(const PlatformLocations& locations, const FileURL& systemRoot)
{
    QStringList ignored; // a folder that cannot be read runs nothing that could be told
    return of(DesktopLaunchers(locations, systemRoot).read(ignored, DesktopEntry::Keys::unlocalized), locations, systemRoot);
}

LauncherTargetTable LauncherTargetTable::of(const std::vector<DesktopLaunchers::Launcher>& launchers,
                                            const PlatformLocations& locations, const FileURL& systemRoot)
{
    LauncherTargetTable table;
    const LauncherProgramResolver resolver(locations.home(), locations.programFolders(systemRoot));
    LauncherTargets::Seen seen;
    for (const DesktopLaunchers::Launcher& launcher : launchers) {
        if (!startsHostPrograms(launcher.location.source) || !launcher.entry)
            continue;
        LauncherTargets targets;
        targets.addLauncher(*launcher.entry, resolver, locations.home(), seen);
        table.launchers_.emplace_back(cleanedLauncherPath(launcher.location.url), std::move(targets));
    }
    return table;
}

LauncherTargets LauncherTargetTable::without(const std::vector<FileURL>& leftOut) const
{
    QSet<QString> leftOutPaths;
    for (const FileURL& launcher : leftOut)
        leftOutPaths.insert(cleanedLauncherPath(launcher));
    LauncherTargets targets;
    // Targets are kept apart per launcher so that a file run by both a left-out launcher and a
    // kept one still counts, through the kept one.
    for (const auto& [path, runs] : launchers_) {
        if (!leftOutPaths.contains(path))
            targets.unite(runs);
    }
    return targets;
}
