/*
 * Maps each sheet mode onto the store calls that check and start its run. The mode is a variant:
 * visitors send each alternative to its own store method, while the narrower questions test for a
 * single alternative and give a neutral answer for the rest. Nothing is kept here, so each answer
 * reflects the store at the moment of the call and may be out of date once the selection changes.
 */
#include "NimbraApp/Views/Cleanup/CleanupModeActions.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"

#include <algorithm>

namespace CleanupModeActions {

std::vector<CleanupCandidate> items(const CleanerStore& store, const CleanupSheetMode& mode)
{
    if (const auto* cleanup = mode.as<CleanupSheetMode::Cleanup>())
        return store.selectedCandidates(cleanup->kind);
    return {};
}

bool isReady(const CleanerStore& store, const CleanupSheetMode& mode)
{
    struct Visitor {
        const CleanerStore& store;
        bool operator()(const CleanupSheetMode::Cleanup& c) const { return store.canExecuteCleanup(c.kind); }
        bool operator()(const CleanupSheetMode::Uninstall&) const { return store.isReadyToUninstall(); }
        bool operator()(const CleanupSheetMode::BatchUninstall&) const { return store.isReadyForBatchUninstall(); }
        bool operator()(const CleanupSheetMode::OrphanedLeftovers&) const { return store.isReadyToCleanOrphaned(); }
        bool operator()(const CleanupSheetMode::CLIToolUninstall&) const { return store.isReadyToUninstallCLITool(); }
    };
    // std::visit needs an overload for each alternative, so a mode added to the variant fails to
    // compile here and in start() until it is handled.
    return std::visit(Visitor{store}, mode.value());
}

void start(CleanerStore& store, const CleanupSheetMode& mode)
{
    struct Visitor {
        CleanerStore& store;
        void operator()(const CleanupSheetMode::Cleanup& c) const { store.executeCleanup(c.kind); }
        void operator()(const CleanupSheetMode::Uninstall&) const { store.uninstallSelectedApp(); }
        void operator()(const CleanupSheetMode::BatchUninstall&) const { store.uninstallBatchApps(); }
        void operator()(const CleanupSheetMode::OrphanedLeftovers&) const { store.removeSelectedOrphanedLeftovers(); }
        void operator()(const CleanupSheetMode::CLIToolUninstall&) const { store.uninstallSelectedCLITool(); }
    };
    std::visit(Visitor{store}, mode.value());
}

int adminLeftoverCount(const CleanerStore& store, const CleanupSheetMode& mode)
{
    if (!mode.as<CleanupSheetMode::Uninstall>())
        return 0;
    return int(store.selectedAdminLeftovers().size());
}

bool mayMoveToTrash(const CleanerStore& store, const CleanupSheetMode& mode)
{
    // A package, and an application the administrator deletes, go nowhere near the Trash: only
    // leftovers of the user's can.
    const auto* uninstall = mode.as<CleanupSheetMode::Uninstall>();
    // Other modes answer true without a look at the selection, as does an application that neither
    // a package manager nor the administrator removes.
    if (!uninstall || (!uninstall->app.owner.removedByPackageManager() && !AppRemovalText::needsAdministratorRemoval(uninstall->app)))
        return true;
    const auto selected = store.selectedLeftovers();
    // One ticked leftover without requiresAdmin is enough; with nothing ticked any_of gives false.
    return std::any_of(selected.begin(), selected.end(), [](const AppLeftoverItem& item) { return !item.requiresAdmin; });
}

} // namespace CleanupModeActions
