#include "NimbraApp/Views/Cleanup/CleanupModeActions.h"

#include "NimbraApp/ViewModels/CleanerStore.h"

namespace CleanupModeActions {

std::vector<CleanupCandidate> items(const CleanerStore& store, const CleanupSheetMode& mode)
{
    if (const auto* cleanup = mode.as<CleanupSheetMode::Cleanup>())
        return store.selectedCandidates(cleanup->category);
    return {};
}

bool isReady(const CleanerStore& store, const CleanupSheetMode& mode)
{
    if (const auto* cleanup = mode.as<CleanupSheetMode::Cleanup>())
        return store.canExecuteCleanup(cleanup->category);
    return false;
}

void start(CleanerStore& store, const CleanupSheetMode& mode)
{
    if (const auto* cleanup = mode.as<CleanupSheetMode::Cleanup>())
        store.executeCleanup(cleanup->category);
}

int adminLeftoverCount(const CleanerStore&, const CleanupSheetMode&)
{
    return 0;
}

} // namespace CleanupModeActions
