#pragma once

#include "NimbraApp/Views/Category/CandidateRowLook.h"
#include "NimbraApp/Views/Category/CategoryRowList.h"

#include <QAbstractListModel>
#include <QSet>
#include <QUuid>

#include <optional>
#include <vector>

// The rows of a category's candidate table for the list view: one row per candidate the row list
// shows, plus, when the category has scan warnings, a last footer row that holds their
// disclosure. Besides the row models it keeps each row's table inputs (selection, highlight,
// expansion, the disabled state) and, when one of them changes, signals dataChanged for exactly
// the rows whose inputs differ, so the view repaints only those. GUI thread only.
class CandidateListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RowStateRole = Qt::UserRole + 1, // CandidateRowLook::State
        FooterRole,                       // bool: the warnings row
        CandidateIDRole,                  // QUuid
    };

    explicit CandidateListModel(QObject* parent = nullptr);

    // Shows the rows of `list` (which must outlive the model or be replaced first) and resets the
    // view. The list's rows must not change without a new call. `selected` holds, for each of the
    // list's candidates by position, whether it is selected (CategoryRowList::selection).
    void setRows(const CategoryRowList* list, bool hasFooter, const std::vector<bool>& selected);
    void setLanguage(AppLanguage language);
    [[nodiscard]] AppLanguage language() const { return language_; }
    void setCategoryAccent(const QColor& accent);
    // Every row disabled while a cleanup runs or the category is locked; the reason only for the lock.
    void setDisabled(bool disabled, const std::optional<QString>& reason);
    // The rows whose selection differs are signalled; returns how many. `selected` as for setRows.
    int setSelection(const std::vector<bool>& selected);
    void setHighlighted(const std::optional<QUuid>& id);
    void setExpanded(const QSet<QUuid>& expanded);

    [[nodiscard]] int candidateRowCount() const { return count_; }
    [[nodiscard]] bool isFooter(int row) const { return hasFooter_ && row == candidateRowCount(); }
    [[nodiscard]] const CandidateRowModel& rowModel(int row) const { return list_->modelAt(row); }
    [[nodiscard]] const CleanupCandidate& candidateAt(int row) const { return list_->candidateAt(row); }
    [[nodiscard]] CandidateRowLook::State rowState(int row) const;
    // The note a row's summary line shows: the disabled reason, else the translated warning (which
    // an open caution row shows in its caution box instead); none without either.
    [[nodiscard]] std::optional<QString> noteOf(int row) const;
    // Whether the row shows a note while closed; and whether its title carries a tag. The view lays
    // out every closed row by these two, so they answer without making texts.
    [[nodiscard]] bool hasNote(int row) const;
    [[nodiscard]] bool hasTag(int row) const { return list_->hasTag(row); }
    [[nodiscard]] int rowOf(const QUuid& id) const;
    [[nodiscard]] const std::optional<QString>& disabledReason() const { return disabledReason_; }
    [[nodiscard]] const std::optional<QUuid>& highlighted() const { return highlighted_; }
    [[nodiscard]] const QSet<QUuid>& expanded() const { return expanded_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void signalRows(std::vector<int> rows);
    void signalAllCandidateRows();

    const CategoryRowList* list_ = nullptr;
    int count_ = 0; // the list's rows as of the last reset
    bool hasFooter_ = false;
    AppLanguage language_ = AppLanguage::english;
    QColor accent_;
    bool disabled_ = false;
    std::optional<QString> disabledReason_;
    std::vector<bool> selected_;
    std::optional<QUuid> highlighted_;
    QSet<QUuid> expanded_;
};
