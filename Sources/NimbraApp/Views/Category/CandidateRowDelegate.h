#pragma once

#include "NimbraApp/Views/Category/CandidateRowLayout.h"
#include "NimbraApp/Views/Category/CandidateRowLook.h"

#include <QStyledItemDelegate>

class CandidateListView;

// Paints one candidate row of the table (its separator, fill, accent bar, checkbox, icon, titles,
// note, reveal and expand buttons, badges and size bar), sizes it, and turns clicks on its
// controls into requests to the view: the checkbox and a click elsewhere on the summary line
// toggle the selection (unless the row is disabled), the reveal button (only while it shows) and
// the expand button act as such, and a caution badge opens its explanation. The footer row is
// left to its widget. GUI thread only.
class CandidateRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CandidateRowDelegate(CandidateListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The row's rectangle without its separator line (rows after the first have one above).
    [[nodiscard]] static QRectF contentRect(const QRect& itemRect, int row);
    [[nodiscard]] CandidateRowLayout layoutFor(const QRect& itemRect, int row) const;
    [[nodiscard]] CandidateRowLayout::Inputs layoutInputs(int row) const;

    // What lies under a point of a row.
    enum class Part { none, checkbox, reveal, safetyBadge, irreversibleBadge, expand, note, line, details };
    [[nodiscard]] Part partAt(const QRect& itemRect, int row, const QPoint& point) const;

Q_SIGNALS:
    void toggleRequested(int row, bool selected);
    void revealRequested(int row);
    void expandRequested(int row);
    void cautionBadgeRequested(int row, const QRect& badgeInViewport);

private:
    void paintRow(QPainter& painter, const QRectF& row, int index, const CandidateRowLook& look,
                  const CandidateRowLayout& layout) const;
    void paintTexts(QPainter& painter, const CandidateRowModel& model, const CandidateRowLook& look,
                    const CandidateRowLayout& layout, bool expanded) const;
    void paintTrailing(QPainter& painter, const CandidateRowModel& model, const CandidateRowLook& look,
                       const CandidateRowLayout& layout, qreal chevronTurn) const;

    CandidateListView* view_;
    int pressedRow_ = -1;
    Part pressedPart_ = Part::none;
};
