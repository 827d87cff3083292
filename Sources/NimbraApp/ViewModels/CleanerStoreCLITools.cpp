/*
 * Lists command-line tools, filters them, finds the selected tool's leftovers and uninstalls it.
 * Loading the list and searching for leftovers each have a cancellable task and a generation
 * number, so a late result cannot overwrite a newer request. Selecting a tool clears the previous
 * leftovers and starts a search; the tool can be uninstalled once leftoverOwnerID names it.
 * Changes are made to a copy of cliTools_ and handed over whole through setCLITools.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanerStoreWork.h"
#include "NimbraApp/ViewModels/SearchQuery.h"
#include "NimbraApp/ViewModels/UninstallerServiceCalls.h"

#include <QMetaObject>

#include <algorithm>

void CleanerStore::setCLIToolSearchText(QString text)
{
    auto state = cliTools_;
    state.searchText = std::move(text);
    setCLITools(std::move(state));
}

void CleanerStore::setCLIManagerFilter(CLIToolManagerFilter filter)
{
    auto state = cliTools_;
    state.managerFilter = filter;
    setCLITools(std::move(state));
}

bool CleanerStore::cliToolsNeedLoad() const
{
    // hasLoaded is set only by a completed load, so a first load that was cancelled leaves the
    // list still in need of one.
    return uninstaller_.activeTab == UninstallerTab::commandLine && !cliTools_.hasLoaded && !cliTools_.isLoading &&
           !isScanning_ && !isCleaning_;
}

std::vector<CLIToolRecord> CleanerStore::filteredCLITools() const
{
    const QString query = SearchQuery::trimmed(cliTools_.searchText);
    const auto wanted = manager(cliTools_.managerFilter);
    std::vector<CLIToolRecord> kept;
    for (const auto& record : cliTools_.records) {
        if (wanted && record.manager != *wanted)
            continue;
        // A tool is also found by its commands: one named ripgrep that installs rg is kept when
        // the query matches only rg.
        const bool found = SearchQuery::matches(record.name, query) ||
                           std::any_of(record.binaries.begin(), record.binaries.end(),
                                       [&](const QString& binary) { return SearchQuery::matches(binary, query); });
        if (found)
            kept.push_back(record);
    }
    return kept;
}

std::vector<AppLeftoverItem> CleanerStore::selectedCLILeftovers() const
{
    std::vector<AppLeftoverItem> selected;
    for (const auto& item : cliTools_.leftovers) {
        if (!item.isSharedLocked && cliTools_.selectedLeftoverIDs.contains(item.id))
            selected.push_back(item);
    }
    return selected;
}

bool CleanerStore::isReadyToUninstallCLITool() const
{
    const auto& selected = cliTools_.selected;
    // A matching leftoverOwnerID shows that the leftovers on display were found for this tool and
    // not for the one selected before it.
    return selected && !selected->isLocked() && !isScanning_ && !isCleaning_ && !cliTools_.isLoading &&
           !cliTools_.isLoadingLeftovers && cliTools_.leftoverOwnerID == selected->id;
}

void CleanerStore::loadCLITools(bool force)
{
    if (isScanning_ || isCleaning_)
        return;
    // A forced load cancels the one under way and takes its place; an unforced one leaves it to
    // finish.
    if (force) {
        if (cliTasks_.load)
            cliTasks_.load->cancel();
    } else if (cliTools_.isLoading) {
        return;
    }
    // Cancelling does not prevent the older result from arriving, so each load also carries a
    // number: if load 4 starts while 3 is running, the result of 3 is ignored.
    const std::int64_t generation = ++cliTasks_.loadGeneration;
    auto state = cliTools_;
    state.isLoading = true;
    setCLITools(std::move(state));
    const TaskHandle task;
    cliTasks_.load = task;
    QMetaObject::invokeMethod(this, [this, generation, task] { performCLIToolLoad(generation, task); },
                              Qt::QueuedConnection);
}

void CleanerStore::performCLIToolLoad(std::int64_t generation, const TaskHandle& task)
{
    onWorker<CLIToolScanResult>(
        [services = services_, stop = task.token()] { return UninstallerServiceCalls::loadCLITools(services, stop); },
        [this, generation, task](CLIToolScanResult result) {
            if (generation != cliTasks_.loadGeneration)
                return; // a newer load owns isLoading
            auto state = cliTools_;
            state.isLoading = false;
            // isLoading is cleared either way, but the earlier records stay: a cancelled listing
            // may be incomplete, and the list must not change during a run.
            if (task.isCancelled() || isCleaning_) {
                setCLITools(std::move(state));
                return;
            }
            state.records = std::move(result.records);
            state.warnings = std::move(result.warnings);
            state.listingSucceeded = result.listingSucceeded;
            state.hasLoaded = true;
            std::optional<CLIToolRecord> stillListed;
            // The selected record is matched by ID and replaced with its fresh copy, so the detail
            // does not keep showing old data.
            if (state.selected) {
                const auto found = std::find_if(state.records.begin(), state.records.end(),
                                                [&](const CLIToolRecord& r) { return r.id == state.selected->id; });
                if (found != state.records.end())
                    stillListed = *found;
            }
            const bool dropSelection = state.selected && !stillListed;
            if (stillListed)
                state.selected = stillListed;
            // Must come before the reset, which starts from cliTools_; written afterwards, this
            // older copy would bring the dropped selection back.
            setCLITools(std::move(state));
            if (dropSelection)
                resetSelectedCLITool(std::nullopt);
        });
}

void CleanerStore::selectCLITool(std::optional<CLIToolRecord> record)
{
    // The run test lives here and not in resetSelectedCLITool, because an uninstall clears the
    // selection through that method while isCleaning_ is still set.
    if (isCleaning_)
        return;
    resetSelectedCLITool(std::move(record));
}

void CleanerStore::resetSelectedCLITool(std::optional<CLIToolRecord> record)
{
    if (cliTasks_.leftovers)
        cliTasks_.leftovers->cancel();
    // Raised even when nothing is selected, so that a search already on its worker cannot fill in
    // leftovers for a tool no longer shown.
    const std::int64_t generation = ++cliTasks_.leftoversGeneration;
    droppedCLILeftovers_ = false;
    auto state = cliTools_;
    state.selected = record;
    state.leftovers.clear();
    state.selectedLeftoverIDs.clear();
    state.leftoverOwnerID.reset();
    state.isLoadingLeftovers = record && !record->isLocked();
    // No search is started for a locked tool, so it owns its empty leftover list at once and shows
    // no loading state.
    if (record && record->isLocked())
        state.leftoverOwnerID = record->id;
    setCLITools(std::move(state));
    if (!record || record->isLocked())
        return;
    const TaskHandle task;
    cliTasks_.leftovers = task;
    QMetaObject::invokeMethod(
        this, [this, record = *record, generation, task] { loadCLILeftovers(record, generation, task); },
        Qt::QueuedConnection);
}

void CleanerStore::loadCLILeftovers(const CLIToolRecord& record, std::int64_t generation, const TaskHandle& task)
{
    if (task.isCancelled())
        return;
    onWorker<std::vector<AppLeftoverItem>>(
        [services = services_, record, all = cliTools_.records, complete = cliTools_.listingSucceeded,
         stop = task.token()] {
            return UninstallerServiceCalls::findCLIToolLeftovers(services, record, all, complete, stop);
        },
        [this, record, generation, task](std::vector<AppLeftoverItem> items) {
            // The selection may have moved on during the search; the ID test keeps one tool's
            // leftovers from appearing under another.
            if (task.isCancelled() || generation != cliTasks_.leftoversGeneration || !cliTools_.selected ||
                cliTools_.selected->id != record.id)
                return;
            // The list on display must hold still during a run, so the result is dropped and the
            // flag records that; resetSelectedCLITool clears it.
            if (isCleaning_) {
                droppedCLILeftovers_ = true;
                return;
            }
            auto state = cliTools_;
            state.leftovers = std::move(items);
            // Nothing is ticked to begin with: a leftover of a tool goes only if the user chose
            // it.
            state.selectedLeftoverIDs.clear();
            state.leftoverOwnerID = record.id;
            state.isLoadingLeftovers = false;
            setCLITools(std::move(state));
        });
}

void CleanerStore::setCLILeftoverSelected(const AppLeftoverItem& item, bool selected)
{
    const auto& listed = cliTools_.leftovers;
    const bool known = std::any_of(listed.begin(), listed.end(), [&](const auto& l) { return l.id == item.id; });
    // An item from a list that has since been replaced is refused by its ID, so no tick is kept
    // for something not on display.
    if (isCleaning_ || item.isSharedLocked || !known)
        return;
    auto state = cliTools_;
    if (selected)
        state.selectedLeftoverIDs.insert(item.id);
    else
        state.selectedLeftoverIDs.remove(item.id);
    setCLITools(std::move(state));
}

void CleanerStore::uninstallSelectedCLITool()
{
    if (!isReadyToUninstallCLITool())
        return;
    setIsCleaning(true);
    const TaskHandle handle;
    cleanupTask_ = handle;
    QMetaObject::invokeMethod(this, [this, handle] { performCLIToolUninstall(handle); }, Qt::QueuedConnection);
}

void CleanerStore::performCLIToolUninstall(const TaskHandle& task)
{
    const auto record = cliTools_.selected;
    // Repeated because the call was queued; clearing the flag hands the store back when there is
    // nothing to do.
    if (!record || cliTools_.leftoverOwnerID != record->id) {
        setIsCleaning(false);
        return;
    }
    const auto leftovers = selectedCLILeftovers();
    const CleanupRunStart start = beginCleanupRun(int(leftovers.size()) + 1, record->name);
    onWorker<UninstallerServiceCalls::Outcomes>(
        [services = services_, record = *record, leftovers, permanently = permanentDelete_, stop = task.token()] {
            return UninstallerServiceCalls::uninstallCLITool(services, record, leftovers, permanently, stop);
        },
        [this, record = *record, start](UninstallerServiceCalls::Outcomes outcomes) {
            recordCleanupStep(outcomes, cleanupProgress_.totalItems);
            // The first outcome is read as the tool's own, so the order of the outcomes matters
            // here. If it did not succeed, the row and the selection stay, even when leftovers
            // were removed.
            if (!outcomes.empty() && outcomes.front().status == OutcomeStatus::succeeded) {
                auto state = cliTools_;
                std::erase_if(state.records, [&](const CLIToolRecord& listed) { return listed.id == record.id; });
                setCLITools(std::move(state));
                resetSelectedCLITool(std::nullopt);
            }
            finishCleanup(start.startedAt, start.freeBefore, {});
            loadCLITools(true);
        });
}
