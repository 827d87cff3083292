/*
 * Decides what the treemap shows and how it answers the pointer and the keyboard, without touching
 * a widget. relayout() turns the tree into cells and caution ids, which the caller hands back for
 * hit testing, movement, painting and the tooltip. activeID() settles which cell is highlighted:
 * tooltip() calls it itself, while cellPaint() is given an id. Hit testing uses the full cell but
 * painting uses the inset one, so the gaps between painted cells still respond to the pointer.
 */
#include "NimbraApp/Views/Overview/ProportionalTreemapModel.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraCore/Models/Text/OneLineText.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraApp/Views/Overview/TreemapLayoutEngine.h"

#include <algorithm>

namespace {

// Half-open on both axes: with cells spanning 0 to 100 and 100 to 200, x = 100 lies only in the
// second. QRectF::contains also counts the right and bottom edges, so it would match both.
bool holds(const QRectF& r, const QPointF& p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// An index kept from a layout with more cells fails here, as does a missing or negative one.
// Callers test this before they index into the cells.
bool inRange(std::optional<int> index, std::size_t count)
{
    return index && *index >= 0 && static_cast<std::size_t>(*index) < count;
}

std::optional<std::size_t> rectIndexOf(const std::vector<LaidOutTreemapRect>& rects, const QString& id)
{
    const auto it = std::find_if(rects.begin(), rects.end(), [&](const auto& c) { return c.id == id; });
    if (it == rects.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - rects.begin());
}

bool atLeast(const QRectF& r, double width, double height)
{
    return r.width() >= width && r.height() >= height;
}

// Texts whose box is 4 points or less in either direction are not drawn at all.
void addText(std::vector<ProportionalTreemapModel::CellText>& texts, ProportionalTreemapModel::CellText text)
{
    if (text.box.width() > 4 && text.box.height() > 4)
        texts.push_back(std::move(text));
}

} // namespace

// The caution ids come from the whole candidate list, not just from candidates that got a cell of
// their own, so the set does not depend on the size or on the leaf limit.
TreemapMapState ProportionalTreemapModel::relayout(const TreemapRectNode* root, const QSizeF& size,
                                                   const std::vector<CleanupCandidate>& allCandidates)
{
    TreemapMapState state;
    state.rects = TreemapLayoutEngine::layout(root, QRectF(QPointF(0, 0), size), maxLeaves);
    for (const CleanupCandidate& candidate : allCandidates) {
        if (candidate.safety == SafetyLevel::caution)
            state.cautionIDs.insert(candidate.id);
    }
    return state;
}

std::optional<ProportionalTreemapModel::OpenRequest> ProportionalTreemapModel::openRequest(const LaidOutTreemapRect& cell)
{
    // The aggregate is ruled out first, so it opens nothing even if it carries a category.
    if (cell.isOther || !cell.category)
        return std::nullopt;
    return OpenRequest{*cell.category, cell.candidateID};
}

std::optional<std::size_t> ProportionalTreemapModel::cellAt(const std::vector<LaidOutTreemapRect>& rects, const QPointF& point)
{
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (holds(rects[i].rect, point))
            return i;
    }
    return std::nullopt;
}

// A hovered id is returned without looking it up in the cells; tooltip() does that lookup itself
// and shows nothing when no cell has the id.
std::optional<QString> ProportionalTreemapModel::activeID(const std::optional<QString>& hoveredID,
                                                          std::optional<int> keyboardIndex,
                                                          const std::vector<LaidOutTreemapRect>& rects)
{
    if (hoveredID)
        return hoveredID;
    if (inRange(keyboardIndex, rects.size()))
        return rects[static_cast<std::size_t>(*keyboardIndex)].id;
    return std::nullopt;
}

std::optional<int> ProportionalTreemapModel::move(std::optional<int> keyboardIndex, Move direction, std::size_t cellCount)
{
    if (cellCount == 0)
        return std::nullopt;
    // The keys walk the cells in list order, whatever their position on the map: right and down go
    // forward, left and up go back. Without an index the start is one step before cell 0, so right
    // gives -1 + 1 = 0 and left gives 1 - 1 = 0.
    const int step = (direction == Move::right || direction == Move::down) ? 1 : -1;
    // Without an index the first press in any direction lands on the largest cell.
    const long long current = keyboardIndex.value_or(-step);
    // Signed arithmetic lets the sum fall below zero before it is clamped. Movement stops at the
    // ends instead of wrapping: with 5 cells, right from 4 stays at 4 and left from 0 stays at 0.
    // An old index of 9 comes back to 4.
    const long long last = static_cast<long long>(cellCount) - 1;
    return static_cast<int>(std::min(last, std::max(0LL, current + step)));
}

ProportionalTreemapModel::KeyActivation
ProportionalTreemapModel::activateKeyboardCell(std::optional<int> keyboardIndex, const std::vector<LaidOutTreemapRect>& rects)
{
    if (!inRange(keyboardIndex, rects.size()))
        return {};
    // The key counts as handled even when the cell has nowhere to open, such as the aggregate, so
    // it does not pass on to another handler.
    return {true, openRequest(rects[static_cast<std::size_t>(*keyboardIndex)])};
}

std::optional<ProportionalTreemapModel::TooltipPlacement>
ProportionalTreemapModel::tooltip(const QSizeF& mapSize, const std::optional<QString>& hoveredID,
                                  std::optional<int> keyboardIndex, const QPointF& hoverPoint,
                                  const std::vector<LaidOutTreemapRect>& rects, const QSet<QUuid>& cautionIDs)
{
    const std::optional<QString> active = activeID(hoveredID, keyboardIndex, rects);
    if (!active)
        return std::nullopt;
    const std::optional<std::size_t> index = rectIndexOf(rects, *active);
    if (!index)
        return std::nullopt;
    const LaidOutTreemapRect& cell = rects[*index];
    // This follows the same preference as activeID(), so the tooltip's position and its contents
    // belong to the same cell.
    const QPointF anchor = hoveredID ? hoverPoint : cell.rect.center();
    return TooltipPlacement{*index, tooltipOffset(mapSize, anchor), isCaution(cell, cautionIDs)};
}

// On a map 600 wide and 280 high, an anchor at (500, 200) gives x = min(600 - 236, 512) = 364.
// Below the anchor the tooltip would end at 200 + 16 + 96 = 312, past 280, so it flips to y = 200
// - 96 - 8 = 96.
QPointF ProportionalTreemapModel::tooltipOffset(const QSizeF& mapSize, const QPointF& anchor)
{
    // On a map narrower than the tooltip the upper limit becomes 0, so the tooltip starts at the
    // left edge and not at a negative x.
    const double x = std::min(std::max(mapSize.width() - tooltipWidth, 0.0), std::max(anchor.x() + 12, 0.0));
    double y = anchor.y() + 16;
    if (mapSize.height() < anchor.y() + 16 + tooltipAssumedHeight)
        y = std::max(anchor.y() - tooltipAssumedHeight - 8, 0.0);
    return {x, y};
}

bool ProportionalTreemapModel::isCaution(const LaidOutTreemapRect& cell, const QSet<QUuid>& cautionIDs)
{
    return cell.candidateID && cautionIDs.contains(*cell.candidateID);
}

std::optional<ProportionalTreemapModel::CellPaint>
ProportionalTreemapModel::cellPaint(const LaidOutTreemapRect& cell, const std::optional<QString>& activeID, bool increasedContrast)
{
    // The inset takes 3 points off each dimension, so a cell 3 points wide or high, or less, has
    // nothing to paint.
    const QRectF shape = cell.rect.adjusted(cellInset, cellInset, -cellInset, -cellInset);
    if (!(shape.width() > 0 && shape.height() > 0))
        return std::nullopt;
    CellPaint paint;
    paint.shape = shape;
    paint.strokeWidth = increasedContrast ? 2 : 1;
    paint.isActive = activeID && *activeID == cell.id;
    // While any cell is active every other cell is dimmed.
    paint.opacity = (activeID && !paint.isActive) ? 0.65 : 1.0;
    // The aggregate takes neutral surface colours before any category is considered. A cell that
    // is neither the aggregate nor in a category keeps the default colours of CellPaint.
    if (cell.isOther) {
        paint.fill = ColorChoice::of(SurfaceToken::cardSubtleFill);
        paint.stroke = ColorChoice::of(increasedContrast ? SurfaceToken::borderStrong : SurfaceToken::border);
    } else if (cell.category) {
        paint.fill = ColorChoice::ofCategory(*cell.category, 0.11);
        paint.stroke = ColorChoice::ofCategory(*cell.category, increasedContrast ? 0.75 : 0.3);
    }
    return paint;
}

// Picks the texts by the size of the inset cell: title and size from 96 by 44, the size alone from
// 56 by 24, nothing below that. With the inset added back, the full cell must measure 99 by 47 or
// 59 by 27.
ProportionalTreemapModel::CellLabel ProportionalTreemapModel::cellLabel(const LaidOutTreemapRect& cell,
                                                                        const QSet<QUuid>& cautionIDs, AppLanguage language)
{
    CellLabel label;
    const QRectF r = cell.rect.adjusted(cellInset, cellInset, -cellInset, -cellInset);
    // The text widths below are cut further to leave the top-right corner to the marker. In an
    // inset cell 96 wide, t is 82 wide and the title gets 66, ending 23 points from the right
    // edge, while the dot starts 11 points from it.
    const QRectF t = r.adjusted(7, 6, -7, -6);
    const QString size = byteText(cell.bytes, language);
    if (atLeast(r, 96, 44)) {
        const QString title = cell.isOther ? otherTitle(language) : oneLineText(CoreMessageLocalizer::itemName(cell.title, language));
        addText(label.texts, {CellText::Style::title, title, QRectF(t.left(), t.top(), std::max(t.width() - 16, 0.0), 18),
                              ColorChoice::of(SurfaceToken::primaryText)});
        addText(label.texts, {CellText::Style::size, size, QRectF(t.left(), t.top() + 18, std::max(t.width() - 6, 0.0), 15),
                              ColorChoice::of(SurfaceToken::secondaryText)});
    } else if (atLeast(r, 56, 24)) {
        addText(label.texts, {CellText::Style::size, size, QRectF(t.left(), t.top(), std::max(t.width() - 14, 0.0), 15),
                              ColorChoice::of(SurfaceToken::primaryText)});
    }
    if (!atLeast(r, 56, 24))
        return label;
    // Caution replaces the category dot, so a cell has at most one marker.
    if (isCaution(cell, cautionIDs)) {
        label.marker.kind = CellMarker::Kind::caution;
        label.marker.cautionTopRight = QPointF(r.right() - 6, r.top() + 6);
        label.marker.color = ColorChoice::of(SurfaceToken::cautionText);
    } else if (cell.category) {
        label.marker.kind = CellMarker::Kind::categoryDot;
        label.marker.dot = QRectF(r.right() - 11, r.top() + 6, 5, 5);
        label.marker.color = ColorChoice::ofCategory(*cell.category);
    }
    return label;
}

// Keeps the order of the texts and measures through the callback, so the result depends on the
// fonts the caller measures with.
std::vector<ProportionalTreemapModel::CellText> ProportionalTreemapModel::fittedTexts(std::vector<CellText> texts,
                                                                                     const TextWidth& width)
{
    const QString ellipsis(QChar(0x2026));
    std::vector<CellText> fitted;
    for (CellText& text : texts) {
        const double room = text.box.width();
        if (width(text.style, text.text) > room) {
            if (text.style == CellText::Style::size)
                continue;
            QString start = text.text;
            // One character goes before the first measurement, because the full text is already
            // known to be too wide. Trimming avoids a space before the ellipsis, and the empty
            // test ends the loop when even one character does not fit.
            do
                start.chop(1);
            while (!start.isEmpty() && width(text.style, start.trimmed() + ellipsis) > room);
            if (start.trimmed().isEmpty())
                continue;
            text.text = start.trimmed() + ellipsis;
        }
        fitted.push_back(std::move(text));
    }
    return fitted;
}

// Filling sets a minimum of 260 and no maximum; otherwise minimum and maximum are both 280, which
// fixes the height.
ProportionalTreemapModel::Frame ProportionalTreemapModel::mapFrame(bool fillsAvailableHeight)
{
    if (fillsAvailableHeight)
        return {260, 280, std::nullopt};
    return {280, 280, 280.0};
}

ProportionalTreemapModel::Frame ProportionalTreemapModel::emptyFrame(bool fillsAvailableHeight)
{
    return {240, 240, fillsAvailableHeight ? std::nullopt : std::optional<double>(240)};
}

QString ProportionalTreemapModel::title(AppLanguage language)
{
    return language.text(QStringLiteral("Space Map"), QStringLiteral("Bản đồ dung lượng"));
}

QString ProportionalTreemapModel::note(AppLanguage language)
{
    return language.text(QStringLiteral("By Size"), QStringLiteral("Theo dung lượng"));
}

QString ProportionalTreemapModel::emptyTitle(AppLanguage language)
{
    return language.text(QStringLiteral("No data yet"), QStringLiteral("Chưa có dữ liệu"));
}

QString ProportionalTreemapModel::emptyDescription(AppLanguage language)
{
    return language.text(QStringLiteral("Run a scan to see what's using space."),
                         QStringLiteral("Hãy quét máy để xem các mục chiếm dung lượng."));
}

QString ProportionalTreemapModel::otherTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Other"), QStringLiteral("Khác"));
}
