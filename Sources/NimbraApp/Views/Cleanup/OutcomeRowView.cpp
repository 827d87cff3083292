#include "NimbraApp/Views/Cleanup/OutcomeRowView.h"

#include "NimbraApp/Views/Cleanup/OutlinedBox.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/ByteCountFormatter.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>

using AppFont::TextStyle;

namespace {

constexpr int paddingX = 10;
constexpr int paddingY = 8;
constexpr int spacing = 8;
constexpr int symbolSide = 16;
constexpr int lineSpacing = 2;

QFont nameFont() { return AppFont::font(TextStyle::body); }
QFont messageFont() { return AppFont::font(TextStyle::caption); }

// Where the parts of a card go.
struct CardLayout {
    QRect symbol;
    QRect name;
    QRect message;
    QRect bytes;
    int height = 0;
};

CardLayout layoutCard(const CleanupItemOutcome& outcome, const QRect& rect)
{
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics messageMetrics(messageFont());
    const QString bytes = byteText(outcome.reclaimedBytes);
    const int bytesWidth = nameMetrics.horizontalAdvance(bytes);
    const int textLeft = rect.left() + paddingX + symbolSide + spacing;
    const int textWidth = std::max(1, rect.right() + 1 - paddingX - bytesWidth - spacing - textLeft);
    const int top = rect.top() + paddingY;
    const int nameHeight = nameMetrics.height();

    CardLayout layout;
    layout.symbol = QRect(rect.left() + paddingX, top + (nameHeight - symbolSide) / 2, symbolSide, symbolSide);
    layout.name = QRect(textLeft, top, textWidth, nameHeight);
    layout.bytes = QRect(rect.right() + 1 - paddingX - bytesWidth, top, bytesWidth, nameHeight);
    int height = paddingY + nameHeight;
    if (outcome.message && !outcome.message->isEmpty()) {
        const QRect bound = messageMetrics.boundingRect(QRect(0, 0, textWidth, INT_MAX), Qt::TextWordWrap, *outcome.message);
        layout.message = QRect(textLeft, top + nameHeight + lineSpacing, textWidth, bound.height());
        height += lineSpacing + bound.height();
    }
    layout.height = height + paddingY;
    return layout;
}

} // namespace

OutcomeRowView::OutcomeRowView(QObject* parent) : QStyledItemDelegate(parent) {}

QString OutcomeRowView::symbol(OutcomeStatus status)
{
    switch (status) {
    case OutcomeStatus::succeeded: return QStringLiteral("checkmark.circle.fill");
    case OutcomeStatus::skipped: return QStringLiteral("minus.circle.fill");
    case OutcomeStatus::failed: return QStringLiteral("xmark.octagon.fill");
    }
    return {};
}

QColor OutcomeRowView::symbolColor(OutcomeStatus status)
{
    switch (status) {
    case OutcomeStatus::succeeded: return ThemeSurface::safe();
    case OutcomeStatus::skipped: return ThemeSurface::secondaryText();
    case OutcomeStatus::failed: return ThemeSurface::destructive();
    }
    return {};
}

QString OutcomeRowView::accessibilityLabel(const CleanupItemOutcome& outcome, const QLocale& locale)
{
    return outcome.displayName + QStringLiteral(", ") + rawValue(outcome.status) + QStringLiteral(", ") +
           byteText(outcome.reclaimedBytes, locale);
}

int OutcomeRowView::cardHeight(const CleanupItemOutcome& outcome, int width)
{
    return layoutCard(outcome, QRect(0, 0, width, 0)).height;
}

void OutcomeRowView::paintCard(QPainter& painter, const QRect& rect, const CleanupItemOutcome& outcome,
                               bool increaseContrast)
{
    const CardLayout layout = layoutCard(outcome, rect);
    const SurfaceShape shape = SurfaceShape::roundedRect(8);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape.path(rect), ThemeSurface::cardFill());
    SurfacePainter::strokeInsideEdge(painter, shape, rect, OutlinedBox::borderColor(increaseContrast), 1);
    SymbolCatalog::paint(painter, layout.symbol, symbol(outcome.status), symbolColor(outcome.status));

    painter.setFont(nameFont());
    painter.setPen(ThemeSurface::primaryText());
    const QString name = painter.fontMetrics().elidedText(outcome.displayName, Qt::ElideMiddle, layout.name.width());
    painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.drawText(layout.bytes, Qt::AlignRight | Qt::AlignVCenter, byteText(outcome.reclaimedBytes));
    if (!layout.message.isNull()) {
        painter.setFont(messageFont());
        painter.setPen(ThemeSurface::secondaryText());
        painter.drawText(layout.message, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *outcome.message);
    }
    painter.restore();
}

QRect OutcomeRowView::cardRect(const QRect& rowRect)
{
    return rowRect.adjusted(sideInset, 0, -sideInset, -rowGap);
}

int OutcomeRowView::rowWidth(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return view != nullptr ? view->viewport()->width() : option.rect.width();
}

bool OutcomeRowView::increaseContrast(const QStyleOptionViewItem& option) const
{
    return DesignEnvironment::of(option.widget).accessibility.increaseContrast;
}

void OutcomeRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintCard(*painter, cardRect(option.rect), displayedOutcome(option, index), increaseContrast(option));
}

QSize OutcomeRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto outcome = displayedOutcome(option, index);
    const int width = rowWidth(option);
    return {width, cardHeight(outcome, width - 2 * sideInset) + rowGap};
}

CleanupItemOutcome OutcomeRowView::displayedOutcome(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    auto outcome = index.data(outcomeRole).value<CleanupItemOutcome>();
    const DesignContext& context = DesignEnvironment::of(option.widget);
    if (outcome.message && context.translateNote)
        outcome.message = context.translateNote(*outcome.message, context.language);
    return outcome;
}
