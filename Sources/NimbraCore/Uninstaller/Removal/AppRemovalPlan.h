#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <cstdint>
#include <vector>

class PlatformLocations;
struct InstalledAppRecord;

// What uninstalling an application installed by hand leaves of its own parts, and what the parts
// that go take. A part (its image or folder, a file its linked launcher leads to) that a launcher of
// another application runs stays for that one, and its bytes are not counted. Launchers that run
// one image are one application already (AppRecordBuilder::groupedByOwner): what keeps a part is a
// launcher made after the listing, or one of another application that runs a file inside its folder.
//
// Decided once, when the application is inspected (SystemComponentScanner::inspectBundle): the
// detail and the confirmation show that decision, and the removal (AppUninstallExecutor) carries it
// out, so that the user is told what happens. The removal keeps, besides, a part that a launcher
// made since then runs; it never takes a part the plan keeps. Packages, Flatpaks and snaps have no
// plan: their package manager takes them whole.
struct AppRemovalPlan {
    std::vector<FileURL> kept;     // the application's own files that stay, in its order
    std::int64_t removedBytes = 0; // the parts that go: its other files and its desktop entry

    [[nodiscard]] bool keeps(const FileURL& part) const;

    // The application's own files that a launcher of another application runs, or runs a file
    // inside of (LauncherTargets, leaving out the application's own launchers); empty for an
    // application that was not installed by hand. Reads every launcher the menu reads.
    [[nodiscard]] static std::vector<FileURL> partsOtherLaunchersRun(const InstalledAppRecord& app,
                                                                      const PlatformLocations& locations,
                                                                      const FileURL& systemRoot);

    friend bool operator==(const AppRemovalPlan&, const AppRemovalPlan&) = default;
};
