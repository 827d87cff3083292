/*
 * Looks up the mounted volume under a folder through QStorageInfo; an invalid lookup passes three
 * empty values to fromMount.
 */
#include "NimbraApp/Platform/VolumeIdentityProbe.h"

#include <QStorageInfo>

VolumeIdentity VolumeIdentityProbe::probe(const QString& folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return VolumeIdentity::fromMount({}, {}, {});
    return VolumeIdentity::fromMount(storage.name(), storage.rootPath(), QString::fromUtf8(storage.fileSystemType()));
}
