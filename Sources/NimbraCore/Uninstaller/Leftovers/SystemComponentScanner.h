#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Cleanup/SafetyLevel.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Uninstaller/Inventory/AppBundleInspection.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Models/Applications/AppComponentCategory.h"
#include "NimbraCore/Models/Applications/LeftoverMatchKind.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>
#include <vector>

// What an application is made of (inspectBundle) and what it put in the system-wide folders
// (scanSystemFolders). Only reads; stateless; any thread.
namespace SystemComponentScanner {

// An entry of a system-wide folder named after the application: always needs administrator
// rights, always for review, never selected by default.
struct SystemHit {
    FileURL url;
    QString folder; // "/" + the folder's path below the system root
    AppComponentCategory category = AppComponentCategory::systemFiles;
    LeftoverMatchKind matchKind = LeftoverMatchKind::bundleID;
    SafetyLevel safety = SafetyLevel::caution;
    bool isSelectedByDefault = false;
    bool requiresAdmin = true;
    std::optional<QString> note;

    friend bool operator==(const SystemHit&, const SystemHit&) = default;
};

inline constexpr const char* systemComponentNote =
    "System component outside user home. Requires admin privileges to remove permanently.";

// The application's own files with their sizes, the autostart entries and services among its
// package's files (pkgReceiptIDs are the packages found for it), and an uninstaller shipped beside
// an application installed by hand. The application's own package is the size the inventory
// measured for the record; another package is measured from its list. With the owner table that
// read dpkg's status as it is now, the packages' autostart entries and services are the table's
// (InstalledOwnerTable::packagedLoginItems), else read from their lists. What the other
// launchers run, which keeps a part of an application installed by hand, is asked of `launchers`
// (AppRemovalPlan::partsOtherLaunchersRun); none reads them. A stop ends it early (between packages
// and files, and inside a measurement) with a partial inspection, which is for dropping.
[[nodiscard]] AppBundleInspection inspectBundle(const InstalledAppRecord& app, const QStringList& pkgReceiptIDs,
                                                const PlatformLocations& locations, const FileURL& systemRoot,
                                                std::stop_token stop = {},
                                                const InstalledOwnerTable& owners = InstalledOwnerTable::none(),
                                                const AppRemovalPlan::LaunchersRunning& launchers = {});

// Entries of /etc/xdg/autostart, /etc/systemd/system, /etc/systemd/user and /etc (below the system
// root, in that order, each in text order) named after the application's identifier (a
// launcher's desktop-file id when it is a reverse-DNS one, its package, snap or Flatpak name): the
// name itself, or for a reverse-DNS identifier the identifier extended by a helper's part (or by
// another part, for review with the note about extended identifiers) unless another application's
// longer identifier claims it. Never by a display name.
// A folder that cannot be read adds "Cannot read <path>: <reason>"; a missing one is skipped.
// A protected application gets nothing.
[[nodiscard]] std::vector<SystemHit> scanSystemFolders(const InstalledAppRecord& app,
                                                       const std::vector<InstalledAppRecord>& allApps,
                                                       const FileURL& systemRoot, QStringList& warnings);

// An entry whose lower-cased name contains "uninstall" and ends in ".sh", ".run", ".py" or
// ".appimage", or in "uninstaller": first in the application's folder, then in its "bin"; then
// any entry with "uninstall" in its name beside the AppImage or folder, unless that lies directly
// in the home folder, a folder of hand-installed applications, a user folder (Downloads, Desktop
// ...) or a program folder, which hold other programs' files too. None for packaged applications.
[[nodiscard]] std::optional<FileURL> findEmbeddedUninstaller(const InstalledAppRecord& app,
                                                             const PlatformLocations& locations,
                                                             const FileURL& systemRoot);

} // namespace SystemComponentScanner
