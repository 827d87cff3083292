#include "NimbraApp/Views/Category/CategoryRowList.h"

#include <algorithm>

namespace {

const auto noCandidates = std::make_shared<const std::vector<CleanupCandidate>>();

} // namespace

CategoryRowList::CategoryRowList(CleanupCategoryKind kind, FileURL home)
    : kind_(kind), home_(std::move(home)), candidates_(noCandidates)
{
}

void CategoryRowList::toggleExpanded(const QUuid& id)
{
    if (!expanded_.remove(id))
        expanded_.insert(id);
}

std::int64_t CategoryRowList::candidateSignature(const std::vector<CleanupCandidate>& candidates)
{
    size_t seed = qHash(quint64(candidates.size()), size_t(0x9e3779b97f4a7c15ULL));
    for (const auto& candidate : candidates)
        seed = qHash(candidate, seed);
    return static_cast<std::int64_t>(seed);
}

bool CategoryRowList::passes(CategoryFilter filter, const CleanupCandidate& candidate)
{
    switch (filter) {
    case CategoryFilter::all: return true;
    case CategoryFilter::safe: return candidate.safety == SafetyLevel::safe;
    case CategoryFilter::caution: return candidate.safety == SafetyLevel::caution;
    }
    return true;
}

// QString's case-insensitive search folds case by Unicode rules and keeps accents significant.
bool CategoryRowList::matchesSearch(const CleanupCandidate& candidate, const QString& trimmedSearch)
{
    if (trimmedSearch.isEmpty())
        return true;
    return candidate.displayName.contains(trimmedSearch, Qt::CaseInsensitive)
           || candidate.subtitle.contains(trimmedSearch, Qt::CaseInsensitive)
           || candidate.url.path().contains(trimmedSearch, Qt::CaseInsensitive);
}

std::vector<std::uint32_t> CategoryRowList::selectRows(const std::vector<CleanupCandidate>& candidates,
                                                       CategoryFilter filter, const QString& searchText,
                                                       CandidateSort order)
{
    const QString search = searchText.trimmed();
    std::vector<std::uint32_t> kept;
    std::vector<const CleanupCandidate*> keptCandidates;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (passes(filter, candidates[i]) && matchesSearch(candidates[i], search)) {
            kept.push_back(std::uint32_t(i));
            keptCandidates.push_back(&candidates[i]);
        }
    }
    std::vector<std::uint32_t> rows;
    rows.reserve(kept.size());
    for (std::size_t position : CandidateSorts::sortedPositions(order, keptCandidates))
        rows.push_back(kept[position]);
    return rows;
}

std::int64_t CategoryRowList::largestSize(const std::vector<CleanupCandidate>& candidates,
                                          const std::vector<std::uint32_t>& rows)
{
    std::int64_t largest = 1;
    for (std::uint32_t row : rows)
        largest = std::max(largest, candidates[row].allocatedBytes);
    return largest;
}

void CategoryRowList::takeCandidates(const Inputs& inputs)
{
    const bool present = inputs.summary != nullptr;
    const std::int64_t signature = present ? candidateSignature(inputs.summary->candidates) : candidateSignature({});
    warnings_ = present ? inputs.summary->warnings : QStringList();
    if (present == hasSummary_ && signature == candidatesSignature_ && cachedKey_)
        return;
    hasSummary_ = present;
    candidatesSignature_ = signature;
    candidates_ = present ? std::make_shared<const std::vector<CleanupCandidate>>(inputs.summary->candidates) : noCandidates;
    figures_ = {};
    for (const auto& candidate : *candidates_) {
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
}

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
    rows_ = selectRows(*candidates_, key.filter, searchText_, key.sortOrder);
    maxBytes_ = largestSize(*candidates_, rows_);
    models_.clear();
    models_.resize(rows_.size());
    rowByID_.reset();
    builtAt_ = now;
    QSet<QUuid> kept;
    for (const auto& candidate : *candidates_) {
        if (expanded_.contains(candidate.id))
            kept.insert(candidate.id);
    }
    expanded_ = std::move(kept);
    cachedKey_ = key;
}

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
    return kind_ != CleanupCategoryKind::trash && figures_.cautionCount >= 1
           && (filter_ == CategoryFilter::caution || figures_.safeCount == 0);
}

CategoryRowList::SelectionFigures CategoryRowList::selectionFigures(const QSet<QUuid>& selected) const
{
    SelectionFigures figures;
    if (selected.isEmpty())
        return figures;
    for (const auto& candidate : *candidates_) {
        if (selected.contains(candidate.id)) {
            ++figures.selectedCount;
            figures.selectedBytes += candidate.allocatedBytes;
        }
    }
    for (int row = 0; row < rowCount(); ++row)
        figures.selectedDisplayedCount += selected.contains(candidateAt(row).id) ? 1 : 0;
    return figures;
}
