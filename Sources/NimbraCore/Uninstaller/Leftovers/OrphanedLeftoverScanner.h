#pragma once

#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidenceSource.h"

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Platform/Packages/DpkgHistory.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverFolder.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedAppGroup.h"
#include "NimbraCore/Uninstaller/Leftovers/UninstalledAppLog.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class PkgReceiptInspector;

struct OrphanedLeftoverScan {
    std::vector<OrphanedAppGroup> groups; // largest first
    QStringList warnings;                 // in the order they arose
};

// Finds what applications that are no longer installed left behind, grouped by application:
// entries of the home's application folders named after an application identifier that no
// installed, present or running application answers to (OrphanedLeftoverRules); the sandbox
// folders in ~/snap of snaps that are gone; the configuration files that Debian packages removed
// without purging kept in /etc (removed by purging those packages), with the folders named exactly
// after such a package, or after a package the package history records as removed and that is not
// installed now (~/.config/geany, the KDE settings file ~/.config/konversationrc), or after an
// application installed by hand that Korvane uninstalled (UninstalledAppLog), in the data,
// settings, cache and state folders or as a dot-folder of the home folder (~/.claws-mail; never
// one the desktop shares), or after a name its launchers and programs answered to while the
// package's archive is still in apt's cache (~/.config/google-chrome of google-chrome-stable,
// exactly ~/.local/share/com.example.clipnote of clipnote; a name of more than four characters
// that is not generic); and the places
// of the known-application table whose application is gone (~/.config/Code). A name counts only
// while nothing installed, present or running answers to it: no installed application, owner of
// the owner table (a package by its name, launchers, commands or metainfo ids, a Flatpak, a snap),
// desktop entry or program of that name. Every item needs
// the user's review (caution, not preselected). Anything a running program uses (an executable
// inside it, an open file in it) is left out, and every item passed the safety policy when it was
// found. What an item of the home holds is judged while it is measured, by the judge App Caches
// asks (UserDataJudge), whose note leads the item's. A base folder the safety rules refuse
// (BasePlaceRule) is named in a warning and nothing in it is offered.
//
// Each item says what ties it to a gone application: a removed package's items (removedPackage,
// with the day of the removal where the package history keeps it; pkgReceipt for its files in
// /etc) only where dpkg's records or the history show that package removed; an application
// Korvane uninstalled by its note (uninstalledApp, with the day, in a group of its own called by
// the application's name); anything else (an identifier or a known place nothing records, a
// Flatpak's or a snap's folder) only that no installed copy was found (orphanedBundleID), since an
// application also runs from an AppImage, an archive or a build of the user's own that no package
// database knows. A removed package's group is called what its records say: the Name of its
// launcher in the archive apt's cache keeps, else the known-application table's name, else the
// package's short description (dpkg's record, the cached archive, apt's package lists), else the
// package's name as written; a snap's by its name as written.
//
// Only reads. Holds no state between scans; scans may run from any thread, several at once. A
// stop ends a scan early, between items and inside a measurement, with what it found so far: a
// stopped scan is for dropping.
class OrphanedLeftoverScanner {
public:
    struct Collaborators {
        PlatformLocations locations;
        FileURL systemRoot; // where /etc is looked for ("/" when live)
        std::optional<QString> ownBundleID;
        bool mergesLiveProcesses = true;
        // Identifiers of everything present that may own data: every desktop entry (shown in menus
        // or not), every Flatpak and every snap installed; lower case.
        std::function<QSet<QString>()> knownIDs;
        // dpkg's records; none leaves removed packages out.
        std::shared_ptr<PkgReceiptInspector> receipts;
        std::function<std::vector<FileURL>()> openFiles;
        std::function<QSet<QString>()> runningExecutables;
        // Who answers to a name on this system (the current inventory's table); none leaves only the
        // records and knownIDs to answer.
        std::function<std::shared_ptr<const InstalledOwnerTable>()> owners;
        // The packages the package history records as removed, with the versions removed, whatever
        // is installed now; problems reading it are added to the warnings.
        std::function<DpkgHistory::Removals(QStringList& warnings)> removedPackages;
        // Runs dpkg-deb on the archives of removed packages still in apt's cache below the system
        // root, to learn their launchers' and programs' names and their descriptions; none reads
        // no archive.
        ProcessRunFunction archiveTool;
        // Streams an archive's files out of dpkg-deb, to read the launchers of a removed package
        // whose leftovers were found; none reads no launcher.
        ProcessStreamFunction archiveFiles;
        // Korvane's note of the applications installed by hand it uninstalled, oldest first; none
        // leaves them out.
        std::function<std::vector<UninstalledAppLog::Entry>()> uninstalledApps;
        // What the judge hears besides what it reads, asked once per scan; none: nothing.
        PreselectionEvidenceSource evidence;
    };

    static constexpr const char* emptyListWarning = "Installed apps list is empty; skipped orphaned leftover scan.";
    static constexpr const char* orphanNote = "No matching installed app found. Review before removing.";
    static constexpr const char* unrecordedNote =
        "Nothing records that this app was removed: a copy installed another way (an AppImage, an archive or a "
        "build of your own) may still use it. Review before removing.";
    static constexpr const char* configNote =
        "Its package was removed but kept these configuration files. Removing them purges the package.";
    static constexpr const char* uninstalledNote =
        "Named after an app Korvane uninstalled, and nothing installed now goes by that name. Review before removing.";

    explicit OrphanedLeftoverScanner(Collaborators collaborators);
    // The user's locations, "/", Korvane's own identifier, live processes merged, and the present
    // desktop entries, Flatpaks, snaps and dpkg records of this system.
    [[nodiscard]] static Collaborators live(const FileURL& home);
    // The identifiers of present desktop entries, Flatpaks and snaps below the system root.
    [[nodiscard]] static QSet<QString> presentIDs(const PlatformLocations& locations, const FileURL& systemRoot);

    [[nodiscard]] OrphanedLeftoverScan scan(const std::vector<InstalledAppRecord>& installedApps,
                                            const RunningAppsSnapshot& activeProcesses, std::stop_token stop = {}) const;

private:
    struct Pass;

    void scanFolder(Pass& pass, LeftoverFolder folder) const;
    void scanHomeFolders(Pass& pass) const;
    // The group a plain entry name of the folder still identifies among `names` (a name to its
    // group: a removed package's, or an application's Korvane uninstalled), by the name or the KDE
    // program its settings file is named after; empty for none.
    [[nodiscard]] static QString groupNaming(const QHash<QString, QString>& names, const QString& lowerName,
                                             LeftoverFolder folder);
    void scanSnaps(Pass& pass) const;
    void scanRemovedPackages(Pass& pass) const;
    void scanKnownPlaces(Pass& pass) const;
    // Fills the pass's names that identify folders of removed packages, each to its package's
    // group: the names of the removed packages that nothing present answers to, then the names
    // their archives add.
    void addRemovedPackageNames(Pass& pass) const;
    // Fills the pass's names of applications installed by hand that Korvane uninstalled, each to
    // its group, where no removed package and nothing present answers to them.
    void addUninstalledAppNames(Pass& pass) const;
    // Adds to the pass's removed names those the launchers and programs of each removed package
    // answered to, read from its archive in apt's cache, where nothing present answers to them.
    void addLauncherNames(Pass& pass, const DpkgHistory::Removals& removed) const;
    // The group already lists the entry.
    [[nodiscard]] static bool holdsItem(const Pass& pass, const QString& groupID, const FileURL& url);
    // Something installed, present or running answers to the plain name (lower case), or uses the
    // folders of that name (InstalledOwnerTable::sharers).
    [[nodiscard]] bool isNamePresent(const Pass& pass, const QString& name) const;
    // Checks, measures and files one entry under its group, as left by the removed package named
    // (none: as of an application no installed copy of which was found); false when it was left out.
    // homeFolders: the names whose dot-folders in the home folder the entry may be.
    bool addEntry(Pass& pass, const FileURL& url, const QString& groupID, const QString& label,
                  const QString& removedPackage = {}, const QStringList& homeFolders = {}) const;
    // Names the groups of removed packages and of snaps that the scan filed items under.
    void nameGroups(Pass& pass) const;
    // The Name of the removed package's launcher in its cached archive; none without one.
    [[nodiscard]] std::optional<QString> launcherNameOf(Pass& pass, const QString& package) const;
    // The short description of the removed package in dpkg's record or its cached archive.
    [[nodiscard]] std::optional<QString> recordedSynopsisOf(Pass& pass, const QString& package) const;

    Collaborators c_;
};
