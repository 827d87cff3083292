#pragma once

#include "NimbraApp/ViewModels/CategoryFilter.h"
#include "NimbraApp/ViewModels/SelectionJournal.h"
#include "NimbraApp/Views/Category/CandidateIndex.h"
#include "NimbraApp/Views/Category/CandidateRowModel.h"
#include "NimbraApp/Views/Category/CandidateSort.h"
#include "NimbraApp/Views/Category/RowListKey.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Files/FileOverlaps.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The presentation state of one category screen (search text, sort order, expanded rows) and the
// rows it derives from the store's summary of the category, its safety filter and the interface
// language. The rows are cached under a RowListKey and built again only when the key changes; a
// selection change never rebuilds them. No widgets: the screen feeds it the store's values on the
// GUI thread and reads the results back.
//
// The list keeps its own copy of the category's candidates (taken when they change), so rows stay
// valid whatever the store does until the next refresh, and indexes that copy (CandidateIndex):
// a rebuild takes the passing candidates in an order made once per copy instead of sorting them.
// Row models are made on first read, all with the time of the rebuild, so a table that shows a
// few rows of a large category formats only those.
class CategoryRowList {
public:
    // What the list reads of the store.
    struct Inputs {
        const CleanupCategorySummary* summary = nullptr; // none: the category has no scan result
        CategoryFilter filter = CategoryFilter::all;
        AppLanguage language = AppLanguage::english;
        // The store's count of its category changes. While it stays the same the candidates are
        // known to be unchanged and their signature is not computed again; none: always compute.
        std::optional<std::uint64_t> candidatesRevision;
    };

    // Figures of the whole category, whatever the filter and the search. Byte sums count each file
    // once (FileOverlaps), as the store's do.
    struct CategoryFigures {
        int count = 0;
        int safeCount = 0;
        int cautionCount = 0;
        std::int64_t totalBytes = 0;
        std::int64_t safeBytes = 0;
        bool hasCautionCliPrune = false; // a caution candidate removed by a command-line action
    };

    struct SelectionFigures {
        int selectedCount = 0;            // selected candidates of the category
        std::int64_t selectedBytes = 0;
        int selectedDisplayedCount = 0;   // selected among the rows shown
    };

    // The selection within the category: its figures, and for each candidate (by its position in
    // candidates()) whether it is selected.
    struct Selection {
        SelectionFigures figures;
        std::vector<bool> byCandidate;
        std::int64_t plainBytes = 0; // the selected candidates' sizes added up, shared files as often as met
    };

    CategoryRowList(CleanupCategoryKind kind, FileURL home);

    [[nodiscard]] CleanupCategoryKind kind() const { return kind_; }

    // Screen state. Changing the search text or the order takes effect at the next refresh.
    [[nodiscard]] const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text) { searchText_ = text; }
    [[nodiscard]] CandidateSort sortOrder() const { return sortOrder_; }
    void setSortOrder(CandidateSort order) { sortOrder_ = order; }
    [[nodiscard]] const QSet<QUuid>& expandedCandidateIDs() const { return expanded_; }
    // Adds the id when absent, removes it when present.
    void toggleExpanded(const QUuid& id);

    // Takes the store's current values; when they give another key than the cached one, rebuilds
    // the rows, keeps only the expanded ids that still belong to the category and caches the key.
    // True when it rebuilt. `now` dates the relative texts of the rows.
    bool refresh(const Inputs& inputs, const QDateTime& now = QDateTime::currentDateTime());

    [[nodiscard]] const std::optional<RowListKey>& cachedKey() const { return cachedKey_; }
    [[nodiscard]] bool hasSummary() const { return hasSummary_; }
    [[nodiscard]] const std::vector<CleanupCandidate>& candidates() const { return *index_.candidates(); }
    // The shared copy of the candidates, for work that prepares their index on another thread.
    [[nodiscard]] const CandidateIndex::Candidates& sharedCandidates() const { return index_.candidates(); }
    // Takes an index prepared for the current copy of the candidates (see CandidateIndex::prepare);
    // one prepared for an older copy is dropped. True when taken.
    bool adoptPrepared(CandidateIndex::Prepared prepared) { return index_.adopt(std::move(prepared)); }
    // Every order in the rows' language and the search texts of the current candidates are at hand.
    [[nodiscard]] bool isIndexComplete() const { return index_.isComplete(language_); }
    [[nodiscard]] const QStringList& warnings() const { return warnings_; }
    [[nodiscard]] const CategoryFigures& figures() const { return figures_; }
    [[nodiscard]] CategoryFilter filter() const { return filter_; }

    // The rows: filtered, searched, sorted.
    [[nodiscard]] int rowCount() const { return int(rows_.size()); }
    [[nodiscard]] const CleanupCandidate& candidateAt(int row) const { return candidates()[rows_[std::size_t(row)]]; }
    // The position in candidates() of the candidate a row shows.
    [[nodiscard]] std::size_t candidatePosition(int row) const { return rows_[std::size_t(row)]; }
    // The display name of the row's candidate holds the " / " that splits off a tag; the
    // candidate carries a warning note. Quick to ask for every row.
    [[nodiscard]] bool hasTag(int row) const { return index_.hasTag(rows_[std::size_t(row)]); }
    [[nodiscard]] bool hasWarning(int row) const { return index_.hasWarning(rows_[std::size_t(row)]); }
    [[nodiscard]] const CandidateRowModel& modelAt(int row) const;
    // Every row model, in row order (makes the ones not read yet).
    [[nodiscard]] std::vector<CandidateRowModel> models() const;
    // The largest size among the rows, at least 1.
    [[nodiscard]] std::int64_t maxBytes() const { return maxBytes_; }
    // The row showing the candidate, or -1.
    [[nodiscard]] int rowOf(const QUuid& id) const;
    // The ids of the rows shown, for select-all.
    [[nodiscard]] std::vector<QUuid> displayedIDs() const;

    // At least one candidate passes the filter (the search plays no part).
    [[nodiscard]] bool hasSafetyMatches() const;
    // The caution callout stands under the toolbar: not in the Trash, some caution candidate, and
    // the filter is caution or there is no safe candidate.
    [[nodiscard]] bool showsCautionNotice() const;
    [[nodiscard]] Selection selection(const QSet<QUuid>& selected) const;
    // Brings a selection of the current candidates up to date with the changes made to the
    // store's selection since, reading only the ids they touched. False, with the selection left
    // as it was, when ids do not tell the candidates apart: then take selection() afresh.
    [[nodiscard]] bool update(Selection& selection, const std::vector<SelectionJournal::Change>& changes) const;
    // How many rows shown are selected, by a selection's answers for each candidate.
    [[nodiscard]] int selectedDisplayedCount(const std::vector<bool>& byCandidate) const;
    [[nodiscard]] SelectionFigures selectionFigures(const QSet<QUuid>& selected) const { return selection(selected).figures; }

    // Pure rules of the list.
    [[nodiscard]] static std::int64_t candidateSignature(const std::vector<CleanupCandidate>& candidates);
    [[nodiscard]] static bool passes(CategoryFilter filter, const CleanupCandidate& candidate);
    // The search text with surrounding white space removed; empty keeps everything.
    [[nodiscard]] static bool matchesSearch(const CleanupCandidate& candidate, const QString& trimmedSearch);
    // The largest allocated size among the rows (positions into `sizes`, the candidates' sizes)
    // when above 1, else 1.
    [[nodiscard]] static std::int64_t largestSize(const std::vector<std::int64_t>& sizes,
                                                  const std::vector<std::uint32_t>& rows);

private:
    void rebuild(const RowListKey& key, const QDateTime& now);
    void takeCandidates(const Inputs& inputs);
    // What the selected candidates' plain sum counts more than once.
    [[nodiscard]] std::int64_t selectedExcess(const std::vector<bool>& byCandidate) const;

    CleanupCategoryKind kind_;
    FileURL home_;
    QString searchText_;
    CandidateSort sortOrder_ = CandidateSort::largest;
    QSet<QUuid> expanded_;

    std::optional<RowListKey> cachedKey_;
    bool hasSummary_ = false;
    CandidateIndex index_;
    std::int64_t candidatesSignature_ = 0;
    std::optional<std::uint64_t> candidatesRevision_; // the revision the signature was computed at
    QStringList warnings_;
    CategoryFigures figures_;
    FileOverlaps overlaps_;
    CategoryFilter filter_ = CategoryFilter::all;
    AppLanguage language_ = AppLanguage::english;
    QDateTime builtAt_;
    std::vector<std::uint32_t> rows_;
    mutable std::vector<std::unique_ptr<CandidateRowModel>> models_;
    mutable std::optional<QHash<QUuid, int>> rowByID_;
    std::int64_t maxBytes_ = 1;
};
