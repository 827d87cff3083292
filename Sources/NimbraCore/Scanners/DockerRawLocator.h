#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QString>

#include <optional>
#include <vector>

// Where the container desktop application keeps its disk image "Docker.raw", including a data
// folder the user moved in its settings. Reads two small settings files and tests a few paths;
// never fails, any thread.
class DockerRawLocator {
public:
    // The image's home-relative path in its default place.
    static constexpr const char* defaultRelative = "Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw";

    // The absolute "DataFolder" of each settings file that names one, in file order (the same
    // folder twice when two name it): the two files of the other platform's place, then the two of
    // ~/.docker/desktop, where the application keeps them on this system.
    [[nodiscard]] static std::vector<FileURL> customDataFolders(const FileURL& home);
    // The first candidate that exists (links followed; a folder counts): the images of the custom
    // data folders first, then the four places of the other platform under home, then
    // ~/.docker/desktop/vms/0/data/Docker.raw.
    [[nodiscard]] static std::optional<FileURL> locate(const FileURL& home);
};
