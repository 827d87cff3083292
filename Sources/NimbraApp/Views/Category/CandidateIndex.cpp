#include "NimbraApp/Views/Category/CandidateIndex.h"

#include "NimbraApp/Views/Category/CategoryRowList.h"

namespace {

std::vector<std::uint32_t> orderOf(CandidateSort sort, const std::vector<CleanupCandidate>& candidates)
{
    std::vector<const CleanupCandidate*> pointers;
    pointers.reserve(candidates.size());
    for (const auto& candidate : candidates)
        pointers.push_back(&candidate);
    const std::vector<std::size_t> positions = CandidateSorts::sortedPositions(sort, pointers);
    return {positions.begin(), positions.end()};
}

} // namespace

CandidateIndex::CandidateIndex(Candidates candidates) : candidates_(std::move(candidates)) {}

CandidateIndex::Prepared CandidateIndex::prepare(Candidates candidates)
{
    Prepared prepared;
    for (std::size_t i = 0; i < CandidateSorts::allCases.size(); ++i)
        prepared.orders[i] = orderOf(CandidateSorts::allCases[i], *candidates);
    prepared.searchTexts = makeSearchTexts(*candidates);
    prepared.candidates = std::move(candidates);
    return prepared;
}

bool CandidateIndex::adopt(Prepared prepared)
{
    if (prepared.candidates != candidates_)
        return false;
    for (std::size_t i = 0; i < orders_.size(); ++i) {
        if (!orders_[i])
            orders_[i] = std::move(prepared.orders[i]);
    }
    if (!searchTexts_)
        searchTexts_ = std::move(prepared.searchTexts);
    return true;
}

bool CandidateIndex::isComplete() const
{
    return searchTexts_.has_value() && std::all_of(orders_.begin(), orders_.end(), [](const auto& o) { return o.has_value(); });
}

const std::vector<std::uint32_t>& CandidateIndex::order(CandidateSort sort)
{
    auto& slot = orders_.at(std::size_t(sort));
    if (!slot)
        slot = orderOf(sort, *candidates_);
    return *slot;
}

// Folding both sides once and searching exactly finds what a case-insensitive search finds: Qt
// folds each character by the same simple (length-keeping) case folding when it compares.
CandidateIndex::SearchTexts CandidateIndex::makeSearchTexts(const std::vector<CleanupCandidate>& candidates)
{
    SearchTexts texts;
    texts.starts.reserve(candidates.size() * 3 + 1);
    for (const auto& candidate : candidates) {
        for (const QString& field : {candidate.displayName, candidate.subtitle, candidate.url.path()}) {
            texts.starts.push_back(std::uint32_t(texts.folded.size()));
            texts.folded.append(field.toCaseFolded());
        }
    }
    texts.starts.push_back(std::uint32_t(texts.folded.size()));
    texts.folded.squeeze();
    return texts;
}

bool CandidateIndex::contains(std::size_t candidate, QStringView foldedSearch) const
{
    const QStringView all(searchTexts_->folded);
    const auto& starts = searchTexts_->starts;
    for (std::size_t field = candidate * 3; field < candidate * 3 + 3; ++field) {
        if (all.sliced(starts[field], starts[field + 1] - starts[field]).contains(foldedSearch))
            return true;
    }
    return false;
}

std::vector<std::uint32_t> CandidateIndex::select(CategoryFilter filter, const QString& trimmedSearch, CandidateSort sort)
{
    const std::vector<CleanupCandidate>& all = *candidates_;
    const QString foldedSearch = trimmedSearch.toCaseFolded();
    if (!foldedSearch.isEmpty() && !searchTexts_)
        searchTexts_ = makeSearchTexts(all);
    std::vector<std::uint32_t> rows;
    rows.reserve(all.size());
    for (std::uint32_t position : order(sort)) {
        if (CategoryRowList::passes(filter, all[position]) && (foldedSearch.isEmpty() || contains(position, foldedSearch)))
            rows.push_back(position);
    }
    rows.shrink_to_fit();
    return rows;
}
