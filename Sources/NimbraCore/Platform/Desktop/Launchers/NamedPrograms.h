#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargets.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QString>

#include <string>
#include <vector>

// The programs the desktop starts by name, whatever their files hold: what the launchers the menu
// reads run (LauncherTargets) and where the links in the program folders lead (~/.local/bin, ~/bin,
// /usr/local/bin and the system's: PlatformLocations::programFolders), every link on the way
// followed. A link whose target is missing names nothing.
//
// An immutable value, safe to share between threads. read() reads the launchers once and lists
// each program folder once, its links by the type the listing reports (a link of a file system that
// does not say is looked at).
class NamedPrograms {
public:
    [[nodiscard]] static NamedPrograms read(const PlatformLocations& locations, const FileURL& systemRoot);
    // With what the launchers run told already (LauncherTargets, of every launcher): only the
    // program folders are listed.
    [[nodiscard]] static NamedPrograms read(LauncherTargets launchers, const PlatformLocations& locations,
                                            const FileURL& systemRoot);

    // Whether a launcher runs this file or one inside this folder, or a link of a program folder
    // leads to it or into it (the path as named and with its links resolved).
    [[nodiscard]] bool namesAtOrBelow(const FileURL& fileOrFolder) const;
    // What the launchers run strictly inside the folder (a link-free path), and where the links of
    // the program folders lead there (link-free), in no order.
    [[nodiscard]] std::vector<std::string> launchedWithin(const std::string& linkFreeFolder) const;
    [[nodiscard]] std::vector<std::string> linkTargetsWithin(const std::string& linkFreeFolder) const;

private:
    LauncherTargets launchers_;
    std::vector<QString> linkTargets_; // link-free paths
};
