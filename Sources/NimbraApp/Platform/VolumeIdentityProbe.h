#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"

#include <QDir>
#include <QString>

// Reads the identity of the mounted volume that holds a folder (by default the home folder) from
// the system's mount table. Blocking but quick; any thread. A folder whose volume cannot be read
// gives "/" and no file-system type rather than failing.
class VolumeIdentityProbe {
public:
    VolumeIdentityProbe() = delete;

    [[nodiscard]] static VolumeIdentity probe(const QString& folder = QDir::homePath());
};
