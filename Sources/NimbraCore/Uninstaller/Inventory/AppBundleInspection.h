#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// One part of an application's own files as its detail shows it: a package (all the files dpkg
// lists for it), a Flatpak deploy folder, a snap image, an AppImage, a folder of an application
// installed by hand, or its desktop entry.
struct AppOwnedItem {
    QString name;                // the package, application id or file name
    std::optional<FileURL> url;  // none for a package, whose files lie all over the system
    std::int64_t allocatedBytes = 0;
    bool requiresAdmin = false;  // removing it needs administrator rights
    bool stays = false;          // a launcher of another application runs it: uninstalling leaves it

    friend bool operator==(const AppOwnedItem&, const AppOwnedItem&) = default;
};

// What an application is made of besides its leftovers: its own files, the login items it ships
// (autostart entries and services among its package's files), an uninstaller shipped beside an
// application installed by hand, and the package receipts found for it. For an application
// installed by hand, also what its uninstall leaves and takes (AppRemovalPlan), decided with ownFiles.
struct AppBundleInspection {
    std::vector<AppOwnedItem> ownFiles;
    std::optional<AppRemovalPlan> removalPlan;
    QStringList loginItems;
    std::optional<FileURL> embeddedUninstallerURL;
    QStringList pkgReceiptIDs;

    // Nothing inspected (a protected application).
    [[nodiscard]] static const AppBundleInspection& empty()
    {
        static const AppBundleInspection none;
        return none;
    }

    friend bool operator==(const AppBundleInspection&, const AppBundleInspection&) = default;
};
