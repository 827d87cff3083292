/*
 * Folds the reports of a running scan into scanProgress_ and the findings of finished steps into
 * the categories, ticks and treemap. applyProgress touches only a module still running, and merge
 * may refuse the report as late. apply replaces categories by kind and then marks the step's
 * module completed, which moves its share of the live total from reported bytes to listed
 * candidates.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include <algorithm>
#include <cmath>

namespace {

// Below 1 so that a running module never looks finished; apply sets 1.0 on completion.
constexpr double runningFractionCap = 0.99;

QString activityLine(const ScanModuleStatus& module)
{
    QString line = module.title + QStringLiteral(" · ") + module.phase;
    if (module.currentPath)
        line += QStringLiteral(": ") + *module.currentPath;
    return line;
}

// An explicit progress value wins over the item counts. Otherwise 30 of 40 items gives 0.75, while
// 40 of 40 is capped at 0.99. A missing total or one below 1 yields no fraction, which also avoids
// dividing by zero.
std::optional<double> reportedFraction(const ScanProgressUpdate& update)
{
    std::optional<double> fraction = update.progress;
    if (!fraction && update.totalItems && *update.totalItems >= 1)
        fraction = double(update.completedItems) / double(*update.totalItems);
    if (!fraction)
        return std::nullopt;
    // NaN needs its own test, as std::min would return it unchanged here.
    if (std::isnan(*fraction) || *fraction < 0)
        return 0.0;
    return std::min(*fraction, runningFractionCap);
}

// Applies an update to a running module; false when the update is a late report to be ignored.
bool merge(ScanModuleStatus& module, const ScanProgressUpdate& update)
{
    if (update.phase == module.phase) {
        // Fewer items with no more bytes marks a late report. With the module at 50 items and 900
        // bytes, a report of 40 and 900 is dropped, while 40 and 1000 is taken: the count stays 50
        // and the bytes rise to 1000.
        if (update.completedItems < module.completedItems && module.foundBytes >= update.foundBytes)
            return false;
        module.completedItems = std::max(module.completedItems, update.completedItems);
        if (update.totalItems)
            module.totalItems = update.totalItems;
        if (update.currentPath)
            module.currentPath = update.currentPath;
    } else {
        // The count starts over with each phase, so the old one is banked here to keep the
        // inspected total from falling: 50 items, then 5 in the next phase, make 55.
        module.priorPhaseInspected += module.completedItems;
        module.phase = update.phase;
        module.completedItems = update.completedItems;
        module.totalItems = update.totalItems;
        module.currentPath = update.currentPath;
    }
    if (const auto fraction = reportedFraction(update))
        module.peakFraction = std::max(module.peakFraction, *fraction);
    module.foundBytes = std::max(module.foundBytes, update.foundBytes);
    return true;
}

// What a step offers, each file once, though its categories may share some.
std::int64_t distinctBytesOf(const std::vector<CleanupCategorySummary>& summaries)
{
    std::int64_t sum = 0;
    for (const auto& summary : summaries) {
        for (const auto& candidate : summary.candidates)
            sum += candidate.allocatedBytes;
    }
    return sum - FileOverlaps::of(summaries).excess([](const CleanupCandidate&) { return true; });
}

} // namespace

void CleanerStore::sortByCategoryOrder(std::vector<CleanupCategorySummary>& categories)
{
    std::stable_sort(categories.begin(), categories.end(),
                     [](const auto& a, const auto& b) { return sortIndex(a.kind) < sortIndex(b.kind); });
}

void CleanerStore::applyProgress(const ScanProgressUpdate& update, const QString& stepID)
{
    auto& modules = scanProgress_.modules;
    const auto found = std::find_if(modules.begin(), modules.end(), [&](const auto& module) {
        return module.id == stepID && module.state == ScanModuleStatus::State::running;
    });
    // An unknown or already completed step matches nothing, so a late report cannot reopen a
    // finished module.
    if (found == modules.end())
        return;
    ScanModuleStatus module = *found;
    if (!merge(module, update))
        return;
    *found = std::move(module);
    scanProgress_.currentActivity = activityLine(*found);
    scanProgress_.activityModuleID = found->id;
    int inspected = 0;
    for (const auto& each : modules)
        inspected += each.completedItems + each.priorPhaseInspected;
    scanProgress_.inspectedCount = inspected;
    scanProgress_.liveFoundBytes = liveFoundBytes();
    // scanProgress_ is edited in place, without its setter, so the change has to be announced
    // here.
    notify(Field::scanProgress);
}

// The completed steps' offers as the overview will total them (each file once, however many
// categories offer it), and what the running ones have reported so far.
std::int64_t CleanerStore::liveFoundBytes() const
{
    std::int64_t found = totalReclaimableBytes();
    for (const auto& module : scanProgress_.modules) {
        // A completed step's candidates are already in the total above, so adding its foundBytes
        // would count them twice.
        if (module.state != ScanModuleStatus::State::completed)
            found += module.foundBytes;
    }
    return found;
}

void CleanerStore::apply(ScanStepOutput output, const ScanStep& step)
{
    // Computed first, because the loop below moves the summaries away.
    const std::int64_t foundBytes = distinctBytesOf(output.summaries);
    // The list is taken and given back whole rather than copied: the other steps' findings may be
    // many thousands. Nothing reads it meanwhile, since changes are told on a later turn.
    auto categories = std::move(categories_);
    int foundCount = 0;
    for (auto& summary : output.summaries) {
        // A kind is listed once: a new summary replaces the earlier one of the same kind.
        std::erase_if(categories, [&](const auto& existing) { return existing.kind == summary.kind; });
        for (const auto& candidate : summary.candidates) {
            // Being selected by default is not enough; the candidate must also be rated safe to
            // start ticked.
            if (candidate.isSelectedByDefault && candidate.safety == SafetyLevel::safe)
                selectedCandidateIDs_.insert(candidate.id);
        }
        // Must be read before the move on the next line.
        foundCount += int(summary.candidates.size());
        categories.push_back(std::move(summary));
        categories.back().warnings.removeDuplicates();
    }
    // The ids were inserted directly into the set, so observers are told here, even if no
    // candidate was ticked.
    if (!output.summaries.empty())
        notify(Field::selectedCandidateIDs);
    sortByCategoryOrder(categories);
    setCategories(std::move(categories));
    if (output.docker)
        setDockerSize(output.docker);

    scanProgress_.completedSteps += 1;
    scanProgress_.runningTitles.removeAll(step.title);
    auto& modules = scanProgress_.modules;
    const auto module = std::find_if(modules.begin(), modules.end(), [&](const auto& m) { return m.id == step.id; });
    if (module != modules.end()) {
        // Must come before liveFoundBytes is called below; a step still marked running would have
        // its bytes counted both as candidates and as reported bytes.
        module->state = ScanModuleStatus::State::completed;
        module->phase = QStringLiteral("Done");
        module->currentPath.reset();
        module->finishedAt = QDateTime::currentDateTime();
        module->peakFraction = 1.0;
        module->foundCount = foundCount;
        module->foundBytes = foundBytes;
    }
    scanProgress_.liveFoundBytes = liveFoundBytes();
    // The activity line passes to the first module still running, and is cleared when none is
    // left.
    const auto running = std::find_if(modules.begin(), modules.end(),
                                      [](const auto& m) { return m.state == ScanModuleStatus::State::running; });
    scanProgress_.currentActivity =
        running != modules.end() ? std::optional<QString>(activityLine(*running)) : std::nullopt;
    scanProgress_.activityModuleID = running != modules.end() ? std::optional<QString>(running->id) : std::nullopt;
    notify(Field::scanProgress);
    rebuildTreemap();
}
