#pragma once

#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverFolder.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The rules that tie an entry of the home's application folders to an application identifier, and
// decide whether that application is gone: which folders are looked at, how an identifier is read
// off a name (reverse-DNS names only: "org.vendor.App" and its files), which identifiers are never
// orphaned (the desktop's, drivers', tools' and Korvane's own), when an installed, known or
// running application owns one or answers to a plain folder name ("mpv"), how identifiers group
// and what a group is called. Identifiers and names are compared lower-cased. Pure functions; any
// thread.
namespace OrphanedLeftoverRules {

// Where orphans are looked for, in order: the data, settings, cache and state folders, the Flatpak
// sandboxes, the login items and the user services.
inline constexpr std::array<LeftoverFolder, 7> scanFolders = {
    LeftoverFolder::data,        LeftoverFolder::config,    LeftoverFolder::cache,        LeftoverFolder::state,
    LeftoverFolder::flatpakApps, LeftoverFolder::autostart, LeftoverFolder::userServices,
};

[[nodiscard]] const QSet<QString>& allowedTLDs();
// Identifier prefixes never reported, lower case, in table order.
[[nodiscard]] const std::vector<QString>& excludedIDs();

// The identifier an entry name stands for, lower case: at least 7 characters and 3 dot-separated
// pieces of a-z, 0-9, "_" and "-" after normalizing, beginning with an allowed top-level domain and
// not ending in a data-file extension; none otherwise.
[[nodiscard]] std::optional<QString> normalizedBundleID(const QString& name);
// Helper parts dropped from the end while more than three pieces remain.
[[nodiscard]] QString rootGroupID(const QString& bundleID);
// The last piece (the one before a generic last piece), words capitalized.
[[nodiscard]] QString derivedDisplayName(const QString& groupID);
// Either identifier equals the other or extends it with a "."; a short or dot-less one claims nothing.
[[nodiscard]] bool matchesBidirectionally(const QString& a, const QString& b);
// Excluded, Korvane's own, or owned by an installed application, by one of the known identifiers
// (every desktop entry, Flatpak and snap present, shown in menus or not) or by a running application.
[[nodiscard]] bool isExcludedOrOwned(const QString& id, const std::vector<InstalledAppRecord>& installedApps,
                                     const RunningAppsSnapshot& running, const std::optional<QString>& ownBundleID,
                                     const QSet<QString>& knownIDs = {});
// Something present answers to a plain folder name (lower case): an installed application by any
// of its names, a present desktop entry, Flatpak or snap (knownIDs), or a running program of that
// name. The desktop's shared folders and generic names are always owned: never one application's.
// What only the system can tell (installed packages and programs) is the caller's to add.
[[nodiscard]] bool isNameOwned(const QString& name, const std::vector<InstalledAppRecord>& installedApps,
                               const QSet<QString>& knownIDs, const RunningAppsSnapshot& running);
// The names a package's launchers and programs answer to, from the paths of the files it installs
// ("usr/bin/x", as its archive lists them): the desktop-file ids of its entries directly in
// usr/share/applications, its programs directly in usr/bin, usr/games and bin, and the ids the
// names of its metainfo files give (usr/share/metainfo or usr/share/appdata, "<id>.metainfo.xml"
// or "<id>.appdata.xml"). Lower case, without repeats, only names a folder of a single word can
// have (letters, digits, ".", "_", "+", "-"); wrappers such as env left out.
[[nodiscard]] QStringList launcherNames(const QStringList& packagePaths);
// The paths of a package's desktop entries among the files it installs (those directly in
// usr/share/applications), in the order given.
[[nodiscard]] QStringList launcherFiles(const QStringList& packagePaths);
// What a removed package's application was called, as its own launcher said: the Name (the
// untranslated one) of a desktop entry shown in menus (an Application that is neither NoDisplay
// nor Hidden), by the entry's path; of several, the one whose desktop-file id is the package's
// name or ends in "." and the package's name, else the first in path order. None when no such
// entry has a Name.
[[nodiscard]] std::optional<QString> launcherDisplayName(const QHash<QString, QByteArray>& desktopFiles, const QString& package);
// A running application with an identifier owns the item's identifier; an item whose name is not
// an identifier is owned by a running program named like it (without the dot of a dot-folder, or
// as its KDE settings file names it: "konversation" of konversationrc) or like the vendor folder
// it is or lies in ("mozilla": firefox, thunderbird ...).
[[nodiscard]] bool isOwnedByRunningProcess(const AppLeftoverItem& item, const RunningAppsSnapshot& running);

} // namespace OrphanedLeftoverRules
