/*
 * Answers what the results in categories_ offer and what is selected among them, and changes that
 * selection. The selection is a set of ids kept apart from the candidates, so its readers walk the
 * categories and test ids against the set. Byte totals add allocated sizes, then take off the
 * excess that the cached FileOverlaps reports for the same candidates. Changes through setSelected
 * are refused while a cleanup runs and go into the journal before the notification.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/RunPaths.h"

#include <algorithm>

namespace {

bool keptBy(CategoryFilter filter, const CleanupCandidate& candidate)
{
    switch (filter) {
    case CategoryFilter::all: return true;
    case CategoryFilter::safe: return candidate.safety == SafetyLevel::safe;
    case CategoryFilter::caution: return candidate.safety == SafetyLevel::caution;
    }
    return true;
}

} // namespace

// Works in two passes: the first gathers the paths of the items from other categories, the second
// asks for each duplicate's original and returns the duplicate's id when those paths cover it. A
// duplicate without a known original is left out of the result.
QSet<QUuid> CleanerStore::duplicatesKeptForTheirOriginal(const std::vector<CleanupCandidate>& items) const
{
    QSet<QUuid> kept;
    std::vector<FileURL> others;
    for (const CleanupCandidate& item : items) {
        if (item.category != CleanupCategoryKind::duplicateFiles)
            others.push_back(item.url);
    }
    // A kept copy is never offered as a duplicate: only another category's item can take it.
    if (others.empty() || !services_.originalOfDuplicate)
        return kept;
    const RunPaths going = RunPaths::of(others);
    for (const CleanupCandidate& item : items) {
        if (item.category != CleanupCategoryKind::duplicateFiles)
            continue;
        if (const auto original = services_.originalOfDuplicate(item.id); original && going.covers(*original))
            kept.insert(item.id);
    }
    return kept;
}

// Rebuilt on first use and whenever categoriesRevision_ differs from the cached one, so changing
// categories_ without moving the revision would leave the totals on old overlaps. The returned
// reference points into the cache and ends with the next rebuild.
const FileOverlaps& CleanerStore::fileOverlaps() const
{
    if (!overlaps_ || overlaps_->first != categoriesRevision_)
        overlaps_.emplace(categoriesRevision_, FileOverlaps::of(categories_));
    return overlaps_->second;
}

// Both halves must use the same predicate, or bytes that were never added would be subtracted.
// With accepted sizes of 300 and 200 bytes and an excess of 150, the result is 350.
std::int64_t CleanerStore::distinctBytes(const FileOverlaps::Counted& counted) const
{
    std::int64_t sum = 0;
    for (const auto& category : categories_) {
        for (const auto& candidate : category.candidates) {
            if (counted(candidate))
                sum += candidate.allocatedBytes;
        }
    }
    return sum - fileOverlaps().excess(counted);
}

std::int64_t CleanerStore::totalReclaimableBytes() const
{
    return distinctBytes([](const CleanupCandidate&) { return true; });
}

std::int64_t CleanerStore::safeReclaimableBytes() const
{
    return distinctBytes([](const CleanupCandidate& candidate) { return candidate.safety == SafetyLevel::safe; });
}

std::vector<CleanupCandidate> CleanerStore::allCandidates() const
{
    std::vector<CleanupCandidate> all;
    for (const auto& category : categories_)
        all.insert(all.end(), category.candidates.begin(), category.candidates.end());
    return all;
}

// Two cleaners that meet the same unreadable folder say so in the same words; it is listed once.
QStringList CleanerStore::scanWarnings() const
{
    QStringList warnings;
    QSet<QString> listed;
    for (const auto& category : categories_) {
        for (const QString& warning : category.warnings) {
            if (!listed.contains(warning)) {
                listed.insert(warning);
                warnings.append(warning);
            }
        }
    }
    return warnings;
}

std::vector<CleanupCandidate> CleanerStore::selectedCandidates() const
{
    return selectedCandidates(std::nullopt);
}

std::int64_t CleanerStore::selectedBytes() const
{
    return selectedBytes(std::nullopt);
}

// Returns copies in category order. Without a kind it goes through all categories; a kind that has
// no summary gives an empty list.
std::vector<CleanupCandidate> CleanerStore::selectedCandidates(std::optional<CleanupCategoryKind> kind) const
{
    std::vector<CleanupCandidate> selected;
    const auto appendSelected = [&](const CleanupCategorySummary& category) {
        for (const auto& candidate : category.candidates) {
            if (selectedCandidateIDs_.contains(candidate.id))
                selected.push_back(candidate);
        }
    };
    if (!kind) {
        for (const auto& category : categories_)
            appendSelected(category);
    } else if (const auto* found = summary(*kind)) {
        appendSelected(*found);
    }
    return selected;
}

std::int64_t CleanerStore::selectedBytes(std::optional<CleanupCategoryKind> kind) const
{
    return selectedSummary(kind).bytes;
}

std::int64_t CleanerStore::executableBytes(std::optional<CleanupCategoryKind> kind) const
{
    return selectedBytes(kind);
}

// Asked at every selection change by the screens that show totals, so it reads the candidates in
// place: a copy of tens of thousands of selected candidates would cost more than the click.
CleanerStore::SelectedSummary CleanerStore::selectedSummary(std::optional<CleanupCategoryKind> kind) const
{
    SelectedSummary summed;
    const auto add = [&](const CleanupCategorySummary& category) {
        for (const auto& candidate : category.candidates) {
            if (selectedCandidateIDs_.contains(candidate.id)) {
                ++summed.count;
                summed.bytes += candidate.allocatedBytes;
            }
        }
    };
    // Leaves before fileOverlaps, which may have to rebuild its cache.
    if (selectedCandidateIDs_.isEmpty())
        return summed;
    if (!kind) {
        for (const auto& category : categories_)
            add(category);
    } else if (const auto* found = summary(*kind)) {
        add(*found);
    }
    const auto& overlaps = fileOverlaps();
    if (!overlaps.overlapping().empty()) {
        // Must accept exactly the candidates summed above. The sum goes by the summary's kind and
        // this by the candidate's own category, so they agree as long as a candidate carries the
        // kind of the summary that holds it.
        summed.bytes -= overlaps.excess([&](const CleanupCandidate& candidate) {
            return (!kind || candidate.category == *kind) && selectedCandidateIDs_.contains(candidate.id);
        });
    }
    return summed;
}

// Asked by the screens at every click: it stops at the first selected candidate, which in a
// category with a selection is soon found.
bool CleanerStore::hasSelection(std::optional<CleanupCategoryKind> kind) const
{
    if (selectedCandidateIDs_.isEmpty())
        return false;
    const auto anySelected = [this](const CleanupCategorySummary& category) {
        return std::any_of(category.candidates.begin(), category.candidates.end(),
                           [this](const CleanupCandidate& candidate) { return selectedCandidateIDs_.contains(candidate.id); });
    };
    if (!kind)
        return std::any_of(categories_.begin(), categories_.end(), anySelected);
    const auto* found = summary(*kind);
    return found != nullptr && anySelected(*found);
}

// Keeps the order of categories_ and leaves out kinds with nothing selected: with 3 selected in
// the excluded kind, 2 in a second and 0 in a third, the result is the second kind with 2.
std::vector<CleanerStore::KindCount> CleanerStore::otherSelectedKinds(CleanupCategoryKind excluded) const
{
    std::vector<KindCount> kinds;
    for (const auto& category : categories_) {
        if (category.kind == excluded)
            continue;
        int count = 0;
        for (const auto& candidate : category.candidates)
            count += selectedCandidateIDs_.contains(candidate.id) ? 1 : 0;
        if (count > 0)
            kinds.push_back({category.kind, count});
    }
    return kinds;
}

// The filter only narrows this list: candidates it hides stay selected and still count in
// selectedSummary.
std::vector<CleanupCandidate> CleanerStore::visibleCandidates(CleanupCategoryKind kind) const
{
    std::vector<CleanupCandidate> visible;
    if (const auto* found = summary(kind)) {
        for (const auto& candidate : found->candidates) {
            if (keptBy(filter_, candidate))
                visible.push_back(candidate);
        }
    }
    return visible;
}

void CleanerStore::setSelected(const CleanupCandidate& candidate, bool selected)
{
    setSelected(std::vector<QUuid>{candidate.id}, selected);
}

// Ids are not checked against the current candidates. The whole vector makes one journal record
// and one notification, even when no id changes state.
void CleanerStore::setSelected(const std::vector<QUuid>& ids, bool selected)
{
    if (isCleaning_)
        return;
    for (const auto& id : ids) {
        if (selected)
            selectedCandidateIDs_.insert(id);
        else
            selectedCandidateIDs_.remove(id);
    }
    selectionJournal_.record(ids, selected);
    selectionChangeRecorded_ = true;
    notify(Field::selectedCandidateIDs);
}

void CleanerStore::selectSafe(CleanupCategoryKind kind)
{
    if (isCleaning_)
        return;
    std::vector<QUuid> all;
    std::vector<QUuid> safe;
    if (const auto* found = summary(kind)) {
        for (const auto& candidate : found->candidates) {
            all.push_back(candidate.id);
            if (candidate.safety == SafetyLevel::safe)
                safe.push_back(candidate.id);
        }
    }
    // Clearing comes first, since the other order would clear the safe ones again. With a safe and
    // a cautionary candidate and only the latter selected, the steps leave none selected, then the
    // safe one.
    setSelected(all, false);
    setSelected(safe, true);
}

// Gathers the safe ids of every category and hands over the finished set in one call. Unlike
// selectSafe, it is also refused during a scan.
void CleanerStore::selectSafeCleanupPreset()
{
    if (isScanning_ || isCleaning_)
        return;
    QSet<QUuid> safe;
    for (const auto& category : categories_) {
        for (const auto& candidate : category.candidates) {
            if (candidate.safety == SafetyLevel::safe)
                safe.insert(candidate.id);
        }
    }
    setSelectedCandidateIDs(std::move(safe));
}
