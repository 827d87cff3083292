#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <vector>

// The project build-artifact scan. So far only its default scan folders, which the settings and the
// developer-environment detection read.
class ProjectArtifactScanner {
public:
    // home + "Documents", "Desktop", "development", in this order, each kept only when it is a real
    // folder (a symbolic link or a missing entry is left out). Never fails; any thread.
    [[nodiscard]] static std::vector<FileURL> defaultRoots(const FileURL& homeDirectory);
};
