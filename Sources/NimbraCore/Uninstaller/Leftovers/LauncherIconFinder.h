#pragma once

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <vector>

// The icon files that are a hand-installed launcher's own. Programs that make launchers in the
// user's applications folder (a browser's web-app launchers, AppImage integration) write the
// launcher's icon into the user's icon folders, often at several sizes; those folders are the
// desktop's, so the icon goes only when nothing else can be using it. Only reads; any thread.
namespace LauncherIconFinder {

// The files of app.launcherIcon in the user's icon folders, in the shapes the safety rules admit
// (SafetyBlocklistRules::isLauncherIcon): regular files of the user's own that no installed
// package ships an icon of that name for, that no installed owner goes by and that no other
// desktop entry of the application folders names (by name or by path). Nothing for an
// application with no launcher icon, or when an application folder or an entry cannot be read,
// since then nobody can tell who else uses the icon. `rules` are those of `locations` and
// `systemRoot`.
[[nodiscard]] std::vector<FileURL> iconFiles(const InstalledAppRecord& app, const PlatformLocations& locations,
                                             const FileURL& systemRoot, const InstalledOwnerTable& owners,
                                             const SafetyBlocklistRules& rules);

} // namespace LauncherIconFinder
