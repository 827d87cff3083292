#pragma once

#include "NimbraCore/Models/Cleanup/DetectedDeveloperEnvironment.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <optional>
#include <vector>

// Looks for cheap signs of developer tools: existence checks, lstat and folder listings only (at
// most 64 subfolder listings for the workspace search), no process, no size measurement. Never
// fails: whatever cannot be read counts as absent. Pure function of its arguments and the file
// system; any thread, the GUI thread included.
class DeveloperEnvironmentDetector {
public:
    // Folders that other cleaners own: the package-manager cache rows in table order, and the
    // folders that signal AI coding-agent data.
    struct SignPaths {
        std::vector<FileURL> packageManagerCaches;
        std::vector<FileURL> aiAgentData;

        // The package-manager cache folders (active rows only: a ~/.cache that is the caches folder
        // signals nothing) and the AI-agent data folders, as their tables place them.
        [[nodiscard]] static SignPaths standard(const PlatformLocations& places);
    };

    struct Locations {
        FileURL home;
        std::vector<FileURL> scanRoots;
        std::optional<FileURL> applicationsDirectory;
        // The link naming the active developer folder.
        std::optional<FileURL> xcodeSelectLink;
        QProcessEnvironment environment;
        // Below it a running container engine leaves its socket; none looks only in the home folder.
        std::optional<FileURL> systemRoot;

        // The standard arguments: "/Applications", "/var/db/xcode_select_link", this program's
        // environment (whose XDG variables also place the caches and data folders) and "/".
        [[nodiscard]] static Locations standard(FileURL home, std::vector<FileURL> scanRoots);
    };

    [[nodiscard]] static DetectedDeveloperEnvironment detect(const Locations& locations, const SignPaths& signs);

    // Whether usr/bin/simctl is an executable file in one of the candidate developer folders: the
    // one named by DEVELOPER_DIR, the target of the selection link, Xcode.app and every Xcode*.app
    // of the applications folder.
    [[nodiscard]] static bool hasInstalledSimctl(const QProcessEnvironment& environment,
                                                 const std::optional<FileURL>& applicationsDirectory,
                                                 const std::optional<FileURL>& xcodeSelectLink);

private:
    [[nodiscard]] static bool detectDocker(const Locations& locations);
    [[nodiscard]] static bool detectProjectWorkspace(const FileURL& home, const std::vector<FileURL>& scanRoots);
};
