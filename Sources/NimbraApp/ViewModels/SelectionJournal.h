#pragma once

#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The latest changes of the store's selection. A screen that keeps an answer per candidate (is
// it selected?) brings those answers up to date from the few ids a click changed, instead of
// asking the selection about each of a hundred thousand candidates again. Only a bounded number
// of ids is kept; a change whose ids are not known (the selection replaced as a whole) or that
// falls out of the journal makes a screen ask about every candidate, as it would without it.
class SelectionJournal {
public:
    struct Change {
        std::vector<QUuid> ids;
        bool selected = false; // the ids became selected, or unselected
    };

    // Counts every change of the selection.
    [[nodiscard]] std::uint64_t revision() const { return revision_; }
    // The next change: these ids became selected (or not).
    void record(const std::vector<QUuid>& ids, bool selected);
    // The next change, with ids not known.
    void recordUnknown();
    // The changes after `revision`, oldest first; none when not all of them are known.
    [[nodiscard]] std::optional<std::vector<Change>> since(std::uint64_t revision) const;

private:
    static constexpr std::size_t keptIDs = 4096;

    std::uint64_t revision_ = 0;
    std::uint64_t firstKept_ = 1; // the revision of changes_.front(); changes_ runs to revision_
    std::vector<Change> changes_;
    std::size_t idCount_ = 0;
};
