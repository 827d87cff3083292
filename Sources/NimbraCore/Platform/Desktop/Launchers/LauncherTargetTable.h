#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargets.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QString>

#include <utility>
#include <vector>

// The files the desktop's launchers run (LauncherTargets), kept launcher by launcher, so that the
// files run by all launchers but an application's own are told without reading every launcher
// again for each application: the leftover searches of one listing read them once between them.
//
// An immutable value, safe to share between threads.
class LauncherTargetTable {
public:
    // Lists the application folders and reads each launcher once (DesktopLaunchers).
    [[nodiscard]] static LauncherTargetTable read(const PlatformLocations& locations, const FileURL& systemRoot);
    // Of launchers already read (DesktopLaunchers::read, with any keys: only the unlocalized Exec,
    // Path and TryExec are asked).
    [[nodiscard]] static LauncherTargetTable of(const std::vector<DesktopLaunchers::Launcher>& launchers,
                                                const PlatformLocations& locations, const FileURL& systemRoot);

    // What every launcher runs but those `leftOut` names (by where they lie in their application
    // folder), as LauncherTargets::read(locations, systemRoot, leftOut) tells it.
    [[nodiscard]] LauncherTargets without(const std::vector<FileURL>& leftOut) const;

private:
    std::vector<std::pair<QString, LauncherTargets>> launchers_; // by the launcher's cleaned path
};
