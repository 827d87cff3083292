#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Applications/AppComponentCategory.h"

#include <QString>

#include <vector>

// Where the command-line package engines look on this machine, built once from the home folder and
// the environment and handed to the scanner, the leftover matcher and the uninstaller, so that a
// test points every engine at a fixture home with one value. A plain value.
struct CLIToolLocations {
    // A folder in which a package's configuration, cache or data folder is named after it.
    struct LeftoverRoot {
        QString label;    // shown beside the item: the folder relative to home, else its path
        FileURL folder;
        AppComponentCategory category;

        friend bool operator==(const LeftoverRoot&, const LeftoverRoot&) = default;
    };

    FileURL home;
    // Searched after the package's own dot-folder in home, in this order: configuration, cache, data.
    std::vector<LeftoverRoot> leftoverRoots;
    FileURL pnpmHome;           // PNPM_HOME of pnpm's commands; its "global" folder holds the global manifests
    FileURL bunGlobalFolder;    // Bun's global manifest folder
    std::vector<FileURL> homebrewPrefixes; // tried after the login PATH when looking for brew

    // The places of the platform table (PlatformLocations) for this home and environment: the XDG
    // configuration, cache and data folders, pnpm's home, Bun's global folder and the Homebrew prefixes.
    [[nodiscard]] static CLIToolLocations forHome(const FileURL& home, const ProcessEnvironment& environment);
    // forHome for the user's home folder and this program's environment.
    [[nodiscard]] static CLIToolLocations live();

    friend bool operator==(const CLIToolLocations&, const CLIToolLocations&) = default;
};
