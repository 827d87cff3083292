#pragma once

#include "NimbraApp/Views/Cleanup/OutcomeRowView.h"

// Draws the rows of a CleanupResultListModel: outcome rows as OutcomeRowView does, the disclosure
// row of the removed items with its chevron, the first removed row 4 lower, and each log line as a
// plain caption. GUI thread only.
class CleanupResultRowView : public OutcomeRowView {
    Q_OBJECT
public:
    using OutcomeRowView::OutcomeRowView;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int groupContentGap = 4;
};
