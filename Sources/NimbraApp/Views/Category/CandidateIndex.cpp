/*
 * Turns one shared list of candidates into the row positions that a filter, a search and a sort
 * order leave. Orders, folded texts, tags and id positions are kept once made, either on demand or
 * by adopt() from what prepare() built; both ways run the same builders, so their results agree.
 * select() joins the parts: it walks a kept order and takes the positions that pass the flag test
 * and the search marks. A position is an index into the candidate list, and the same index leads
 * into the sizes, flags and tags.
 */
#include "NimbraApp/Views/Category/CandidateIndex.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"

#include <QStringMatcher>

namespace {

// Sorts pointers, so that no candidate is copied, and narrows the positions to the 32 bits in
// which orders are kept.
std::vector<std::uint32_t> orderOf(CandidateSort sort, const std::vector<CleanupCandidate>& candidates, AppLanguage language)
{
    std::vector<const CleanupCandidate*> pointers;
    pointers.reserve(candidates.size());
    for (const auto& candidate : candidates)
        pointers.push_back(&candidate);
    const std::vector<std::size_t> positions = CandidateSorts::sortedPositions(sort, pointers, language);
    return {positions.begin(), positions.end()};
}

} // namespace

CandidateIndex::CandidateIndex(Candidates candidates) : candidates_(std::move(candidates))
{
    // The list must not be null, as it is read right here. Entry i of both vectors belongs to
    // candidate i.
    sizes_.reserve(candidates_->size());
    flags_.reserve(candidates_->size());
    for (const auto& candidate : *candidates_) {
        sizes_.push_back(candidate.allocatedBytes);
        // A safe candidate with a warning note gets 1 | 2 = 3; one with neither gets 0.
        flags_.push_back(std::uint8_t((candidate.safety == SafetyLevel::safe ? safeBit : 0)
                                      | (candidate.warningNote ? warningBit : 0)));
    }
}

CandidateIndex::Prepared CandidateIndex::prepare(Candidates candidates, AppLanguage language)
{
    Prepared prepared;
    // Fills the slots of this language only; the other language's name order stays empty until
    // order() needs it.
    for (const CandidateSort sort : CandidateSorts::allCases)
        prepared.orders[orderSlot(sort, language)] = orderOf(sort, *candidates, language);
    prepared.searchTexts = makeSearchTexts(*candidates);
    prepared.tags = makeTags(*candidates);
    prepared.positions = makePositions(*candidates);
    // Moved last, because the builders above read through this pointer.
    prepared.candidates = std::move(candidates);
    return prepared;
}

bool CandidateIndex::adopt(Prepared prepared)
{
    // Compares the pointers, not the contents: an equal list held in another object is refused
    // too.
    if (prepared.candidates != candidates_)
        return false;
    // Only empty slots are filled, so a reference that order() gave out earlier keeps its
    // contents.
    for (std::size_t i = 0; i < orders_.size(); ++i) {
        if (!orders_[i] && prepared.orders[i])
            orders_[i] = std::move(prepared.orders[i]);
    }
    if (!searchTexts_)
        searchTexts_ = std::move(prepared.searchTexts);
    if (!tags_)
        tags_ = std::move(prepared.tags);
    if (!positions_)
        positions_ = std::move(prepared.positions);
    return true;
}

bool CandidateIndex::isComplete(AppLanguage language) const
{
    // For positions_ the outer optional says whether the ids were looked at, the inner one whether
    // they are unique. A list with duplicate ids therefore still counts as complete.
    return searchTexts_.has_value() && tags_.has_value() && positions_.has_value()
        && std::all_of(CandidateSorts::allCases.begin(), CandidateSorts::allCases.end(),
                       [&](CandidateSort sort) { return orders_[orderSlot(sort, language)].has_value(); });
}

std::size_t CandidateIndex::orderSlot(CandidateSort sort, AppLanguage language)
{
    // With n sorts, a sort's enum value picks one of the slots 0 to n - 1, and slot n holds the
    // Vietnamese names. Every sort but the name shares its slot between languages, so its order
    // must not depend on the language.
    return sort == CandidateSort::name && language == AppLanguage::vietnamese ? orderSlotCount - 1 : std::size_t(sort);
}

const std::vector<std::uint32_t>& CandidateIndex::order(CandidateSort sort, AppLanguage language)
{
    auto& slot = orders_.at(orderSlot(sort, language));
    if (!slot)
        slot = orderOf(sort, *candidates_, language);
    return *slot;
}

// The row may show the engine's name in Vietnamese: either name finds it, whatever the language.
QString CandidateIndex::searchedName(const CleanupCandidate& candidate)
{
    const QString vietnamese = CoreMessageLocalizer::itemName(candidate.displayName, AppLanguage::vietnamese);
    // The newline keeps a search without one from matching across the end of one name and the
    // start of the other.
    return vietnamese == candidate.displayName ? vietnamese : candidate.displayName + QLatin1Char('\n') + vietnamese;
}

// Folding both sides once and searching exactly finds what a case-insensitive search finds: Qt
// folds each character by the same simple (length-keeping) case folding when it compares.
CandidateIndex::SearchTexts CandidateIndex::makeSearchTexts(const std::vector<CleanupCandidate>& candidates)
{
    SearchTexts texts;
    // Text k runs from starts[k] up to starts[k + 1]. The texts "Ab", "c" and "/d" give "abc/d"
    // with starts 0, 2, 3 and the closing 5.
    texts.starts.reserve(candidates.size() * 3 + 1);
    for (const auto& candidate : candidates) {
        for (const QString& field : {searchedName(candidate), candidate.subtitle, candidate.url.path()}) {
            texts.starts.push_back(std::uint32_t(texts.folded.size()));
            texts.folded.append(field.toCaseFolded());
        }
    }
    texts.starts.push_back(std::uint32_t(texts.folded.size()));
    texts.folded.squeeze();
    return texts;
}

std::vector<bool> CandidateIndex::makeTags(const std::vector<CleanupCandidate>& candidates)
{
    std::vector<bool> tags(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
        tags[i] = candidates[i].displayName.contains(QStringLiteral(" / "));
    return tags;
}

bool CandidateIndex::hasTag(std::size_t candidate) const
{
    // The first call fills a mutable cache, so even const calls belong on the index's own thread.
    if (!tags_)
        tags_ = makeTags(*candidates_);
    return (*tags_)[candidate];
}

std::optional<QHash<QUuid, std::uint32_t>> CandidateIndex::makePositions(const std::vector<CleanupCandidate>& candidates)
{
    QHash<QUuid, std::uint32_t> positions;
    positions.reserve(qsizetype(candidates.size()));
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        positions.insert(candidates[i].id, std::uint32_t(i));
        // Inserting a known id replaces its value without growing the hash: ids A, B, A leave a
        // size of 2 where i + 1 is 3.
        if (std::size_t(positions.size()) != i + 1)
            return std::nullopt; // the id was there already
    }
    return positions;
}

const std::optional<QHash<QUuid, std::uint32_t>>& CandidateIndex::positions() const
{
    if (!positions_)
        positions_ = makePositions(*candidates_);
    return *positions_;
}

std::optional<std::size_t> CandidateIndex::positionOf(const QUuid& id) const
{
    const auto& all = positions();
    if (!all)
        return std::nullopt;
    const auto found = all->constFind(id);
    if (found == all->constEnd())
        return std::nullopt;
    return *found;
}

bool CandidateIndex::passes(CategoryFilter filter, std::size_t candidate) const
{
    // The flag tells only safe from not safe, so whatever is not safe is put to the filter as
    // caution.
    return keeps(filter, (flags_[candidate] & safeBit) != 0 ? SafetyLevel::safe : SafetyLevel::caution);
}

// One pass of a skipping matcher over all texts at once. A hit that runs over the end of its
// text is no hit (the search goes on from the next character); a hit marks its candidate, and the
// search goes on with the next candidate's texts.
std::vector<bool> CandidateIndex::matches(const QString& foldedSearch) const
{
    // The search texts must exist by now; select() makes them before it calls this.
    std::vector<bool> matched(candidates_->size(), false);
    const QStringView all(searchTexts_->folded);
    const auto& starts = searchTexts_->starts;
    const QStringMatcher matcher(foldedSearch, Qt::CaseSensitive);
    const qsizetype length = foldedSearch.size();
    std::size_t field = 0;
    for (qsizetype at = matcher.indexIn(all, 0); at >= 0;) {
        // Hits come in rising order, so field never has to go back, and empty texts are stepped
        // over. As the search is not empty, a hit lies before the closing entry, which keeps this
        // loop in bounds.
        while (starts[field + 1] <= std::uint32_t(at))
            ++field;
        // In "abc/d" with starts 0, 2, 3, 5, the search "bc" hits at 1 in text 0, but 1 + 2 = 3
        // passes that text's end at 2, so it is dropped.
        if (std::uint32_t(at + length) > starts[field + 1]) {
            at = matcher.indexIn(all, at + 1);
            continue;
        }
        const std::size_t candidate = field / 3;
        matched[candidate] = true;
        // A hit in text 4 marks candidate 1 and goes on at starts[6]. After the last candidate
        // this is the end of the whole text, where nothing more is found.
        at = matcher.indexIn(all, qsizetype(starts[(candidate + 1) * 3]));
    }
    return matched;
}

std::vector<std::uint32_t> CandidateIndex::select(CategoryFilter filter, const QString& trimmedSearch, CandidateSort sort,
                                                  AppLanguage language)
{
    const QString foldedSearch = trimmedSearch.toCaseFolded();
    if (!foldedSearch.isEmpty() && !searchTexts_)
        searchTexts_ = makeSearchTexts(*candidates_);
    // An empty vector here means that no search was made, not that nothing matched.
    const std::vector<bool> found = foldedSearch.isEmpty() ? std::vector<bool>() : matches(foldedSearch);
    std::vector<std::uint32_t> rows;
    rows.reserve(candidates_->size());
    for (std::uint32_t position : order(sort, language)) {
        if (passes(filter, position) && (found.empty() || found[position]))
            rows.push_back(position);
    }
    rows.shrink_to_fit();
    return rows;
}
