#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanerStoreWork.h"
#include "NimbraApp/ViewModels/RunPaths.h"
#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"

#include <QHash>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

namespace {

// An outcome whose item changed on disk: removed, stopped or failed part way (a failed item may
// have lost everything but the entries that stayed, or a mounted folder it kept).
bool reachedDiskOutcome(const CleanupItemOutcome& outcome)
{
    if (outcome.status != OutcomeStatus::skipped)
        return true;
    return outcome.message && outcome.message->startsWith(QLatin1String(FdTreeRemover::keptMountText));
}

// Rows whose figure is their path's measurement: not one a tool removes, not a package measured as
// such, not a system place the user cannot read whole.
bool measuredByItsPath(const CleanupCandidate& candidate)
{
    return candidate.cliAction.kind() == CliCleanupAction::Case::none && candidate.deletionMethod != DeletionMethod::cliPrune;
}

bool measuredByItsPath(const AppLeftoverItem& item)
{
    return !item.isExclusivePackage() && !item.requiresAdmin;
}

using RowSizeOf = std::function<const ItemSize*(const QUuid&, const FileURL&)>;

// Gives the listed items their new figures; those that hold nothing, or whose path names another
// entry by now, leave the list and the ticks.
// True when anything changed.
bool resizeLeftovers(std::vector<AppLeftoverItem>& items, QSet<QUuid>& ticked, const RowSizeOf& sizeOf)
{
    bool changed = false;
    std::erase_if(items, [&](AppLeftoverItem& item) {
        const ItemSize* size = sizeOf(item.id, item.url);
        if (!size)
            return false;
        const bool ends = size->endsRow(item.identity);
        changed = changed || ends || item.allocatedBytes != size->bytes;
        item.allocatedBytes = size->bytes;
        if (ends)
            ticked.remove(item.id);
        return ends;
    });
    return changed;
}

} // namespace

void CleanerStore::measureRowsSharing(const std::vector<CleanupItemOutcome>& outcomes, bool trashRefreshes)
{
    const RunPaths touched = RunPaths::of(outcomes, reachedDiskOutcome);
    if (!services_.measureItem || touched.empty())
        return;
    const std::uint64_t generation = ++rowMeasureGeneration_;
    std::vector<FileURL> urls = requestRowMeasurements(touched, trashRefreshes, generation);
    if (urls.empty())
        return;
    std::sort(urls.begin(), urls.end());
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    onWorker<RowSizes>(
        [measure = services_.measureItem, urls = std::move(urls), generation] {
            RowSizes sizes{generation, {}};
            for (const FileURL& url : urls) {
                try {
                    sizes.sizes.emplace_back(url, measure(url));
                } catch (const std::exception&) {
                    sizes.sizes.emplace_back(url, std::nullopt); // unknown: the row keeps its figure
                }
            }
            return sizes;
        },
        [this](RowSizes sizes) { rowsMeasured(std::move(sizes)); });
}

std::vector<FileURL> CleanerStore::requestRowMeasurements(const RunPaths& touched, bool trashRefreshes,
                                                          std::uint64_t generation)
{
    std::vector<FileURL> urls;
    const auto request = [&](const QUuid& id, const FileURL& url) {
        rowMeasureRequests_.insert(id, generation);
        urls.push_back(url);
    };
    for (const auto& category : categories_) {
        // The Trash is measured again whole by its own refresh.
        if (category.kind == CleanupCategoryKind::trash && trashRefreshes)
            continue;
        for (const auto& candidate : category.candidates) {
            if (measuredByItsPath(candidate) && touched.overlaps(candidate.url))
                request(candidate.id, candidate.url);
        }
    }
    const auto requestItems = [&](const std::vector<AppLeftoverItem>& items) {
        for (const auto& item : items) {
            if (measuredByItsPath(item) && touched.overlaps(item.url))
                request(item.id, item.url);
        }
    };
    for (const auto& group : uninstaller_.orphanedGroups)
        requestItems(group.items);
    requestItems(uninstaller_.leftovers);
    requestItems(cliTools_.leftovers);
    return urls;
}

void CleanerStore::rowsMeasured(RowSizes sizes)
{
    // A run under way may take these rows: the figures wait for its end (setIsCleaning).
    if (isCleaning_) {
        heldRowSizes_.push_back(std::move(sizes));
        return;
    }
    applyRowSizes(sizes);
}

void CleanerStore::applyHeldRowSizes()
{
    for (const RowSizes& sizes : std::exchange(heldRowSizes_, {}))
        applyRowSizes(sizes);
}

// Only rows still listed under the id and path they were measured for take a figure, and only from
// the latest measurement asked for them.
void CleanerStore::applyRowSizes(const RowSizes& sizes)
{
    QHash<FileURL, ItemSize> measured;
    for (const auto& [url, size] : sizes.sizes) {
        if (size)
            measured.insert(url, *size);
    }
    const RowSizeOf sizeOf = [&](const QUuid& id, const FileURL& url) -> const ItemSize* {
        if (rowMeasureRequests_.value(id) != sizes.generation)
            return nullptr;
        const auto found = measured.constFind(url);
        return found == measured.constEnd() ? nullptr : &found.value();
    };
    applyCandidateSizes(sizeOf);
    auto state = uninstaller_;
    bool changed = false;
    for (auto& group : state.orphanedGroups)
        changed = resizeLeftovers(group.items, state.selectedOrphanedIDs, sizeOf) || changed;
    std::erase_if(state.orphanedGroups, [](const OrphanedAppGroup& group) { return group.items.empty(); });
    changed = resizeLeftovers(state.leftovers, state.selectedLeftoverIDs, sizeOf) || changed;
    if (changed)
        setUninstaller(std::move(state));
    auto tools = cliTools_;
    if (resizeLeftovers(tools.leftovers, tools.selectedLeftoverIDs, sizeOf))
        setCLITools(std::move(tools));
    erase_if(rowMeasureRequests_, [&](auto entry) { return entry.value() == sizes.generation; });
}

void CleanerStore::applyCandidateSizes(const std::function<const ItemSize*(const QUuid&, const FileURL&)>& sizeOf)
{
    auto categories = categories_;
    QSet<QUuid> emptied;
    bool changed = false;
    for (auto& category : categories) {
        for (auto& candidate : category.candidates) {
            const ItemSize* size = sizeOf(candidate.id, candidate.url);
            if (!size)
                continue;
            if (size->endsRow(candidate.identity)) {
                emptied.insert(candidate.id);
            } else if (candidate.allocatedBytes != size->bytes || !(candidate.footprint == size->footprint)) {
                candidate.allocatedBytes = size->bytes;
                candidate.footprint = size->footprint;
                changed = true;
            }
        }
        std::erase_if(category.candidates, [&](const auto& candidate) { return emptied.contains(candidate.id); });
    }
    if (!changed && emptied.isEmpty())
        return;
    setCategories(std::move(categories));
    setSelectedCandidateIDs(selectedCandidateIDs_ - emptied);
    rebuildTreemap();
}
