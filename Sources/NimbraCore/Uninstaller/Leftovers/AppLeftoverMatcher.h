#pragma once

#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidenceSource.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Uninstaller/Leftovers/AppInspectionResult.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverFolder.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverSearchNames.h"
#include "NimbraCore/Uninstaller/Leftovers/PkgReceiptInspector.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// Finds what an installed application has on disk besides its own files: entries of the home's
// application folders attributed by the matching rules and the vendor rules, the places the
// known-application rules name, its own dot-folders in the home folder, entries of the
// system-wide folders named after it and the configuration its package leaves behind. Every path
// is kept once (by canonical key), passes the safety policy for an uninstall (administrator items
// for the privileged uninstall) and is measured. A name another installed owner answers to (InstalledOwnerTable) is never the
// application's. A hand-installed launcher's own icon files (LauncherIconFinder) are offered
// with it. An item another installed copy of the application also uses is locked; an item that
// needs review is caution and never starts selected, and only caches and a launcher's own icon
// start selected. What a folder or file of the user's own places holds is judged while it is
// measured, by the judge App Caches asks (UserDataJudge): one the judge finds more in is caution and
// unselected, its note first. A base folder the safety rules refuse (BasePlaceRule) is named in a
// warning and nothing in it is offered.
//
// Holds its collaborators and what the inspections of one listing share: what the desktop's
// launchers run (LauncherTargetTable), read at the first inspection that asks it and kept while the
// owner table is the listing's, and the safety rules of its places, made at the first search that
// asks them; every call works on its own state otherwise, so calls may run from
// any thread, several at once. Never throws: problems become warnings ("Cannot read <folder>: <reason>",
// "Skipped <name>: <reason>") or missing items. A stop ends a call early, between folders and
// items and inside a measurement, with what it found so far: a stopped search is for dropping.
class AppLeftoverMatcher {
public:
    struct Search {
        std::vector<AppLeftoverItem> items; // largest first
        QStringList warnings;
    };

    // The owner table of the current inventory; none leaves only the installed records to answer.
    using OwnerTableSource = std::function<std::shared_ptr<const InstalledOwnerTable>()>;

    // `evidence` is asked once per search for what the judge hears besides what it reads; none
    // hears nothing.
    AppLeftoverMatcher(PlatformLocations locations, FileURL systemRoot, std::shared_ptr<PkgReceiptInspector> pkgInspector,
                       OwnerTableSource owners = {},
                       PreselectionEvidenceSource evidence = {});

    // The home's application folders only; nothing for a protected application.
    [[nodiscard]] Search findLeftovers(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                                       std::stop_token stop = {}) const;
    // Everything, with the application's bundle inspection, and last an item for each package only
    // it needs (AppLeftoverItem::exclusivePackage); nothing (and the empty inspection) for a
    // protected application.
    [[nodiscard]] AppInspectionResult inspectApp(const InstalledAppRecord& app,
                                                 const std::vector<InstalledAppRecord>& allApps,
                                                 std::stop_token stop = {}) const;

    inline static const QString anotherCopyNote = QStringLiteral("Another installed copy of this app uses it.");
    inline static const QString anotherEditionNote =
        QStringLiteral("Another edition of this app is installed and may own this folder. Review before removing.");

private:
    struct Hit {
        FileURL url;
        QString folder;
        LeftoverMatchKind matchKind = LeftoverMatchKind::bundleID;
        AppComponentCategory category = AppComponentCategory::appSupport;
        bool isSharedLocked = false;
        bool requiresReview = false;
        bool requiresAdmin = false;
        bool selectedByDefault = false;
        std::optional<QString> pkgReceiptID;
        std::optional<QString> note;
    };
    // The hits of one call by canonical key, in the order first recorded.
    struct Hits {
        std::vector<Hit> list;
        QHash<QString, size_t> indexByKey;
        QStringList ownKeys; // the application's own files: never leftovers
    };

    [[nodiscard]] Hits startHits(const InstalledAppRecord& app) const;
    // What the home folders and the launcher's own icon hold of the application: the search both
    // the quick leftover list and the full inspection begin with.
    [[nodiscard]] Hits homeHits(const LeftoverSearchNames& search, QStringList& warnings) const;
    [[nodiscard]] std::shared_ptr<const InstalledOwnerTable> ownerTable() const;
    void walk(const LeftoverSearchNames& search, Hits& hits, QStringList& warnings) const;
    void walkVendorFolders(LeftoverFolder folder, const FileURL& url, const InstalledAppRecord& app,
                           const std::vector<InstalledAppRecord>& allApps, Hits& hits, QStringList& warnings) const;
    void recordRuleAndSystemHits(const LeftoverSearchNames& search, Hits& hits, QStringList& warnings) const;
    // The application's own dot-folders in the home folder (~/.claws-mail), by its exact identities.
    void recordHomeFolders(const LeftoverSearchNames& search, Hits& hits) const;
    // The files of the launcher's own icon, which go with the launcher.
    void recordLauncherIcons(const InstalledAppRecord& app, const InstalledOwnerTable& owners, Hits& hits) const;
    [[nodiscard]] QStringList recordReceiptHits(const InstalledAppRecord& app,
                                                const std::vector<InstalledAppRecord>& allApps, Hits& hits) const;
    [[nodiscard]] std::vector<AppLeftoverItem> validateAndMeasure(const Hits& hits, const InstalledAppRecord& app,
                                                                  const std::vector<InstalledAppRecord>& allApps,
                                                                  QStringList& warnings, std::stop_token stop) const;
    static void record(Hits& hits, Hit hit);
    // What the launchers run, leaving out some (AppRemovalPlan::LaunchersRunning), from the table
    // kept for the owner table's listing; the launchers are read for it once, when first asked.
    [[nodiscard]] AppRemovalPlan::LaunchersRunning launchersRunning(const std::shared_ptr<const InstalledOwnerTable>& owners) const;

    // The safety rules of the matcher's places and root, made once for all its searches.
    [[nodiscard]] const SafetyBlocklistRules& rules() const;

    struct ListingShared;

    PlatformLocations locations_;
    FileURL systemRoot_;
    std::shared_ptr<PkgReceiptInspector> pkgInspector_;
    OwnerTableSource owners_;
    PreselectionEvidenceSource evidence_;
    std::shared_ptr<ListingShared> listing_;
};
