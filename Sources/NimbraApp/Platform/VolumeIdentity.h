#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

// How the screens name the volume that holds the home folder: its label, or its mount point when
// it has none, and its file-system type ("ext4", "btrfs", ...; empty when unknown). A plain value
// read once by the caller (VolumeIdentityProbe) and handed to the views.
struct VolumeIdentity {
    QString name;
    QString fileSystemType;

    // The label when there is one, else the mount point, else "/"; never empty.
    [[nodiscard]] static VolumeIdentity fromMount(const QString& label, const QString& mountPoint, const QString& fileSystemType);

    // A short tag for the volume's kind: "Local ext4" / "ext4 nội bộ" ("Local" / "Nội bộ" when the
    // type is unknown).
    [[nodiscard]] QString localTag(AppLanguage language) const;

    friend bool operator==(const VolumeIdentity&, const VolumeIdentity&) = default;
};
