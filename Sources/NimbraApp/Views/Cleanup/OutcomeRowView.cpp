/*
 * Draws each cleanup outcome as a rounded card and tells the view how tall its row must be. Both
 * jobs go through one layout function, which places the parts from the outcome, width, language
 * and disclosure state, so measuring and painting agree only while they are given the same four.
 * The view's entry points gather these from the model's roles and the widget's design environment,
 * then call the static card functions, which need no view or index.
 */
#include "NimbraApp/Views/Cleanup/OutcomeRowView.h"

#include "NimbraCore/Models/Text/OneLineText.h"
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Cleanup/OutlinedBox.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

using AppFont::TextStyle;

namespace {

constexpr int paddingX = 10;
constexpr int paddingY = 8;
constexpr int outcomeSpacing = 8;
constexpr int outcomeSymbolSide = 16;
constexpr int outcomeLineSpacing = 2;

constexpr int detailsPadding = 6;
constexpr int disclosureChevronSide = 9;

// Measuring and painting both take their fonts from these two functions; a font changed in one
// place only would clip or misplace text.
QFont outcomeNameFont() { return AppFont::font(TextStyle::body); }
QFont messageFont() { return AppFont::font(TextStyle::caption); }

// Where the parts of a card go.
struct CardLayout {
    QRect symbol;
    QRect name;
    QRect places; // one line per place the item took
    QRect message;
    QRect bytes;
    QRect disclosure;
    QRect details; // the box; the text lies inside it by detailsPadding
    int height = 0;
};

// A tool prints long words (paths, URLs): they break anywhere rather than leave the box.
QTextOption detailsOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Breaks the text into lines as wide as the box allows and adds one line spacing for each. It uses
// the font and wrap option that paintDetails draws with, so change them together. The sum is
// rounded up, as a fraction cut off would clip the last line.
int detailsTextHeight(const QString& text, int width)
{
    QTextLayout layout(text, AppFont::monospacedCaption());
    layout.setTextOption(detailsOption());
    const QFontMetricsF metrics(AppFont::monospacedCaption());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A very narrow card can leave a width of zero or less, so it is held at 1 or more.
        line.setLineWidth(std::max(1, width));
        height += metrics.lineSpacing();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

// An outcome without a message gives an empty string, which takes no space in the layout.
QString messageOf(const CleanupItemOutcome& outcome, AppLanguage language)
{
    return outcome.message ? CoreMessageLocalizer::translateNote(*outcome.message, language) : QString();
}

// Stacks the parts from the top down, each text below the name starting at the name's left edge.
// Only the left, top and width of the rectangle count; its height is never read, so a caller may
// pass 0 and take the needed height from the result.
CardLayout layoutCard(const CleanupItemOutcome& outcome, const QRect& rect, AppLanguage language,
                      OutcomeRowView::Disclosure disclosure)
{
    const QFontMetrics nameMetrics(outcomeNameFont());
    const QFontMetrics messageMetrics(messageFont());
    // The size is measured first, in the name's font, because the name gets only the width it
    // leaves over.
    const QString bytes = byteText(outcome.reclaimedBytes, language);
    const int bytesWidth = nameMetrics.horizontalAdvance(bytes);
    const int textLeft = rect.left() + paddingX + outcomeSymbolSide + outcomeSpacing;
    // QRect::right() is left + width - 1, hence the + 1. For a card 300 wide at left 0 with a size
    // text 50 wide, the text starts at 10 + 16 + 8 = 34 and gets 300 - 10 - 50 - 8 - 34 = 198.
    const int textWidth = std::max(1, rect.right() + 1 - paddingX - bytesWidth - outcomeSpacing - textLeft);
    const int top = rect.top() + paddingY;
    const int nameHeight = nameMetrics.height();

    CardLayout layout;
    layout.symbol = QRect(rect.left() + paddingX, top + (nameHeight - outcomeSymbolSide) / 2, outcomeSymbolSide, outcomeSymbolSide);
    layout.name = QRect(textLeft, top, textWidth, nameHeight);
    layout.bytes = QRect(rect.right() + 1 - paddingX - bytesWidth, top, bytesWidth, nameHeight);
    // A running offset from the card's top to the end of the last part placed. Each optional part
    // adds its gap and its height, so an absent one leaves no hole. With a name 20 high and one
    // place 15 high: 8 + 20 + 2 + 15 = 45, and 53 with the bottom padding.
    int height = paddingY + nameHeight;
    if (const qsizetype lines = OutcomeRowView::places(outcome).size(); lines > 0) {
        layout.places = QRect(textLeft, rect.top() + height + outcomeLineSpacing, textWidth, int(lines) * messageMetrics.height());
        height += outcomeLineSpacing + layout.places.height();
    }
    if (const QString message = messageOf(outcome, language); !message.isEmpty()) {
        // The unbounded height lets the wrapped message take as many lines as it needs; the flags
        // must match the word wrap used when it is painted.
        const QRect bound = messageMetrics.boundingRect(QRect(0, 0, textWidth, INT_MAX), Qt::TextWordWrap, message);
        layout.message = QRect(textLeft, rect.top() + height + outcomeLineSpacing, textWidth, bound.height());
        height += outcomeLineSpacing + bound.height();
    }
    // The line appears only if the row has a disclosure state and the outcome has details; the box
    // below it needs the open state as well.
    if (disclosure != OutcomeRowView::Disclosure::none && outcome.details) {
        layout.disclosure = QRect(textLeft, rect.top() + height + outcomeLineSpacing, textWidth, messageMetrics.height());
        height += outcomeLineSpacing + messageMetrics.height();
        if (disclosure == OutcomeRowView::Disclosure::open) {
            // The box also runs under the size column, up to the right padding: in the 300 wide
            // card it gets 300 - 10 - 34 = 256, and its text 256 - 12 = 244.
            const int boxWidth = rect.right() + 1 - paddingX - textLeft;
            const int textHeight = detailsTextHeight(*outcome.details, boxWidth - 2 * detailsPadding);
            layout.details = QRect(textLeft, rect.top() + height + 4, boxWidth, textHeight + 2 * detailsPadding);
            height += 4 + layout.details.height();
        }
    }
    layout.height = height + paddingY;
    return layout;
}

// Draws the disclosure line, and the box below it when open. It changes the painter's font and pen
// without putting them back; paintCard restores them after the call.
void paintDetails(QPainter& painter, const CardLayout& layout, const CleanupItemOutcome& outcome,
                  OutcomeRowView::Disclosure disclosure, AppLanguage language)
{
    if (layout.disclosure.isNull())
        return;
    const bool open = disclosure == OutcomeRowView::Disclosure::open;
    const QRect& line = layout.disclosure;
    const QRect chevron(line.left(), line.top() + (line.height() - disclosureChevronSide) / 2, disclosureChevronSide, disclosureChevronSide);
    SymbolCatalog::paint(painter, chevron, open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                         ThemeSurface::accentText());
    painter.setFont(messageFont());
    painter.setPen(ThemeSurface::accentText());
    // The label starts 14 right of the line's left edge: 9 for the chevron and 5 of gap.
    const QRect label = line.adjusted(disclosureChevronSide + 5, 0, 0, 0);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(OutcomeRowView::disclosureText(disclosure, language),
                                                      Qt::ElideRight, label.width()));
    if (!open || layout.details.isNull())
        return;
    QPainterPath box;
    box.addRoundedRect(QRectF(layout.details), 6, 6);
    painter.fillPath(box, ThemeSurface::cardSubtleFill());
    painter.setPen(ThemeSurface::border());
    painter.drawPath(box);
    painter.setFont(AppFont::monospacedCaption());
    painter.setPen(ThemeSurface::primaryText());
    painter.drawText(QRectF(layout.details.adjusted(detailsPadding, detailsPadding, -detailsPadding, -detailsPadding)),
                     *outcome.details, detailsOption());
}

} // namespace

OutcomeRowView::OutcomeRowView(QObject* parent) : QStyledItemDelegate(parent) {}

QString OutcomeRowView::symbol(OutcomeStatus status)
{
    switch (status) {
    case OutcomeStatus::succeeded: return QStringLiteral("checkmark.circle.fill");
    case OutcomeStatus::skipped: return QStringLiteral("minus.circle.fill");
    case OutcomeStatus::failed: return QStringLiteral("xmark.octagon.fill");
    case OutcomeStatus::stopped: return QStringLiteral("stop.circle.fill");
    }
    // Reached only by a value outside the enumerators; the empty name keeps the function defined
    // for it.
    return {};
}

QColor OutcomeRowView::symbolColor(OutcomeStatus status)
{
    switch (status) {
    case OutcomeStatus::succeeded: return ThemeSurface::safe();
    case OutcomeStatus::skipped: return ThemeSurface::secondaryText();
    case OutcomeStatus::failed: return ThemeSurface::destructive();
    case OutcomeStatus::stopped: return ThemeSurface::caution();
    }
    return {};
}

// Joins name, status, size and places with commas, so that the status, which the card shows only
// by symbol and colour, is also put in words. The places are spoken in full, while the card may
// shorten them.
QString OutcomeRowView::accessibilityLabel(const CleanupItemOutcome& outcome, AppLanguage language)
{
    QString status;
    switch (outcome.status) {
    case OutcomeStatus::succeeded: status = language.text(QStringLiteral("succeeded"), QStringLiteral("thành công")); break;
    case OutcomeStatus::skipped: status = language.text(QStringLiteral("skipped"), QStringLiteral("bỏ qua")); break;
    case OutcomeStatus::failed: status = language.text(QStringLiteral("failed"), QStringLiteral("thất bại")); break;
    case OutcomeStatus::stopped:
        status = language.text(QStringLiteral("stopped"), QStringLiteral("dừng giữa chừng"));
        break;
    }
    // The name goes through the same localizing and one-line steps as in paintCard, so the spoken
    // and the drawn name agree.
    QString label = oneLineText(CoreMessageLocalizer::itemName(outcome.displayName, language)) + QStringLiteral(", ") + status
        + QStringLiteral(", ") + byteText(outcome.reclaimedBytes, language);
    for (const QString& place : places(outcome))
        label += QStringLiteral(", ") + place;
    return label;
}

// Lists the item's own path first, then what was removed along with it, in the stored order. The
// layout reserves one line per entry and paintCard draws one per entry, so both must use this
// list. An own path and two further ones give three lines.
QStringList OutcomeRowView::places(const CleanupItemOutcome& outcome)
{
    QStringList places;
    for (const FileURL& url : outcome.alsoRemoved)
        places.append(AppLeftoverRowView::displayPath(url));
    // An item the run removed by a tool's command has no place of its own to name.
    if (outcome.url.path().startsWith(u'/'))
        places.prepend(AppLeftoverRowView::displayPath(outcome.url));
    return places;
}

QString OutcomeRowView::disclosureText(Disclosure disclosure, AppLanguage language)
{
    switch (disclosure) {
    case Disclosure::none: return {};
    case Disclosure::closed:
        return language.text(QStringLiteral("Show the tool's output"), QStringLiteral("Xem nội dung công cụ in ra"));
    case Disclosure::open:
        return language.text(QStringLiteral("Hide the tool's output"), QStringLiteral("Ẩn nội dung công cụ in ra"));
    }
    return {};
}

// The zero height is harmless, as layoutCard works out the height itself. The width must be the
// card's, without the side insets, or texts wrap differently when painted.
int OutcomeRowView::cardHeight(const CleanupItemOutcome& outcome, int width, AppLanguage language, Disclosure disclosure)
{
    return layoutCard(outcome, QRect(0, 0, width, 0), language, disclosure).height;
}

// Lays the card out again from the given rectangle instead of keeping a layout from cardHeight, so
// nothing can go stale between the two calls. The painter's state is saved and restored because
// the view goes on using the same painter for other rows.
void OutcomeRowView::paintCard(QPainter& painter, const QRect& rect, const CleanupItemOutcome& outcome,
                               bool increaseContrast, AppLanguage language, Disclosure disclosure)
{
    const CardLayout layout = layoutCard(outcome, rect, language, disclosure);
    const SurfaceShape shape = SurfaceShape::roundedRect(8);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape.path(rect), ThemeSurface::cardFill());
    SurfacePainter::strokeInsideEdge(painter, shape, rect, OutlinedBox::borderColor(increaseContrast), 1);
    SymbolCatalog::paint(painter, layout.symbol, symbol(outcome.status), symbolColor(outcome.status));

    painter.setFont(outcomeNameFont());
    painter.setPen(ThemeSurface::primaryText());
    // Shortened in the middle, so the start and the end of a long name both stay readable.
    const QString name = painter.fontMetrics().elidedText(oneLineText(CoreMessageLocalizer::itemName(outcome.displayName, language)),
                                                          Qt::ElideMiddle, layout.name.width());
    painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter, name);
    // Still drawn with the name's font and pen, the font its width was measured in.
    painter.drawText(layout.bytes, Qt::AlignRight | Qt::AlignVCenter, byteText(outcome.reclaimedBytes, language));
    if (!layout.places.isNull()) {
        painter.setFont(messageFont());
        painter.setPen(ThemeSurface::secondaryText());
        const int lineHeight = painter.fontMetrics().height();
        // One line high, and moved down by that height after each place; the layout counted with
        // the same font height.
        QRect line(layout.places.topLeft(), QSize(layout.places.width(), lineHeight));
        for (const QString& place : places(outcome)) {
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(place, Qt::ElideMiddle, line.width()));
            line.translate(0, lineHeight);
        }
    }
    if (!layout.message.isNull()) {
        painter.setFont(messageFont());
        painter.setPen(ThemeSurface::secondaryText());
        painter.drawText(layout.message, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, messageOf(outcome, language));
    }
    paintDetails(painter, layout, outcome, disclosure, language);
    painter.restore();
}

// Cuts the side insets and the gap below off the row. sizeHint takes off the same insets and adds
// the same gap, so a change here must be made there too.
QRect OutcomeRowView::cardRect(const QRect& rowRect)
{
    return rowRect.adjusted(sideInset, 0, -sideInset, -rowGap);
}

// Inside an item view the viewport's width counts, so row heights are worked out for the width the
// list really has; for another widget, or none, the option's rectangle has to do.
int OutcomeRowView::rowWidth(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return view != nullptr ? view->viewport()->width() : option.rect.width();
}

bool OutcomeRowView::increaseContrast(const QStyleOptionViewItem& option) const
{
    return DesignEnvironment::of(option.widget).accessibility.increaseContrast;
}

AppLanguage OutcomeRowView::language(const QStyleOptionViewItem& option)
{
    return DesignEnvironment::of(option.widget).language;
}

// A model that does not answer this role gives an invalid value, as OutcomeListModel does for
// roles it does not handle; such rows get no disclosure line, even if their outcome has details.
OutcomeRowView::Disclosure OutcomeRowView::disclosure(const QModelIndex& index)
{
    const QVariant value = index.data(disclosureRole);
    return value.isValid() ? Disclosure(value.toInt()) : Disclosure::none;
}

void OutcomeRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // If the role holds no outcome, value() yields a default-constructed one, so a card is still
    // drawn.
    const auto outcome = index.data(outcomeRole).value<CleanupItemOutcome>();
    paintCard(*painter, cardRect(option.rect), outcome, increaseContrast(option), language(option), disclosure(index));
}

QSize OutcomeRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto outcome = index.data(outcomeRole).value<CleanupItemOutcome>();
    const int width = rowWidth(option);
    // With a viewport 320 wide and an inset of s, the card is measured at 320 - 2s, the width
    // cardRect leaves when painting. The gap is added last, as it belongs to the row and not to
    // the card.
    return {width, cardHeight(outcome, width - 2 * sideInset, language(option), disclosure(index)) + rowGap};
}
