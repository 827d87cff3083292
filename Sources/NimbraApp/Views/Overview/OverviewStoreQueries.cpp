/*
 * Combines the store's two busy states with its selection, asked for without naming one category.
 */
#include "NimbraApp/Views/Overview/OverviewStoreQueries.h"

#include "NimbraApp/ViewModels/CleanerStore.h"

namespace OverviewStoreQueries {

bool canExecuteCleanup(const CleanerStore& store)
{
    return !store.isScanning() && !store.isCleaning() && !store.selectedCandidates(std::nullopt).empty();
}

} // namespace OverviewStoreQueries
