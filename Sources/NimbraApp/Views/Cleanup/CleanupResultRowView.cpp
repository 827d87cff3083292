/*
 * Paints and measures the rows of the result list by their kind. Problem and removed rows go to
 * the base class's card drawing, while the group row and the log lines are drawn here as text.
 * paint() and sizeHint() work out the same insets, gaps and fonts separately, so a change to one
 * needs the same change in the other, or text is cut off or spaced wrongly.
 */
#include "NimbraApp/Views/Cleanup/CleanupResultRowView.h"

#include "NimbraApp/Views/Cleanup/CleanupResultListModel.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QFontMetrics>
#include <QPainter>

#include <climits>

using AppFont::TextStyle;
using Kind = CleanupResultListModel::Kind;

namespace {

constexpr int chevronSide = 10;
constexpr int groupPadding = 4;

Kind kindOf(const QModelIndex& index)
{
    // A model without this role yields 0, which is Kind::problem.
    return Kind(index.data(CleanupResultListModel::kindRole).toInt());
}

bool isFirstRemoved(const QModelIndex& index)
{
    // The row above is the group row just for the first removed item, so it alone gets the extra
    // gap.
    return kindOf(index) == Kind::removed && index.row() > 0 && kindOf(index.siblingAtRow(index.row() - 1)) == Kind::group;
}

bool expanded(const QModelIndex& index)
{
    // The cast gives null for another model class, a proxy included, and the chevron then shows
    // collapsed.
    const auto* model = qobject_cast<const CleanupResultListModel*>(index.model());
    return model != nullptr && model->showSucceeded();
}

QRect logTextRect(const QRect& rowRect)
{
    // The gap between rows is part of each row's height, so it is taken off the bottom here.
    return rowRect.adjusted(OutcomeRowView::sideInset, 0, -OutcomeRowView::sideInset, -OutcomeRowView::rowGap);
}

} // namespace

void CleanupResultRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Kind kind = kindOf(index);
    if (kind == Kind::problem || kind == Kind::removed) {
        QRect card = cardRect(option.rect);
        // sizeHint() adds the same gap to this row, so the card keeps its full height.
        if (isFirstRemoved(index))
            card.setTop(card.top() + groupContentGap);
        paintCard(*painter, card, index.data(outcomeRole).value<CleanupItemOutcome>(), increaseContrast(option), language(option),
                  disclosure(index));
        return;
    }
    // The view uses one painter for its rows, so the font and pen set below must not leak into the
    // next.
    painter->save();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (kind == Kind::group) {
        const QRect row = logTextRect(option.rect);
        const QFont font = AppFont::font(TextStyle::body);
        const int lineHeight = QFontMetrics(font).height();
        const QRect chevron(row.left() + 2, row.top() + groupPadding + (lineHeight - chevronSide) / 2, chevronSide, chevronSide);
        SymbolCatalog::paint(*painter, chevron, expanded(index) ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                             ThemeSurface::primaryText());
        painter->setFont(font);
        painter->setPen(ThemeSurface::primaryText());
        painter->drawText(QRect(chevron.right() + 7, row.top() + groupPadding, row.width(), lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
        painter->setFont(AppFont::font(TextStyle::caption));
        painter->setPen(ThemeSurface::secondaryText());
        painter->drawText(logTextRect(option.rect), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    painter->restore();
}

QSize CleanupResultRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = rowWidth(option);
    switch (kindOf(index)) {
    case Kind::problem: return OutcomeRowView::sizeHint(option, index);
    case Kind::removed:
        return OutcomeRowView::sizeHint(option, index) + QSize(0, isFirstRemoved(index) ? groupContentGap : 0);
    case Kind::group:
        return {width, QFontMetrics(AppFont::font(TextStyle::body)).height() + 2 * groupPadding + rowGap};
    case Kind::log: {
        const QFontMetrics metrics(AppFont::font(TextStyle::caption));
        // Wraps at the width logTextRect() leaves for painting, with a practically unlimited
        // height so that long lines are measured whole. The floor of 1 keeps the rectangle valid
        // before the view has a usable width.
        const QRect bound = metrics.boundingRect(QRect(0, 0, std::max(1, width - 2 * sideInset), INT_MAX), Qt::TextWordWrap,
                                                 index.data(Qt::DisplayRole).toString());
        return {width, bound.height() + rowGap};
    }
    }
    return {};
}
