#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// Where the container desktop application keeps its disk image "Docker.raw", including a data
// folder the user moved in its settings. Its macOS places are kept beside the Linux ones, so one
// home folder copied between the two is read the same. Reads a few small settings files (regular
// files of at most a mebibyte only) and tests a few paths; never fails, any thread.
class DockerRawLocator {
public:
    // The image's home-relative path in its default place on macOS.
    static constexpr const char* defaultRelative = "Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw";
    // The image's home-relative path in its default place on Linux.
    static constexpr const char* linuxDefaultRelative = ".docker/desktop/vms/0/data/Docker.raw";

    // The other platform's settings files that may name a moved data folder, home-relative, in
    // reading order; the two of this system's place (PlatformLocations::dockerDesktopFolder) follow.
    static constexpr std::array<const char*, 2> settingsFiles = {
        "Library/Group Containers/group.com.docker/settings-store.json",
        "Library/Group Containers/group.com.docker/settings.json",
    };
    // The other platform's image places under home, after those of the custom data folders, in
    // search order; this system's default place follows them.
    static constexpr std::array<const char*, 4> homeRelativeImages = {
        defaultRelative,
        "Library/Containers/com.docker.docker/Data/vms/0/Docker.raw",
        "Library/Containers/com.docker.docker/Data/com.docker.driver.amd64-linux/Docker.raw",
        "Library/Group Containers/group.com.docker/Docker.raw",
    };

    // The absolute "DataFolder" of each settings file that names one, in file order (the same
    // folder twice when two files name it).
    [[nodiscard]] static std::vector<FileURL> customDataFolders(const FileURL& home);
    // The first candidate that exists (links followed; a folder counts): the images of the custom
    // data folders first, then the places under home.
    [[nodiscard]] static std::optional<FileURL> locate(const FileURL& home);
};
