#pragma once

#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Which Debian package's application a launcher a package lists is. The list of installed
// applications makes one row of every launcher that comes out as one package's (AppRecordBuilder:
// the launchers of a suite, of a metapackage), and the administrator helper lets a package go with
// an application for a launcher it installs only where the launcher comes out as that
// application's. A launcher stands for the package that lists it, unless an installed package
// built from the same source is named after the program its Exec line runs or, failing that, after
// its desktop-file id: then it stands for that package (vim-common's vim.desktop is vim's, the
// launcher libreoffice-writer installs, which runs "libreoffice", is the metapackage libreoffice's).
// Pure; any thread.
namespace LauncherApplicationPackage {

// The installed package of that name (without architecture) that dpkg's status records first; none
// when no package of the name is installed.
using InstalledNamed = std::function<std::optional<DpkgPackage>(const QString& name)>;

// The names that may name another package than the lister, in the order they count: the program
// the Exec line runs as written (LauncherProgramResolver::writtenProgram), by the name its folders
// would carry (LeftoverMatchingRules::programName: none for a wrapper such as pkexec), then the
// desktop-file id ("<sub>-<name>" without ".desktop"), lower-cased. An empty one is left out.
[[nodiscard]] QStringList candidateNames(const DesktopEntry& entry, const QString& desktopFileID);

// The package whose application the launcher `entry` of that id is, `lister` being the installed
// package that lists it: one of installedNamed's packages, or lister itself.
[[nodiscard]] DpkgPackage of(const DpkgPackage& lister, const DesktopEntry& entry, const QString& desktopFileID,
                             const InstalledNamed& installedNamed);

} // namespace LauncherApplicationPackage
