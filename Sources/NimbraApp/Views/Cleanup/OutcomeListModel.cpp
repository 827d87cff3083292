/*
 * Holds the outcomes shown as rows and tells views the smallest change it can. Each update hands
 * over the whole list; a comparison with the stored one decides between a reset, an append and
 * nothing.
 */
#include "NimbraApp/Views/Cleanup/OutcomeListModel.h"

#include "NimbraApp/Views/Cleanup/OutcomeRowView.h"

#include <algorithm>

namespace {

// Compares ids alone and in order; an empty prefix fits every list, so the first fill is an
// append.
bool extends(const std::vector<CleanupItemOutcome>& longer, const std::vector<CleanupItemOutcome>& prefix)
{
    return longer.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), longer.begin(), [](const auto& a, const auto& b) { return a.id == b.id; });
}

} // namespace

void OutcomeListModel::setOutcomes(const std::vector<CleanupItemOutcome>& outcomes)
{
    if (!extends(outcomes, outcomes_)) {
        beginResetModel();
        outcomes_ = outcomes;
        endResetModel();
        return;
    }
    if (outcomes.size() == outcomes_.size())
        return;
    // The last row is inclusive: with 3 stored and 5 given, rows 3 to 4 are announced.
    beginInsertRows({}, int(outcomes_.size()), int(outcomes.size()) - 1);
    outcomes_.insert(outcomes_.end(), outcomes.begin() + qsizetype(outcomes_.size()), outcomes.end());
    endInsertRows();
}

int OutcomeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(outcomes_.size());
}

QVariant OutcomeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto& outcome = outcomes_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return outcome.displayName;
    case Qt::AccessibleTextRole: return OutcomeRowView::accessibilityLabel(outcome, language_);
    case OutcomeRowView::outcomeRole: return QVariant::fromValue(outcome);
    default: return {};
    }
}
