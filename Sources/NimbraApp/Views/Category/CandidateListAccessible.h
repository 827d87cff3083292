#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QUuid>

class CandidateListView;

// What assistive technology sees of the candidate table: a list whose children are the candidate
// rows, each one element with the row's label, its selection as value, its note as hint, the
// toggle as default action while it is not disabled, and "Show in File Manager" and the details toggle
// as named actions. Row interfaces are made on first request and kept per candidate until the
// rows are rebuilt. GUI thread only.
class CandidateListAccessible : public QAccessibleWidget {
public:
    explicit CandidateListAccessible(CandidateListView* view);
    ~CandidateListAccessible() override;

    // Makes Qt build this interface for every CandidateListView.
    static void installFactory();

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;

    [[nodiscard]] CandidateListView* view() const;

private:
    void forgetRows();

    mutable QHash<QUuid, QAccessible::Id> rows_;
};
