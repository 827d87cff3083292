#include "NimbraCore/Scanners/ProjectArtifactScanner.h"

#include <sys/stat.h>

std::vector<FileURL> ProjectArtifactScanner::defaultRoots(const FileURL& homeDirectory)
{
    std::vector<FileURL> roots;
    for (const char* name : {"Documents", "Desktop", "development"}) {
        const FileURL root = homeDirectory.appendingNative(name);
        struct stat info{};
        if (::lstat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            roots.push_back(root);
    }
    return roots;
}
