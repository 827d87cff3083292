#pragma once

#include "NimbraApp/Shell/AppQuitResult.h"
#include "NimbraApp/ViewModels/AppListFilter.h"
#include "NimbraApp/ViewModels/AppSizesState.h"
#include "NimbraApp/ViewModels/AppSortOrder.h"
#include "NimbraApp/ViewModels/UninstallerTab.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Platform/Packages/DpkgLock.h"
#include "NimbraCore/Uninstaller/Inventory/AppBundleInspection.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedAppGroup.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

// Everything the uninstaller's installed and orphaned tabs show, held by the store as one observed
// value. Every key of an application (quitting, quit-failed, batch, leftover owner) is its
// pathKey. The store's operations keep the fields consistent; the views set only the presentation
// choices (tab, search texts, filter, sort) through the store.
struct UninstallerState {
    UninstallerTab activeTab = UninstallerTab::installed;
    std::vector<InstalledAppRecord> installedApps; // in the inventory's order
    bool isLoadingApps = false;
    // The figures of installedApps (sizes, packages only each needs, origins): counting while
    // they are measured after the rows came; their records hold 0 and nothing until then.
    AppSizesState appSizes = AppSizesState::measured;
    QString searchText;
    AppListFilter appFilter = AppListFilter::all;
    AppSortOrder appSort = AppSortOrder::largest;
    RunningAppsSnapshot runningSnapshot;
    QSet<QString> quittingAppKeys;   // a quit request is under way
    // How the quit of each application it did not quit ended, while the application still runs.
    QHash<QString, AppQuitFailure> quitFailures;

    // The detail pane.
    std::optional<InstalledAppRecord> selectedApp;
    AppBundleInspection bundleInspection;
    std::vector<AppLeftoverItem> leftovers;
    QStringList leftoverWarnings;
    QSet<QUuid> selectedLeftoverIDs;
    bool isLoadingLeftovers = false;
    // The application whose leftovers are loaded; none while none are. Runs and readiness trust the
    // leftovers only when this is the selected application's key.
    std::optional<QString> leftoversOwnerID;
    // Leftovers not offered while the application's program stays installed (its removal plan
    // leaves it: AppRemovalPlan::leavesProgram): its folders in the home folder, and the packages
    // only it uses when the user keeps it. They come back, with their default choice, once the
    // program goes again.
    std::vector<AppLeftoverItem> heldBackLeftovers;
    // While the selected application of a Debian package is inspected: the other package manager
    // that holds dpkg's locks meanwhile, if one does (its package manager is asked what goes).
    std::optional<DpkgLock::Holder> packageManagerHolder;

    // The applications whose program the user chose to keep (AppRemovalPlan::keepingProgram), by
    // pathKey: their detail, their confirmation and their uninstall, alone or in a batch, keep it.
    QSet<QString> keptProgramAppKeys;

    QSet<QString> batchSelectedAppKeys;
    // What uninstalling each ticked application of a Debian package takes with it, as apt answered
    // since the last listing or run (AppRemovalPlan), by pathKey. The batch's confirmation names
    // those packages and the batch carries out these plans.
    QHash<QString, AppRemovalPlan> batchRemovalPlans;
    // What uninstalling each application with the packages only it uses frees as apt counts it
    // (AppRemovalPlan::bytesWithExclusivePackages), by pathKey, for those whose plan came since the
    // last listing or run: the list shows it in place of its estimate from dpkg's records.
    QHash<QString, std::int64_t> plannedAppBytes;
    // The leftovers each ticked application's search selects by default, found when it was ticked
    // (since the last listing or run), by pathKey: without the user's own choice of its leftovers
    // (CleanerStore::batchOwnLeftoverChoice), these are what the batch's confirmation names and
    // what the batch takes of them, no others.
    QHash<QString, std::vector<AppLeftoverItem>> batchLeftovers;

    // The orphaned tab.
    std::vector<OrphanedAppGroup> orphanedGroups;
    QStringList orphanedWarnings;
    QSet<QUuid> selectedOrphanedIDs;
    bool isLoadingOrphaned = false;
    bool hasScannedOrphaned = false;
    QString orphanedSearchText;

    // Drops what the detail pane found of the selected application: its inspection, its leftovers
    // offered and held back, their warnings, choices and owner, and the package manager holding
    // dpkg's locks. The selection itself and whether leftovers are loading are the caller's.
    void dropSelectedAppFindings()
    {
        bundleInspection = AppBundleInspection::empty();
        leftovers.clear();
        heldBackLeftovers.clear();
        packageManagerHolder.reset();
        leftoverWarnings.clear();
        selectedLeftoverIDs.clear();
        leftoversOwnerID.reset();
    }

    friend bool operator==(const UninstallerState&, const UninstallerState&) = default;
};
