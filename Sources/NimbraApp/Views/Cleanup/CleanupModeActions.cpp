#include "NimbraApp/Views/Cleanup/CleanupModeActions.h"

#include "NimbraApp/ViewModels/CleanerStore.h"

namespace CleanupModeActions {

std::vector<CleanupCandidate> items(const CleanerStore& store, const CleanupSheetMode& mode)
{
    if (const auto* cleanup = mode.as<CleanupSheetMode::Cleanup>())
        return store.selectedCandidates(cleanup->kind);
    return {};
}

bool isReady(const CleanerStore& store, const CleanupSheetMode& mode)
{
    if (const auto* cleanup = mode.as<CleanupSheetMode::Cleanup>())
        return store.canExecuteCleanup(cleanup->kind);
    return false;
}

void start(CleanerStore& store, const CleanupSheetMode& mode)
{
    if (const auto* cleanup = mode.as<CleanupSheetMode::Cleanup>())
        store.executeCleanup(cleanup->kind);
}

int adminLeftoverCount(const CleanerStore&, const CleanupSheetMode&)
{
    return 0;
}

} // namespace CleanupModeActions
