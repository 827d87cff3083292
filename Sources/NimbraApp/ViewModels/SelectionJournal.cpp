/*
 * Numbers each change and drops the oldest when too many ids are held, so `changes_` covers
 * `firstKept_` to `revision_` without gaps.
 */
#include "NimbraApp/ViewModels/SelectionJournal.h"

#include <iterator>

void SelectionJournal::record(const std::vector<QUuid>& ids, bool selected)
{
    if (ids.size() > keptIDs) {
        recordUnknown();
        return;
    }
    ++revision_;
    changes_.push_back({ids, selected});
    idCount_ += ids.size();
    std::size_t dropped = 0;
    while (idCount_ > keptIDs) {
        idCount_ -= changes_[dropped].ids.size();
        ++dropped;
    }
    changes_.erase(changes_.begin(), changes_.begin() + std::ptrdiff_t(dropped));
    firstKept_ += dropped;
}

void SelectionJournal::recordUnknown()
{
    ++revision_;
    changes_.clear();
    idCount_ = 0;
    firstKept_ = revision_ + 1;
}

std::optional<std::vector<SelectionJournal::Change>> SelectionJournal::since(std::uint64_t revision) const
{
    // With `firstKept_` at 5, revision 4 still gets everything after it, but 3 gives none because
    // change 4 is gone.
    if (revision > revision_ || revision + 1 < firstKept_)
        return std::nullopt;
    return std::vector<Change>(changes_.begin() + std::ptrdiff_t(revision + 1 - firstKept_), changes_.end());
}
