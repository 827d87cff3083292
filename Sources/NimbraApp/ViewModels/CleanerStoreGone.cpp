#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

#include <algorithm>

namespace {

// Takes the items `drops` answers true for out of the list and their ids out of the ticks; true
// when any went.
template <class Drops>
bool dropLeftovers(std::vector<AppLeftoverItem>& items, QSet<QUuid>& ticked, const Drops& drops)
{
    const auto gone = std::remove_if(items.begin(), items.end(), [&](const AppLeftoverItem& item) {
        if (!drops(item))
            return false;
        ticked.remove(item.id);
        return true;
    });
    const bool changed = gone != items.end();
    items.erase(gone, items.end());
    return changed;
}

} // namespace

void CleanerStore::dropGoneItems()
{
    if (!isCleaning_)
        dropGoneLeftoverItems();
}

// Removal by one screen may take what another lists (a cache folder that is also an orphaned
// leftover, a leftover that a cleaner category offered): the lists keep nothing that is gone.
void CleanerStore::dropGoneLeftoverItems()
{
    if (!services_.isGone)
        return;
    const auto& isGone = services_.isGone;
    dropLeftoverItemsWhere([&](const AppLeftoverItem& item) { return isGone(item.url); });
}

void CleanerStore::dropLeftoverItems(const QSet<QUuid>& ids)
{
    if (!ids.isEmpty())
        dropLeftoverItemsWhere([&](const AppLeftoverItem& item) { return ids.contains(item.id); });
}

void CleanerStore::dropLeftoverItemsWhere(const std::function<bool(const AppLeftoverItem&)>& drops)
{
    auto state = uninstaller_;
    bool changed = false;
    for (auto& group : state.orphanedGroups)
        changed = dropLeftovers(group.items, state.selectedOrphanedIDs, drops) || changed;
    std::erase_if(state.orphanedGroups, [](const OrphanedAppGroup& group) { return group.items.empty(); });
    changed = dropLeftovers(state.leftovers, state.selectedLeftoverIDs, drops) || changed;
    if (changed)
        setUninstaller(std::move(state));
    auto tools = cliTools_;
    if (dropLeftovers(tools.leftovers, tools.selectedLeftoverIDs, drops))
        setCLITools(std::move(tools));
}

QSet<QUuid> CleanerStore::staleItemIDs(const std::vector<CleanupItemOutcome>& outcomes)
{
    QSet<QUuid> stale;
    for (const CleanupItemOutcome& outcome : outcomes) {
        if (outcome.candidateID && outcome.status == OutcomeStatus::skipped
            && outcome.message == QLatin1String(changedSinceScanText))
            stale.insert(*outcome.candidateID);
    }
    return stale;
}
