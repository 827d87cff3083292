/*
 * Adapts a borrowed row list to Qt's model interface and keeps beside it the state each row is
 * drawn with. The setters compare their input with what is stored, store it, then emit dataChanged
 * for the rows concerned; setRows instead resets the whole model. rowState and noteOf combine the
 * list with that stored state when asked, so a repaint started by a signal reads the new values.
 * Rows 0 to count_ - 1 are candidates, and the footer, if there is one, is row count_.
 */
#include "NimbraApp/Views/Category/CandidateListModel.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"

#include <algorithm>

CandidateListModel::CandidateListModel(QObject* parent) : QAbstractListModel(parent) {}

// A null list gives no candidate rows. `selected` is indexed by candidate position, not by row: if
// row 0 shows the candidate at position 3, selected_[0] takes selected[3]. It therefore needs an
// entry for each position the list returns. Highlight, expansion, language and the disabled state
// carry over, as they are not tied to row numbers.
void CandidateListModel::setRows(const CategoryRowList* list, bool hasFooter, const std::vector<bool>& selected)
{
    beginResetModel();
    list_ = list;
    count_ = list == nullptr ? 0 : list->rowCount();
    hasFooter_ = hasFooter;
    selected_.assign(std::size_t(count_), false);
    for (int row = 0; row < count_; ++row)
        selected_[std::size_t(row)] = selected[list_->candidatePosition(row)];
    endResetModel();
}

void CandidateListModel::setLanguage(AppLanguage language)
{
    if (language == language_)
        return;
    language_ = language;
    signalAllCandidateRows();
}

void CandidateListModel::setCategoryAccent(const QColor& accent)
{
    if (accent == accent_)
        return;
    accent_ = accent;
    signalAllCandidateRows();
}

void CandidateListModel::setDisabled(bool disabled, const std::optional<QString>& reason)
{
    if (disabled == disabled_ && reason == disabledReason_)
        return;
    disabled_ = disabled;
    disabledReason_ = reason;
    signalAllCandidateRows();
}

// Compares row by row against selected_, which is in row order, while the argument is in candidate
// order. Calling it again with the same selection signals nothing and returns 0.
int CandidateListModel::setSelection(const std::vector<bool>& selected)
{
    std::vector<int> changed;
    for (int row = 0; row < candidateRowCount(); ++row) {
        const bool now = selected[list_->candidatePosition(row)];
        if (now != selected_[std::size_t(row)]) {
            selected_[std::size_t(row)] = now;
            changed.push_back(row);
        }
    }
    signalRows(changed);
    return int(changed.size());
}

// Both the row losing the highlight and the one gaining it must repaint. An id the list does not
// show has row -1 and is skipped, so moving from an unlisted candidate to row 2 signals row 2
// alone.
void CandidateListModel::setHighlighted(const std::optional<QUuid>& id)
{
    if (id == highlighted_)
        return;
    std::vector<int> changed;
    for (const auto& old : {highlighted_, id}) {
        if (old) {
            const int row = rowOf(*old);
            if (row >= 0)
                changed.push_back(row);
        }
    }
    // Stored before signalling, because slots on dataChanged run at once and read rowState.
    highlighted_ = id;
    signalRows(changed);
}

// Signals the ids that are in one set but not the other: going from {A, B} to {B, C} collects the
// rows of A and C and leaves B alone.
void CandidateListModel::setExpanded(const QSet<QUuid>& expanded)
{
    std::vector<int> changed;
    const auto collect = [&](const QSet<QUuid>& from, const QSet<QUuid>& without) {
        for (const QUuid& id : from) {
            const int row = without.contains(id) ? -1 : rowOf(id);
            if (row >= 0)
                changed.push_back(row);
        }
    };
    // Both comparisons need the old set, so they run before expanded_ is overwritten.
    collect(expanded_, expanded);
    collect(expanded, expanded_);
    expanded_ = expanded;
    signalRows(changed);
}

CandidateRowLook::State CandidateListModel::rowState(int row) const
{
    CandidateRowLook::State state;
    state.maxBytes = list_->maxBytes();
    state.categoryAccent = accent_;
    state.isSelected = selected_[std::size_t(row)];
    state.isDisabled = disabled_;
    state.disabledReason = disabledReason_;
    const QUuid& id = list_->candidateAt(row).id;
    state.isHighlighted = highlighted_ && *highlighted_ == id;
    state.isExpanded = expanded_.contains(id);
    return state;
}

// The disabled reason wins over a candidate's own warning. Needs a candidate row, not the footer.
std::optional<QString> CandidateListModel::noteOf(int row) const
{
    if (disabledReason_)
        return disabledReason_;
    const CleanupCandidate& item = list_->candidateAt(row);
    // An open caution row says its note in the caution box of its details, not twice.
    if (!item.warningNote || (item.safety == SafetyLevel::caution && expanded_.contains(item.id)))
        return std::nullopt;
    return CoreMessageLocalizer::translateNote(*item.warningNote, language_);
}

// Leaves expansion out, so for an open caution row it can be true while noteOf returns nothing.
bool CandidateListModel::hasNote(int row) const
{
    return disabledReason_.has_value() || list_->hasWarning(row);
}

int CandidateListModel::rowOf(const QUuid& id) const { return list_ == nullptr ? -1 : list_->rowOf(id); }

int CandidateListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    if (parent.isValid())
        return 0;
    return candidateRowCount() + (hasFooter_ ? 1 : 0);
}

QVariant CandidateListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    // Answered before the footer is turned away, as this is the one role the footer row has a
    // value for.
    if (role == FooterRole)
        return isFooter(row);
    if (isFooter(row))
        return {};
    switch (role) {
    case Qt::DisplayRole: return list_->candidateAt(row).displayName;
    case CandidateIDRole: return list_->candidateAt(row).id;
    case Qt::CheckStateRole: return selected_[std::size_t(row)] ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

Qt::ItemFlags CandidateListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || isFooter(index.row()))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (!disabled_)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// Takes rows in any order and with duplicates: {7, 3, 2, 3} becomes {2, 3, 7} and goes out as the
// ranges 2 to 3 and 7 to 7. An empty list emits nothing.
void CandidateListModel::signalRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Neighbouring rows go out as one range; rows far apart are signalled one by one so the view
    // repaints only them.
    std::size_t i = 0;
    while (i < rows.size()) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        Q_EMIT dataChanged(index(rows[i]), index(rows[j]));
        i = j + 1;
    }
}

void CandidateListModel::signalAllCandidateRows()
{
    // The check keeps an empty list from asking for index -1. The footer is left out because none
    // of this state applies to it.
    if (candidateRowCount() > 0)
        Q_EMIT dataChanged(index(0), index(candidateRowCount() - 1));
}
