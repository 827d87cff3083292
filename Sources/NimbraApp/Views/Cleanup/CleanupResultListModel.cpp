/*
 * Flattens a cleanup report into rows for a list view. rebuild() turns the report into entries,
 * each a kind plus an index back into the outcomes or the logs, and data() follows that index to
 * produce what a role asks for. The report itself is not changed after construction: expanding the
 * group rebuilds the entries, while a language change or an opened disclosure leaves them alone
 * and only signals the view.
 */
#include "NimbraApp/Views/Cleanup/CleanupResultListModel.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Cleanup/OutcomeRowView.h"

#include <algorithm>

CleanupResultListModel::CleanupResultListModel(CleanupExecutionReport report, bool showSucceeded, AppLanguage language,
                                               QObject* parent)
    : QAbstractListModel(parent), report_(std::move(report)), showSucceeded_(showSucceeded), language_(language)
{
    rebuild();
}

void CleanupResultListModel::rebuild()
{
    entries_.clear();
    const auto& outcomes = report_.outcomes;
    // One pass per status groups the problems while keeping report order inside each group.
    // Outcomes skipped, failed, succeeded, failed give the indices 1, 3, 0, and then the group
    // row.
    for (const OutcomeStatus status : {OutcomeStatus::failed, OutcomeStatus::stopped, OutcomeStatus::skipped}) {
        for (size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i].status == status)
                entries_.push_back({Kind::problem, int(i)});
        }
    }
    const bool anySucceeded = std::any_of(outcomes.begin(), outcomes.end(),
                                          [](const auto& o) { return o.status == OutcomeStatus::succeeded; });
    if (anySucceeded) {
        // The group row stands for no single outcome, so its index of -1 must never be used for a
        // lookup.
        entries_.push_back({Kind::group, -1});
        // The flag sits in the loop condition, so a collapsed group keeps its own row and merely
        // adds none below it.
        for (size_t i = 0; showSucceeded_ && i < outcomes.size(); ++i) {
            if (outcomes[i].status == OutcomeStatus::succeeded)
                entries_.push_back({Kind::removed, int(i)});
        }
    }
    for (int i = 0; i < report_.logs.size(); ++i)
        entries_.push_back({Kind::log, i});
}

void CleanupResultListModel::setShowSucceeded(bool show)
{
    if (show == showSucceeded_)
        return;
    // The reset has to open before the entries change, because the view's existing indexes stop
    // matching the rows.
    beginResetModel();
    showSucceeded_ = show;
    rebuild();
    endResetModel();
}

void CleanupResultListModel::setLanguage(AppLanguage language)
{
    if (language == language_)
        return;
    language_ = language;
    // The group label, the log lines and the outcome messages are all shown in the language.
    if (!entries_.empty())
        Q_EMIT dataChanged(index(0), index(int(entries_.size()) - 1));
}

CleanupResultListModel::Kind CleanupResultListModel::kind(int row) const
{
    // at() throws for a row out of range; a negative one becomes a huge size_t and throws too.
    return entries_.at(size_t(row)).kind;
}

bool CleanupResultListModel::toggleDetails(int row)
{
    // The range test comes first because the subscript after it is unchecked.
    if (row < 0 || row >= rowCount() || entries_[size_t(row)].kind != Kind::problem)
        return false;
    const int outcome = entries_[size_t(row)].index;
    if (!report_.outcomes[size_t(outcome)].details)
        return false;
    // remove() returns true when the outcome was open, which closes it; otherwise it is inserted.
    // The set holds outcome indices, not rows, so it stays valid across rebuild().
    if (!openDetails_.remove(outcome))
        openDetails_.insert(outcome);
    Q_EMIT dataChanged(index(row), index(row));
    // The row's height changed: the view lays its rows out again.
    Q_EMIT layoutChanged();
    return true;
}

QString CleanupResultListModel::groupLabel(qsizetype trashed, qsizetype removed, AppLanguage language)
{
    const QString inTrash = language.text(QString::number(trashed) + QStringLiteral(" moved to the Trash"),
                                          QString::number(trashed) + QStringLiteral(" mục đã đưa vào Thùng rác"));
    const QString gone = language.text(QString::number(removed) + QStringLiteral(" removed"),
                                       QString::number(removed) + QStringLiteral(" mục đã xóa"));
    // (3, 0) names the Trash alone, (0, 2) gives "2 removed" and (3, 2) names both. (0, 0) falls
    // through to "0 removed".
    if (removed == 0 && trashed > 0)
        return inTrash;
    return trashed == 0 ? gone : inTrash + QStringLiteral(", ") + gone;
}

std::pair<qsizetype, qsizetype> CleanupResultListModel::succeededEntries(const CleanupExecutionReport& report)
{
    qsizetype trashed = 0;
    qsizetype removed = 0;
    for (const CleanupItemOutcome& outcome : report.outcomes) {
        if (outcome.status == OutcomeStatus::succeeded)
            (outcome.movedToTrash ? trashed : removed) += qsizetype(outcome.entryCount());
    }
    return {trashed, removed};
}

int CleanupResultListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant CleanupResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Entry& entry = entries_[size_t(index.row())];
    if (role == kindRole)
        return int(entry.kind);
    // Log and group rows must return before the outcome lookup below, since their index does not
    // point into the outcomes.
    if (entry.kind == Kind::log)
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole
            ? QVariant(CoreMessageLocalizer::translateNote(report_.logs[entry.index], language_))
            : QVariant();
    if (entry.kind == Kind::group) {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        const auto [trashed, removed] = succeededEntries(report_);
        return groupLabel(trashed, removed, language_);
    }
    const auto& outcome = report_.outcomes[size_t(entry.index)];
    using Disclosure = OutcomeRowView::Disclosure;
    // A removed row gets no disclosure even when its outcome has details, matching
    // toggleDetails(), which refuses such rows.
    const Disclosure disclosure = entry.kind != Kind::problem || !outcome.details ? Disclosure::none
                                  : openDetails_.contains(entry.index)           ? Disclosure::open
                                                                                 : Disclosure::closed;
    switch (role) {
    case Qt::DisplayRole: return outcome.displayName;
    case Qt::AccessibleTextRole: {
        const QString hint = OutcomeRowView::disclosureText(disclosure, language_);
        return OutcomeRowView::accessibilityLabel(outcome, language_) + (hint.isEmpty() ? QString() : QStringLiteral(", ") + hint);
    }
    case OutcomeRowView::outcomeRole: return QVariant::fromValue(outcome);
    case OutcomeRowView::disclosureRole: return int(disclosure);
    default: return {};
    }
}
