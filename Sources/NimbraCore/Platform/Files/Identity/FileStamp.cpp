/*
 * Reads with stat what tells one state of a file from another; a folder's own stamp comes first,
 * then one for each listed name, so comparing two vectors shows a change.
 */
#include "NimbraCore/Platform/Files/Identity/FileStamp.h"

#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <string>
#include <sys/stat.h>

FileStamp FileStamp::of(const FileURL& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    return {true, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec)};
}

std::vector<FileStamp> FileStamp::ofFolder(const FileURL& folder)
{
    std::vector<FileStamp> stamps{of(folder)};
    std::vector<std::string> names;
    // A folder that cannot be listed still gives its own stamp.
    if (FolderNames::listSorted(folder, names) != 0)
        return stamps;
    for (const std::string& name : names)
        stamps.push_back(of(folder.appendingNative(name)));
    return stamps;
}
