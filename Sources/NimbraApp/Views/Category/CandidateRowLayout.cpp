#include "NimbraApp/Views/Category/CandidateRowLayout.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/ElidedWords.h"
#include "NimbraApp/Views/Design/StatusBadge.h"
#include "NimbraApp/Views/Design/WrappedWords.h"

#include <QFontMetricsF>

#include <array>
#include <cmath>

namespace {

constexpr qreal textLineSpacing = 3;
constexpr qreal titleTagSpacing = 6;
constexpr qreal tagHorizontalPadding = 7;
constexpr qreal tagVerticalPadding = 2;
constexpr qreal noteIconSpacing = 4;
constexpr qreal sizeColumnSpacing = 4;

struct TextColumn {
    qreal left = 0;
    qreal width = 0;
};

QSizeF tagSize(const QString& tag)
{
    const QFontMetricsF metrics(CandidateRowLayout::tagFont());
    return {metrics.horizontalAdvance(tag) + 2 * tagHorizontalPadding, metrics.height() + 2 * tagVerticalPadding};
}

qreal badgesWidth(const CandidateRowModel& model, AppLanguage language)
{
    qreal width = StatusBadge::idealSize(model.item.safety == SafetyLevel::caution ? StatusBadge::Kind::caution
                                                                                    : StatusBadge::Kind::safe,
                                         language)
                      .width();
    if (model.item.deletionMethod != DeletionMethod::trash)
        width += CandidateRowLayout::badgeSpacing + StatusBadge::idealSize(StatusBadge::Kind::irreversible, language).width();
    return std::max(width, CandidateRowLayout::badgesMinimumWidth);
}

// The horizontal room of the text column in a row of the given width.
TextColumn textColumnOf(qreal rowLeft, qreal rowWidth, const CandidateRowLayout::Inputs& in)
{
    using L = CandidateRowLayout;
    const qreal left = rowLeft + L::leadingInset + 14 + L::spacing + L::tileSide + L::spacing;
    qreal right = rowLeft + rowWidth - L::trailingInset - L::buttonSide - L::spacing - L::sizeColumnWidth - L::spacing
                  - badgesWidth(in.model, in.language);
    if (in.model.canRevealInFinder)
        right -= L::spacing + L::buttonSide;
    right -= L::spacing + 8 + L::spacing; // the flexible gap with its spacings
    return {left, std::max<qreal>(0, right - left)};
}

qreal wrappedHeight(const QFont& font, qreal width, const QString& text)
{
    return WrappedWords::size(font, width, text).height();
}

// The width of the widest line of the text wrapped to the width, rounded up so that the same text
// wraps the same way in it.
qreal wrappedWidth(const QFont& font, qreal width, const QString& text)
{
    return WrappedWords::size(font, width, text).width() + 1;
}

struct TextHeights {
    qreal title = 0;
    qreal titleLine = 0;
    qreal detail = 0;
    qreal note = 0;
    qreal total = 0;
};

TextHeights textHeights(const TextColumn& column, const CandidateRowLayout::Inputs& in)
{
    using L = CandidateRowLayout;
    TextHeights h;
    const qreal tagWidth = in.model.tag ? tagSize(*in.model.tag).width() + titleTagSpacing : 0;
    const qreal tagHeight = in.model.tag ? tagSize(*in.model.tag).height() : 0;
    const QFontMetricsF titleMetrics(L::titleFont());
    h.title = in.isExpanded ? wrappedHeight(L::titleFont(), column.width - tagWidth, in.model.primaryTitle)
                            : titleMetrics.height();
    h.title = std::max(h.title, titleMetrics.height());
    h.titleLine = std::max(h.title, tagHeight);
    h.total = h.titleLine;
    if (!in.isExpanded) {
        h.detail = QFontMetricsF(L::detailFont()).height();
        h.total += textLineSpacing + h.detail;
    }
    if (in.note) {
        const QFontMetricsF noteMetrics(L::noteFont());
        const qreal iconWidth = noteMetrics.height() + noteIconSpacing;
        h.note = in.isExpanded ? std::max(noteMetrics.height(), wrappedHeight(L::noteFont(), column.width - iconWidth, *in.note))
                               : noteMetrics.height();
        h.total += textLineSpacing + h.note;
    }
    return h;
}

qreal sizeColumnHeight()
{
    return QFontMetricsF(CandidateRowLayout::sizeFont()).height() + sizeColumnSpacing + CandidateRowLayout::sizeBarHeight;
}

} // namespace

QFont CandidateRowLayout::titleFont() { return AppFont::font(AppFont::TextStyle::body, QFont::DemiBold); }
QFont CandidateRowLayout::tagFont() { return AppFont::font(AppFont::TextStyle::caption2, QFont::Medium); }
QFont CandidateRowLayout::detailFont() { return AppFont::font(AppFont::TextStyle::caption); }
QFont CandidateRowLayout::noteFont() { return AppFont::font(AppFont::TextStyle::caption2); }
QFont CandidateRowLayout::sizeFont() { return AppFont::font(AppFont::TextStyle::body, QFont::DemiBold); }
QFont CandidateRowLayout::symbolFont() { return AppFont::font(AppFont::TextStyle::caption, QFont::DemiBold); }

qreal CandidateRowLayout::collapsedLineHeight(bool hasNote, bool hasTag)
{
    static const std::array<qreal, 4> heights = [] {
        std::array<qreal, 4> result{};
        for (int i = 0; i < 4; ++i) {
            CandidateRowModel model;
            if (i & 2)
                model.tag = QStringLiteral("tag");
            Inputs in{model, (i & 1) ? std::optional<QString>(QStringLiteral("note")) : std::nullopt, false,
                      AppLanguage::english};
            result[std::size_t(i)] = lineHeight(1000, in);
        }
        return result;
    }();
    return heights[std::size_t((hasNote ? 1 : 0) | (hasTag ? 2 : 0))];
}

qreal CandidateRowLayout::lineHeight(qreal rowWidth, const Inputs& in)
{
    const TextHeights heights = textHeights(textColumnOf(0, rowWidth, in), in);
    const qreal content = std::max({heights.total, tileSide, buttonSide, sizeColumnHeight()});
    return std::max(minimumLineHeight, std::ceil(content + 2 * verticalInset));
}

CandidateRowLayout CandidateRowLayout::compute(const QRectF& row, const Inputs& in)
{
    CandidateRowLayout layout;
    const CandidateRowModel& model = in.model;
    const qreal height = lineHeight(row.width(), in);
    layout.line = QRectF(row.left(), row.top(), row.width(), height);
    const qreal middle = layout.line.center().y();
    const auto centred = [middle](qreal x, qreal w, qreal h) { return QRectF(x, middle - h / 2, w, h); };

    qreal x = row.left() + leadingInset;
    layout.checkbox = centred(x, 14, 14);
    x += 14 + spacing;
    layout.iconTile = centred(x, tileSide, tileSide);

    qreal right = row.right() - trailingInset;
    layout.expandButton = centred(right - buttonSide, buttonSide, buttonSide);
    right -= buttonSide + spacing;
    const qreal sizeHeight = sizeColumnHeight();
    const QRectF sizeColumn = centred(right - sizeColumnWidth, sizeColumnWidth, sizeHeight);
    layout.sizeText = QRectF(sizeColumn.left(), sizeColumn.top(), sizeColumnWidth, sizeHeight - sizeColumnSpacing - sizeBarHeight);
    layout.sizeBar = QRectF(sizeColumn.left(), sizeColumn.bottom() - sizeBarHeight, sizeColumnWidth, sizeBarHeight);
    right -= sizeColumnWidth + spacing;

    const auto safetyKind = model.item.safety == SafetyLevel::caution ? StatusBadge::Kind::caution : StatusBadge::Kind::safe;
    const QSizeF safetySize = StatusBadge::idealSize(safetyKind, in.language);
    const qreal badgesRight = right;
    qreal badgeX = badgesRight;
    if (model.item.deletionMethod != DeletionMethod::trash) {
        const QSizeF irreversible = StatusBadge::idealSize(StatusBadge::Kind::irreversible, in.language);
        badgeX -= irreversible.width();
        layout.irreversibleBadge = centred(badgeX, irreversible.width(), irreversible.height());
        badgeX -= badgeSpacing;
    }
    badgeX -= safetySize.width();
    layout.safetyBadge = centred(badgeX, safetySize.width(), safetySize.height());
    right -= badgesWidth(model, in.language) + spacing;
    if (model.canRevealInFinder)
        layout.reveal = centred(right - buttonSide, buttonSide, buttonSide);

    const TextColumn column = textColumnOf(row.left(), row.width(), in);
    const TextHeights heights = textHeights(column, in);
    qreal y = middle - heights.total / 2;
    const QSizeF tag = model.tag ? tagSize(*model.tag) : QSizeF();
    const qreal tagRoom = model.tag ? tag.width() + titleTagSpacing : 0;
    const QFontMetricsF titleMetrics(titleFont());
    // The tag follows the title's text, wrapped or not, rather than the column's end.
    const qreal titleRoom = std::max<qreal>(0, column.width - tagRoom);
    const qreal titleWidth = in.isExpanded ? std::min(titleRoom, wrappedWidth(titleFont(), titleRoom, model.primaryTitle))
                                           : std::min(titleMetrics.horizontalAdvance(model.primaryTitle), titleRoom);
    layout.titleText = in.isExpanded ? model.primaryTitle : ElidedWords::middle(titleMetrics, model.primaryTitle, titleWidth);
    layout.titleLines = int(std::lround(heights.title / titleMetrics.height()));
    const qreal titleTop = y + (heights.titleLine - heights.title) / 2;
    layout.title = QRectF(column.left, titleTop, titleWidth, heights.title);
    if (model.tag) {
        const qreal tagTop = in.isExpanded ? y + (titleMetrics.height() - tag.height()) / 2 + (heights.titleLine - heights.title) / 2
                                           : y + (heights.titleLine - tag.height()) / 2;
        layout.tag = QRectF(column.left + titleWidth + titleTagSpacing, tagTop, tag.width(), tag.height());
    }
    y += heights.titleLine;
    if (!in.isExpanded) {
        y += textLineSpacing;
        layout.detail = QRectF(column.left, y, column.width, heights.detail);
        // The date after the last separator is never shortened; the place before it gives way.
        const qsizetype lastPiece = model.detailLine.lastIndexOf(QStringLiteral(" \u00B7 "));
        layout.detailText = ElidedWords::middle(QFontMetricsF(detailFont()), model.detailLine, column.width,
                                                lastPiece > 0 ? model.detailLine.mid(lastPiece) : QString());
        y += heights.detail;
    }
    if (in.note) {
        y += textLineSpacing;
        const QFontMetricsF noteMetrics(noteFont());
        const qreal iconSide = noteMetrics.height();
        layout.noteIcon = QRectF(column.left, y, iconSide, iconSide);
        const qreal textLeft = column.left + iconSide + noteIconSpacing;
        const qreal textWidth = std::max<qreal>(0, column.width - iconSide - noteIconSpacing);
        layout.noteText = QRectF(textLeft, y, textWidth, heights.note);
        const QString oneLine = QString(*in.note).replace(QLatin1Char('\n'), QLatin1Char(' '));
        layout.noteShown = in.isExpanded ? *in.note : ElidedWords::end(noteMetrics, oneLine, textWidth);
    }
    return layout;
}
