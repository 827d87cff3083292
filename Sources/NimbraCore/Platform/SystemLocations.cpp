#include "NimbraCore/Platform/SystemLocations.h"

#include <QtGlobal>

namespace SystemLocations {

FileURL userTrashFolder(const FileURL& home, const QByteArray& xdgDataHome)
{
    // A relative value is invalid by the base-directory rules and is ignored.
    if (xdgDataHome.startsWith('/'))
        return FileURL::fromNative(xdgDataHome.toStdString()).appendingNative("Trash");
    return home.appendingNative(".local/share/Trash");
}

FileURL userTrashFolder(const FileURL& home)
{
    return userTrashFolder(home, qgetenv("XDG_DATA_HOME"));
}

FileURL userTrashFiles(const FileURL& home)
{
    return userTrashFolder(home).appendingNative("files");
}

} // namespace SystemLocations
