#include "NimbraApp/ViewModels/CleanerStore.h"

#include <algorithm>

namespace {

using IsGone = std::function<bool(const FileURL&)>;

// Takes the gone items out of the list and their ids out of the ticks; true when any went.
bool dropGoneLeftovers(std::vector<AppLeftoverItem>& items, QSet<QUuid>& ticked, const IsGone& isGone)
{
    const auto gone = std::remove_if(items.begin(), items.end(), [&](const AppLeftoverItem& item) {
        if (!isGone(item.url))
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
    const IsGone& isGone = services_.isGone;
    auto state = uninstaller_;
    bool changed = false;
    for (auto& group : state.orphanedGroups)
        changed = dropGoneLeftovers(group.items, state.selectedOrphanedIDs, isGone) || changed;
    std::erase_if(state.orphanedGroups, [](const OrphanedAppGroup& group) { return group.items.empty(); });
    changed = dropGoneLeftovers(state.leftovers, state.selectedLeftoverIDs, isGone) || changed;
    if (changed)
        setUninstaller(std::move(state));
    auto tools = cliTools_;
    if (dropGoneLeftovers(tools.leftovers, tools.selectedLeftoverIDs, isGone))
        setCLITools(std::move(tools));
}
