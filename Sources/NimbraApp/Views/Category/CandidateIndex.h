#pragma once

#include "NimbraApp/ViewModels/CategoryFilter.h"
#include "NimbraApp/Views/Category/CandidateSort.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The candidates of one scan result of a category, with what the candidate table derives from all
// of them once: every candidate's place under each sort order (the name order once per language,
// since the rows show names in the language), and the case-folded texts a search looks in. A stable sort of some of the candidates keeps them in the order a stable sort of all
// of them gives, so the rows for any filter and search are the passing candidates taken in that
// order, with no sort at all.
//
// Each part is made on first need, or made ahead on a worker thread by prepare() and adopted. The
// candidates never change. An index is used by one thread (the GUI thread); prepare() may run on
// any thread, since it only reads the shared candidates.
class CandidateIndex {
public:
    using Candidates = std::shared_ptr<const std::vector<CleanupCandidate>>;

    // For each candidate its display name, subtitle and path, case-folded, in one text.
    struct SearchTexts {
        QString folded;
        std::vector<std::uint32_t> starts; // 3 per candidate, then the end of the text
    };

    // Each sort order, then the name order of the other language.
    static constexpr std::size_t orderSlotCount = CandidateSorts::allCases.size() + 1;
    using Orders = std::array<std::optional<std::vector<std::uint32_t>>, orderSlotCount>;

    // Everything costly an index derives, made for one set of candidates and one language.
    struct Prepared {
        Candidates candidates;
        Orders orders; // those of the language
        SearchTexts searchTexts;
        std::vector<bool> tags;
        std::optional<QHash<QUuid, std::uint32_t>> positions;
    };

    explicit CandidateIndex(Candidates candidates);

    // The costly work, away from the GUI thread: collating names for the name order is most of it.
    [[nodiscard]] static Prepared prepare(Candidates candidates, AppLanguage language);
    // Takes what was prepared for these very candidates (the same shared list); anything prepared
    // for other candidates is dropped. True when taken.
    bool adopt(Prepared prepared);
    // Every order in the language, the search texts, the tags and the positions by id are at hand.
    [[nodiscard]] bool isComplete(AppLanguage language) const;

    [[nodiscard]] const Candidates& candidates() const { return candidates_; }
    // The name a search looks in: the engine's, and its Vietnamese form when it has one, so that
    // either finds the item in either language. Pure; any thread.
    [[nodiscard]] static QString searchedName(const CleanupCandidate& candidate);
    // The positions of all candidates in the order, names compared as the language shows them.
    [[nodiscard]] const std::vector<std::uint32_t>& order(CandidateSort sort, AppLanguage language);
    // The positions, in the order, of the candidates that pass the filter and contain the search
    // text (already trimmed; empty keeps all) in their name, subtitle or path, compared
    // case-insensitively with accents significant.
    [[nodiscard]] std::vector<std::uint32_t> select(CategoryFilter filter, const QString& trimmedSearch, CandidateSort sort,
                                                    AppLanguage language);

    // What passes over every row read of a candidate, kept apart from the large candidates so that
    // such passes stay in the cache: its allocated bytes, whether it carries a warning note, and
    // whether its display name holds the " / " that splits off a tag (the last two decide the
    // height of its row).
    [[nodiscard]] const std::vector<std::int64_t>& sizes() const { return sizes_; }
    [[nodiscard]] bool hasWarning(std::size_t candidate) const { return flags_[candidate] & warningBit; }
    [[nodiscard]] bool hasTag(std::size_t candidate) const;
    // The position of the candidate with this id; none when no candidate has it, or when two
    // candidates share an id (then ids do not tell candidates apart).
    [[nodiscard]] std::optional<std::size_t> positionOf(const QUuid& id) const;
    // Every id names one candidate only.
    [[nodiscard]] bool hasUniqueIDs() const { return positions().has_value(); }

private:
    static constexpr std::uint8_t safeBit = 1;
    static constexpr std::uint8_t warningBit = 2;

    // Where the order is kept: the sort's own slot, the last one for names in Vietnamese.
    [[nodiscard]] static std::size_t orderSlot(CandidateSort sort, AppLanguage language);
    [[nodiscard]] static SearchTexts makeSearchTexts(const std::vector<CleanupCandidate>& candidates);
    [[nodiscard]] static std::vector<bool> makeTags(const std::vector<CleanupCandidate>& candidates);
    [[nodiscard]] bool passes(CategoryFilter filter, std::size_t candidate) const;
    // Each candidate's position by its id; none when two candidates share an id.
    [[nodiscard]] static std::optional<QHash<QUuid, std::uint32_t>> makePositions(const std::vector<CleanupCandidate>& candidates);
    [[nodiscard]] const std::optional<QHash<QUuid, std::uint32_t>>& positions() const;
    // For each candidate, whether one of its texts contains the (folded, not empty) search.
    [[nodiscard]] std::vector<bool> matches(const QString& foldedSearch) const;

    Candidates candidates_;
    std::vector<std::int64_t> sizes_;
    std::vector<std::uint8_t> flags_;
    Orders orders_;
    std::optional<SearchTexts> searchTexts_;
    mutable std::optional<std::vector<bool>> tags_;
    mutable std::optional<std::optional<QHash<QUuid, std::uint32_t>>> positions_;
};
