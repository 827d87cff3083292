#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>
#include <vector>

// What installed an application, and so how it is removed: a Debian package through its package
// manager, a Flatpak or a snap through theirs, and an application installed by hand by moving its
// files away.
struct AppInstallOwner {
    enum class Kind { debianPackage, flatpak, snap, userInstall };

    Kind kind = Kind::userInstall;
    // The Debian package (with ":<architecture>" when dpkg records it that way), the Flatpak
    // application id or the snap name; empty for an application installed by hand.
    QString name;
    // Removing it needs administrator rights: a package, a snap, a Flatpak of the system
    // installation, an application installed by hand outside the home folder.
    bool needsAdministrator = false;
    // The files that make up the application besides its desktop entry, apart from a package's
    // files (which dpkg lists): the Flatpak's deploy folder, the snap's images, the AppImage or
    // the folder of an application installed by hand. Empty when they are not known.
    std::vector<FileURL> files;
    // Which archive, remote or store it came from ("Debian bookworm/main", "flathub", "Snap
    // Store"); none for a local install or when it cannot be told.
    std::optional<QString> origin;

    // A package, Flatpak or snap is removed by its package manager and cannot be put back from the
    // Trash; only an application installed by hand goes to the Trash.
    [[nodiscard]] bool removedByPackageManager() const { return kind != Kind::userInstall; }

    friend bool operator==(const AppInstallOwner&, const AppInstallOwner&) = default;
};

// "debianPackage", "flatpak", "snap", "userInstall".
[[nodiscard]] QString rawValue(AppInstallOwner::Kind kind);
