/*
 * Finds the installed package a launcher stands for by looking up names taken from the launcher
 * and comparing source packages. of() takes the first name of candidateNames() that the caller's
 * installedNamed finds within the lister's source, and otherwise falls back to the lister.
 */
#include "NimbraCore/Infrastructure/Ownership/LauncherApplicationPackage.h"

#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"

namespace LauncherApplicationPackage {

QStringList candidateNames(const DesktopEntry& entry, const QString& desktopFileID)
{
    const QString written = LauncherProgramResolver::writtenProgram(entry.execArguments().value_or(QStringList()));
    QStringList names;
    for (const QString& name : {LeftoverMatchingRules::programName(written.section(QLatin1Char('/'), -1)), desktopFileID.toLower()}) {
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

DpkgPackage of(const DpkgPackage& lister, const DesktopEntry& entry, const QString& desktopFileID,
               const InstalledNamed& installedNamed)
{
    for (const QString& name : candidateNames(entry, desktopFileID)) {
        // The lister is the fallback anyway; going on lets the desktop-file id still find another
        // package.
        if (name == lister.name)
            continue;
        const auto named = installedNamed(name);
        if (named && named->sourceName() == lister.sourceName())
            return *named;
    }
    return lister;
}

} // namespace LauncherApplicationPackage
