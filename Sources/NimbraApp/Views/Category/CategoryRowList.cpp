/*
 * Derives the visible rows of a category, its figures and its selection state from the store's
 * values. refresh first takes over the candidates if they changed, then compares a key of
 * everything that shapes the rows and rebuilds only on a difference. Rows are positions into the
 * copied candidate list, so they hold only for the copy they were selected from; both are replaced
 * within one refresh. Row models and the id-to-row table are filled on first use and dropped by a
 * rebuild. Selection state is kept by the caller and addressed by the same candidate positions.
 */
#include "NimbraApp/Views/Category/CategoryRowList.h"

#include <QTimeZone>

#include <algorithm>
#include <iterator>

namespace {

// A shared empty list, so that candidates() has something to dereference before the first summary
// arrives and after one goes away.
const auto noCandidates = std::make_shared<const std::vector<CleanupCandidate>>();

} // namespace

CategoryRowList::CategoryRowList(CleanupCategoryKind kind, FileURL home)
    : kind_(kind), home_(std::move(home)), index_(noCandidates)
{
}

void CategoryRowList::toggleExpanded(const QUuid& id)
{
    // QSet::remove tells whether the id was there, so one look-up decides between collapsing and
    // expanding.
    if (!expanded_.remove(id))
        expanded_.insert(id);
}

namespace {

// A date by its stored form (calendar day, time of day, time spec and offset), which needs no time
// zone lookup; the instant would cost a look at the system's zone data for every candidate. Equal
// dates stored alike hash alike, and a rescan gives every candidate a new id anyway.
size_t hashDate(const std::optional<QDateTime>& date, size_t seed)
{
    if (!date)
        return qHash(false, seed);
    const QDate day = date->date();
    const QTime time = date->time();
    // An invalid time is hashed as -1, which no real time yields, so it stays apart from midnight,
    // hashed as 0. The leading true likewise separates a present date from a missing one.
    seed = qHashMulti(seed, true, day.toJulianDay(), time.isValid() ? time.msecsSinceStartOfDay() : -1, int(date->timeSpec()));
    if (date->timeSpec() == Qt::OffsetFromUTC)
        seed = qHash(date->offsetFromUtc(), seed);
    else if (date->timeSpec() == Qt::TimeZone)
        seed = qHash(date->timeZone().id(), seed);
    return seed;
}

} // namespace

// Every field of every candidate goes in, in list order, so any change of the list changes the
// signature (barring collisions).
std::int64_t CategoryRowList::candidateSignature(const std::vector<CleanupCandidate>& candidates)
{
    size_t seed = qHash(quint64(candidates.size()), size_t(0x9e3779b97f4a7c15ULL));
    for (const auto& c : candidates) {
        seed = qHashMulti(seed, c.id, int(c.category), c.displayName, c.subtitle, c.url, c.allocatedBytes);
        seed = hashDate(c.modifiedAt, seed);
        seed = qHashMulti(seed, int(c.safety), int(c.deletionMethod), c.isSelectedByDefault);
        // Presence is hashed beside the text, because a missing note and an empty one would
        // otherwise look the same.
        seed = qHashMulti(seed, c.warningNote.has_value(), c.warningNote.value_or(QString()));
        seed = qHash(c.cliAction, seed);
    }
    return static_cast<std::int64_t>(seed);
}

bool CategoryRowList::passes(CategoryFilter filter, const CleanupCandidate& candidate)
{
    return keeps(filter, candidate.safety);
}

// QString's case-insensitive search folds case by Unicode rules and keeps accents significant.
bool CategoryRowList::matchesSearch(const CleanupCandidate& candidate, const QString& trimmedSearch)
{
    if (trimmedSearch.isEmpty())
        return true;
    return CandidateIndex::searchedName(candidate).contains(trimmedSearch, Qt::CaseInsensitive)
           || candidate.subtitle.contains(trimmedSearch, Qt::CaseInsensitive)
           || candidate.url.path().contains(trimmedSearch, Qt::CaseInsensitive);
}

std::int64_t CategoryRowList::largestSize(const std::vector<std::int64_t>& sizes, const std::vector<std::uint32_t>& rows)
{
    // Starting from 1 keeps the result positive when there are no rows or all sizes are 0. Sizes
    // 0, 300 and 50 with rows 0 and 2 give 50, as the unlisted 300 does not count.
    std::int64_t largest = 1;
    for (std::uint32_t row : rows)
        largest = std::max(largest, sizes[row]);
    return largest;
}

// Replaces the copy, figures and overlaps only when the candidates changed. An equal revision
// settles that cheaply; otherwise the signature decides.
void CategoryRowList::takeCandidates(const Inputs& inputs)
{
    const bool present = inputs.summary != nullptr;
    // Taken before the early returns, because warnings are not part of the signature and may
    // change while the candidates stay the same.
    warnings_ = present ? inputs.summary->warnings : QStringList();
    const bool unchanged = cachedKey_ && present == hasSummary_ && inputs.candidatesRevision
                           && inputs.candidatesRevision == candidatesRevision_;
    if (unchanged)
        return;
    // Stored even if the signature turns out equal, so the next refresh at this revision can skip
    // the hashing.
    candidatesRevision_ = inputs.candidatesRevision;
    const std::int64_t signature = present ? candidateSignature(inputs.summary->candidates) : candidateSignature({});
    // Presence is compared separately, since a missing summary and one without candidates have the
    // same signature.
    if (present == hasSummary_ && signature == candidatesSignature_ && cachedKey_)
        return;
    hasSummary_ = present;
    candidatesSignature_ = signature;
    // From here until rebuild, rows_ still holds positions in the previous list, so no row may be
    // read in between.
    index_ = CandidateIndex(present ? std::make_shared<const std::vector<CleanupCandidate>>(inputs.summary->candidates)
                                    : noCandidates);
    figures_ = {};
    for (const auto& candidate : candidates()) {
        ++figures_.count;
        figures_.totalBytes += candidate.allocatedBytes;
        if (candidate.safety == SafetyLevel::safe) {
            ++figures_.safeCount;
            figures_.safeBytes += candidate.allocatedBytes;
        } else if (candidate.deletionMethod == DeletionMethod::cliPrune) {
            figures_.hasCautionCliPrune = true;
        }
    }
    figures_.cautionCount = figures_.count - figures_.safeCount;
    // One cleaner offers each item once, so only files with several names can be shared here; a
    // category without any (nearly every one) is spared the look for overlaps.
    std::vector<CleanupCandidate> sharing;
    std::copy_if(candidates().begin(), candidates().end(), std::back_inserter(sharing),
                 [](const CleanupCandidate& c) { return !c.footprint.shared().empty(); });
    overlaps_ = FileOverlaps::of(sharing);
    // The loop added plain sizes; what overlapping candidates count twice comes off here. A plain
    // sum of 300 with an excess of 100 leaves 200. The safe sum has its own excess, counted among
    // safe candidates alone.
    figures_.totalBytes -= overlaps_.excess([](const CleanupCandidate&) { return true; });
    figures_.safeBytes -= overlaps_.excess([](const CleanupCandidate& c) { return c.safety == SafetyLevel::safe; });
}

// The candidates must be taken first, because the key is made from their signature. An equal key
// leaves the rows, their models and the expanded ids untouched.
bool CategoryRowList::refresh(const Inputs& inputs, const QDateTime& now)
{
    takeCandidates(inputs);
    filter_ = inputs.filter;
    const RowListKey key(candidatesSignature_, inputs.filter, searchText_, sortOrder_, inputs.language);
    if (cachedKey_ && *cachedKey_ == key)
        return false;
    language_ = inputs.language;
    rebuild(key, now);
    return true;
}

void CategoryRowList::rebuild(const RowListKey& key, const QDateTime& now)
{
    rows_ = index_.select(key.filter, searchText_.trimmed(), key.sortOrder, key.language);
    maxBytes_ = largestSize(index_.sizes(), rows_);
    // Clearing before resizing matters: resizing alone would keep old models in the leading slots,
    // and modelAt would return them for other candidates.
    models_.clear();
    models_.resize(rows_.size());
    rowByID_.reset();
    builtAt_ = now;
    // Checked against all candidates rather than the rows, so a row hidden by the filter or the
    // search is still expanded when it returns.
    QSet<QUuid> kept;
    for (const auto& candidate : candidates()) {
        if (expanded_.contains(candidate.id))
            kept.insert(candidate.id);
    }
    expanded_ = std::move(kept);
    cachedKey_ = key;
}

// Fills the slot on first read. The model lives in its own allocation, so the reference stays
// valid until the next rebuild. The row must be within rowCount(), as it is not checked.
const CandidateRowModel& CategoryRowList::modelAt(int row) const
{
    auto& slot = models_[std::size_t(row)];
    if (!slot)
        slot = std::make_unique<CandidateRowModel>(CandidateRowModel::make(candidateAt(row), home_, language_, builtAt_));
    return *slot;
}

std::vector<CandidateRowModel> CategoryRowList::models() const
{
    std::vector<CandidateRowModel> all;
    all.reserve(rows_.size());
    for (int row = 0; row < rowCount(); ++row)
        all.push_back(modelAt(row));
    return all;
}

int CategoryRowList::rowOf(const QUuid& id) const
{
    // Built on the first request after a rebuild, so a list that is never asked for a row by id
    // does not pay for the table. If an id occurs twice, the later row wins.
    if (!rowByID_) {
        rowByID_.emplace();
        rowByID_->reserve(qsizetype(rows_.size()));
        for (int row = 0; row < rowCount(); ++row)
            rowByID_->insert(candidateAt(row).id, row);
    }
    return rowByID_->value(id, -1);
}

std::vector<QUuid> CategoryRowList::displayedIDs() const
{
    std::vector<QUuid> ids;
    ids.reserve(rows_.size());
    for (int row = 0; row < rowCount(); ++row)
        ids.push_back(candidateAt(row).id);
    return ids;
}

// Answers from the figures of the whole category, so no candidate is visited.
bool CategoryRowList::hasSafetyMatches() const
{
    switch (filter_) {
    case CategoryFilter::all: return figures_.count > 0;
    case CategoryFilter::safe: return figures_.safeCount > 0;
    case CategoryFilter::caution: return figures_.cautionCount > 0;
    }
    return false;
}

bool CategoryRowList::showsCautionNotice() const
{
    // With three caution candidates and no safe one the notice shows under every filter; with one
    // safe candidate added, only under the caution filter.
    return kind_ != CleanupCategoryKind::trash && figures_.cautionCount >= 1
           && (filter_ == CategoryFilter::caution || figures_.safeCount == 0);
}

// One look-up per candidate; the rows then read the candidates' answers by position.
CategoryRowList::Selection CategoryRowList::selection(const QSet<QUuid>& selected) const
{
    Selection result;
    const auto& all = candidates();
    // Sized before the early return, so that even an empty selection has one entry per candidate
    // for update() to write to.
    result.byCandidate.assign(all.size(), false);
    if (selected.isEmpty())
        return result;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (selected.contains(all[i].id)) {
            result.byCandidate[i] = true;
            ++result.figures.selectedCount;
            result.plainBytes += all[i].allocatedBytes;
        }
    }
    result.figures.selectedBytes = result.plainBytes - selectedExcess(result.byCandidate);
    result.figures.selectedDisplayedCount = selectedDisplayedCount(result.byCandidate);
    return result;
}

// Expects a selection made from the current candidates, since positions are used without a bounds
// check. Plain bytes and the count are adjusted per id, while the excess and the displayed count
// are worked out anew at the end.
bool CategoryRowList::update(Selection& selection, const std::vector<SelectionJournal::Change>& changes) const
{
    if (!index_.hasUniqueIDs())
        return false;
    for (const auto& change : changes) {
        for (const QUuid& id : change.ids) {
            const auto position = index_.positionOf(id);
            // Comparing with the stored state makes repeated changes harmless: selecting an id
            // twice adds its size once, and selecting then deselecting it returns to the old sum.
            if (!position || selection.byCandidate[*position] == change.selected)
                continue; // another category's candidate, or no change
            selection.byCandidate[*position] = change.selected;
            const int sign = change.selected ? 1 : -1;
            selection.figures.selectedCount += sign;
            selection.plainBytes += sign * index_.sizes()[*position];
        }
    }
    // The excess depends on which overlapping candidates are selected together, so it cannot be
    // adjusted id by id; the plain sum is kept apart for that reason.
    selection.figures.selectedBytes = selection.plainBytes - selectedExcess(selection.byCandidate);
    selection.figures.selectedDisplayedCount = selectedDisplayedCount(selection.byCandidate);
    return true;
}

std::int64_t CategoryRowList::selectedExcess(const std::vector<bool>& byCandidate) const
{
    // Without overlaps the plain sum is already right, and the id look-ups below are avoided.
    if (overlaps_.overlapping().empty())
        return 0;
    // The callback receives a candidate, not its position, so the position is found again by id;
    // an unknown id counts as not selected.
    return overlaps_.excess([&](const CleanupCandidate& candidate) {
        const auto position = index_.positionOf(candidate.id);
        return position && *position < byCandidate.size() && byCandidate[*position];
    });
}

// Goes through the rows alone, so selected candidates hidden by the filter or the search are left
// out. It has to be asked again after a rebuild, even if the selection is unchanged.
int CategoryRowList::selectedDisplayedCount(const std::vector<bool>& byCandidate) const
{
    int count = 0;
    for (std::uint32_t position : rows_)
        count += byCandidate[position] ? 1 : 0;
    return count;
}
