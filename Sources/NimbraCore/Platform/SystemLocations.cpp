#include "NimbraCore/Platform/SystemLocations.h"

#include "NimbraCore/Platform/PlatformLocations.h"

namespace SystemLocations {

FileURL userTrashFolder(const FileURL& home)
{
    return PlatformLocations::live(home).trashFolder();
}

FileURL userTrashFiles(const FileURL& home)
{
    return userTrashFolder(home).appendingNative("files");
}

} // namespace SystemLocations
