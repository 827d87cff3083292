/*
 * Measures the trash on a worker thread and swaps the result into the categories, carrying the
 * selection over by path. Each refresh takes a new generation number, and its result comes back
 * through the inbox to trashMeasured, which applies it only if that number is still current, the
 * task was not cancelled and neither a scan nor a cleanup is running.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/StoreWorkerPool.h"

#include <QLoggingCategory>

#include <exception>
#include <set>
#include <string>
#include <string_view>

namespace {

Q_LOGGING_CATEGORY(trashLog, "korvane.store.trash")

// The path with "." and ".." components resolved as text, byte for byte. Items are re-selected only
// when these bytes are identical: two names that merely look alike (another Unicode composition, or
// bytes that are not UTF-8 and decode to the same text) are different files on this system.
std::string standardizedPath(const FileURL& url)
{
    const std::string& path = url.native();
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The bound includes path.size(), so an empty path or a trailing slash yields one last empty
    // part, which is dropped. "/a/./b/../c/" comes out as "/a/c".
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part(path.data() + start, end - start);
        if (part == "..") {
            // A ".." takes back the part before it. With none to take back it vanishes in an
            // absolute path and stays in a relative one: "/../x" gives "/x", "../../x" stays as it
            // is.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!url.isAbsolute())
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string standardized = url.isAbsolute() ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            standardized += '/';
        standardized += parts[i];
    }
    return standardized;
}

// Turns an exception into an empty result, so the worker still posts back and the refresh can end.
std::optional<CleanupCategorySummary> measureTrash(const std::function<CleanupCategorySummary()>& scanTrash)
{
    try {
        return scanTrash();
    } catch (const std::exception& error) {
        qCWarning(trashLog, "Trash measurement stopped: %s", error.what());
    } catch (...) {
        qCWarning(trashLog, "Trash measurement stopped with an unknown error");
    }
    return std::nullopt;
}

} // namespace

void CleanerStore::refreshTrash(bool force)
{
    if (isScanning_ || isCleaning_ || !services_.scanTrash)
        return;
    if (force) {
        if (trashRefresh_.task)
            trashRefresh_.task->cancel();
    } else if (isRefreshingTrash_) {
        return;
    }
    // Makes the result of a refresh cancelled just above count as outdated when it arrives.
    const std::int64_t generation = ++trashRefresh_.generation;
    setIsRefreshingTrash(true);
    const TaskHandle handle;
    trashRefresh_.task = handle;
    // The worker runs its own copy of scanTrash and only passes the store pointer on; the posted
    // closure is what uses it.
    StoreWorkerPool::start([inbox = inbox_, store = this, scanTrash = services_.scanTrash, generation, handle] {
        auto summary = measureTrash(scanTrash);
        inbox->post([store, generation, handle, summary = std::move(summary)] {
            store->trashMeasured(generation, handle, summary);
        });
    });
}

void CleanerStore::cancelTrashRefresh()
{
    if (trashRefresh_.task)
        trashRefresh_.task->cancel();
    trashRefresh_.task.reset();
    // A result still on its way no longer matches, and trashMeasured will then not clear the flag,
    // so it is cleared here.
    ++trashRefresh_.generation;
    setIsRefreshingTrash(false);
}

void CleanerStore::trashMeasured(std::int64_t generation, const TaskHandle& handle,
                                 const std::optional<CleanupCategorySummary>& summary)
{
    const bool current = trashRefresh_.generation == generation;
    if (summary && current && !handle.isCancelled() && !isScanning_ && !isCleaning_)
        applyTrashSummary(*summary);
    // A current refresh ends even if its result was empty or not applied; an outdated one leaves
    // the flag and task to its successor.
    if (current) {
        setIsRefreshingTrash(false);
        trashRefresh_.task.reset();
    }
}

void CleanerStore::applyTrashSummary(CleanupCategorySummary summary)
{
    // Old ids leave the selection, and new candidates at the same standardized paths enter it
    // under their own ids.
    std::set<std::string> selectedPaths;
    if (const auto* old = this->summary(CleanupCategoryKind::trash)) {
        for (const auto& candidate : old->candidates) {
            if (selectedCandidateIDs_.contains(candidate.id))
                selectedPaths.insert(standardizedPath(candidate.url));
            selectedCandidateIDs_.remove(candidate.id);
        }
    }
    for (const auto& candidate : summary.candidates) {
        if (selectedPaths.contains(standardizedPath(candidate.url)))
            selectedCandidateIDs_.insert(candidate.id);
    }
    notify(Field::selectedCandidateIDs);

    auto categories = categories_;
    std::erase_if(categories, [](const auto& category) { return category.kind == CleanupCategoryKind::trash; });
    categories.push_back(std::move(summary));
    sortByCategoryOrder(categories);
    setCategories(std::move(categories));
    rebuildTreemap();
}
