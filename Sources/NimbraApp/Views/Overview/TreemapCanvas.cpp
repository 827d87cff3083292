/*
 * Draws the store's treemap as cells that can be opened by pointer, keyboard or assistive
 * technology. relayoutIfNeeded() turns the store's root and the widget's size into state_, which
 * painting, hit tests, the tooltip and the accessible items all read. A hidden canvas skips store
 * changes and resizes, and showEvent() catches up. During a glide morph_ drives shownRect(), which
 * only painting uses; hit tests go by the final rectangles. Hover is kept as a cell id and the
 * keyboard position as an index into state_.rects, and the model combines the two into the active
 * cell.
 */
#include "NimbraApp/Views/Overview/TreemapCanvas.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"
#include "NimbraApp/Views/Overview/TreemapDescriptions.h"
#include "NimbraApp/Views/Overview/TreemapTooltip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// The spring that moves cells from one layout to the next.
constexpr SpringCurve relayoutSpring{0.25, 0.85, 0};

// Blends position and size linearly: x going from 10 to 30 is 15 at t = 0.25. t is not clamped, so
// a value above 1 would carry the rectangle past its target.
QRectF interpolate(const QRectF& from, const QRectF& to, double t)
{
    return {from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
            from.width() + (to.width() - from.width()) * t, from.height() + (to.height() - from.height()) * t};
}

// Used both to measure and to draw a text, so that what fittedTexts() finds to fit has the same
// width on screen.
QFont cellFont(ProportionalTreemapModel::CellText::Style style)
{
    if (style == ProportionalTreemapModel::CellText::Style::title)
        return OverviewStyle::font(AppFont::TextStyle::caption, QFont::DemiBold);
    return OverviewStyle::font(AppFont::TextStyle::caption2);
}

} // namespace

TreemapCanvas::TreemapCanvas(CleanerStore* store, Open onOpen, QWidget* parent)
    : QWidget(parent), store_(store), onOpen_(std::move(onOpen)), tooltip_(new TreemapTooltip(this)),
      morphAnimation_(new QVariantAnimation(this))
{
    installAccessibleFactory();
    setMouseTracking(true);
    // Tab reaches the canvas but a click does not focus it, so using the mouse does not start
    // keyboard navigation.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(TreemapDescriptions::accessibilityContainerLabel(OverviewStyle::language(this)));
    morphAnimation_->setStartValue(0.0);
    morphAnimation_->setEndValue(1.0);
    morphAnimation_->setDuration(relayoutSpring.durationMilliseconds());
    // The animation itself runs evenly from 0 to 1 over the spring's duration; the spring's shape
    // comes in here, when that time is turned into progress.
    connect(morphAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        morph_ = AppMotion::progress(relayoutSpring, value.toDouble());
        update();
    });
    // A hidden canvas does no layout work for store changes. Nothing is lost, as showEvent()
    // compares the key again.
    connect(store_, &CleanerStore::treemapRootChanged, this, [this] {
        if (isVisible())
            relayoutIfNeeded();
    });
}

// Gives 0 without a store or a root, so callers need no check of their own.
std::int64_t TreemapCanvas::total() const
{
    return store_ && store_->treemapRoot() ? store_->treemapRoot()->bytes : 0;
}

// May be called as often as wanted: it returns at once while the size and the root match the last
// layout. Otherwise it replaces state_, so indexes into the old state_.rects must not be kept
// across a call.
void TreemapCanvas::relayoutIfNeeded()
{
    const TreemapRectNode* root = store_ && store_->treemapRoot() ? &*store_->treemapRoot() : nullptr;
    const QSizeF current(size());
    const TreemapLayoutKey key(current, root);
    // The flag is needed besides the key, because before the first layout key_ does not describe
    // anything that was laid out.
    if (laidOut_ && key == key_)
        return;
    // Cells glide to a new layout of the tree; a new size simply redraws them where they now are.
    const bool glide = laidOut_ && current == laidOutSize_ && !state_.rects.empty() && !OverviewStyle::reduceMotion(this);
    previousRects_.clear();
    if (glide)
        for (const LaidOutTreemapRect& cell : state_.rects)
            previousRects_[cell.id] = shownRect(cell);
    state_ = ProportionalTreemapModel::relayout(root, current, store_ ? store_->allCandidates() : std::vector<CleanupCandidate>{});
    key_ = key;
    laidOutSize_ = current;
    laidOut_ = true;
    ++layoutCount_;
    // Stops a running glide first, so that it cannot go on changing morph_ for the new layout.
    // With morph_ at 1 the cells show at their final places at once; a glide sets it back to 0 and
    // starts over.
    morphAnimation_->stop();
    morph_ = 1.0;
    if (glide) {
        morph_ = 0.0;
        morphAnimation_->start();
    }
    // The cell under the pointer or at the keyboard index may be another one now, or gone, so the
    // tooltip is worked out again from the new cells.
    refreshTooltip();
    update();
}

// Where to paint a cell at this moment. A cell whose id has no earlier rectangle does not glide
// but stands at its final place from the start.
QRectF TreemapCanvas::shownRect(const LaidOutTreemapRect& cell) const
{
    if (morph_ >= 1.0)
        return cell.rect;
    const auto previous = previousRects_.find(cell.id);
    return previous == previousRects_.end() ? cell.rect : interpolate(previous->second, cell.rect, morph_);
}

std::optional<QString> TreemapCanvas::activeID() const
{
    return ProportionalTreemapModel::activeID(hoveredID_, keyboardIndex_, state_.rects);
}

// The model decides whether a cell can be opened; without a request, or without a callback, the
// press has no effect.
void TreemapCanvas::openCell(const LaidOutTreemapRect& cell) const
{
    if (const auto request = ProportionalTreemapModel::openRequest(cell); request && onOpen_)
        onOpen_(request->category, request->candidateID);
}

// Repaints only when another cell is hovered, since a move within one cell changes nothing in the
// picture. The tooltip is refreshed either way, because its placement also takes hoverPoint_,
// which changes with each move.
void TreemapCanvas::setHovered(std::optional<QString> id)
{
    if (id != hoveredID_) {
        hoveredID_ = std::move(id);
        update();
    }
    refreshTooltip();
}

// The placement names its cell by index into state_.rects, so it is used at once and not stored.
// No placement means there is nothing to describe, and the tooltip goes away.
void TreemapCanvas::refreshTooltip()
{
    const auto placement = ProportionalTreemapModel::tooltip(QSizeF(size()), hoveredID_, keyboardIndex_, hoverPoint_, state_.rects,
                                                             state_.cautionIDs);
    if (!placement) {
        tooltip_->dismiss();
        return;
    }
    tooltip_->setCell(state_.rects[placement->cellIndex], total(), placement->isCaution);
    tooltip_->present(placement->offset);
}

void TreemapCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        relayoutIfNeeded();
}

void TreemapCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    relayoutIfNeeded();
}

void TreemapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    hoverPoint_ = event->position();
    // The id is stored rather than the index because an id can still be looked up after a relayout
    // has reordered the cells.
    const auto index = ProportionalTreemapModel::cellAt(state_.rects, hoverPoint_);
    setHovered(index ? std::optional<QString>(state_.rects[*index].id) : std::nullopt);
    QWidget::mouseMoveEvent(event);
}

void TreemapCanvas::leaveEvent(QEvent* event)
{
    if (hoveredID_)
        setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

// The cell under the point of release is the one that opens. A release between cells, or with
// another button, opens nothing.
void TreemapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        if (const auto index = ProportionalTreemapModel::cellAt(state_.rects, event->position()))
            openCell(state_.rects[*index]);
    QWidget::mouseReleaseEvent(event);
}

// The model picks the index to start from. It is dropped again when focus leaves, so a canvas
// without focus has no keyboard cell.
void TreemapCanvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    keyboardIndex_ = ProportionalTreemapModel::indexOnFocus(keyboardIndex_);
    update();
    refreshTooltip();
}

void TreemapCanvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    keyboardIndex_.reset();
    update();
    refreshTooltip();
}

void TreemapCanvas::keyPressEvent(QKeyEvent* event)
{
    using Move = ProportionalTreemapModel::Move;
    std::optional<Move> direction;
    switch (event->key()) {
    case Qt::Key_Left: direction = Move::left; break;
    case Qt::Key_Right: direction = Move::right; break;
    case Qt::Key_Up: direction = Move::up; break;
    case Qt::Key_Down: direction = Move::down; break;
    default: break;
    }
    if (direction) {
        if (const auto index = ProportionalTreemapModel::move(keyboardIndex_, *direction, state_.rects.size())) {
            // Drops the hover so that the keyboard index alone decides the active cell, even with
            // the pointer still resting on another one.
            hoveredID_.reset();
            keyboardIndex_ = index;
            update();
            refreshTooltip();
        }
        // Arrow keys are accepted even if move() gave no index. Otherwise they would pass on to
        // the parent, where a scroll area would scroll.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        const auto activation = ProportionalTreemapModel::activateKeyboardCell(keyboardIndex_, state_.rects);
        // Handled and open are separate answers: a key press can be used up without anything to
        // open. If it is not handled, it falls through to QWidget and from there to the parent.
        if (activation.handled) {
            if (activation.open && onOpen_)
                onOpen_(activation.open->category, activation.open->candidateID);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// Labels and colours are looked up while painting, so a repaint applies a new language or contrast
// without a new layout. The accessible name is stored in the widget and has to be set again.
bool TreemapCanvas::event(QEvent* event)
{
    if (OverviewStyle::environmentMayHaveChanged(event)) {
        setAccessibleName(TreemapDescriptions::accessibilityContainerLabel(OverviewStyle::language(this)));
        update();
    }
    return QWidget::event(event);
}

// Reports the final rectangles, not the gliding ones, so assistive technology gets positions that
// stay valid after the animation.
std::vector<AccessibleItem> TreemapCanvas::accessibleItems() const
{
    std::vector<AccessibleItem> items;
    for (const TreemapDescriptions::AccessibilityElement& element :
         TreemapDescriptions::accessibilityElements(state_.rects, total(), state_.cautionIDs, OverviewStyle::language(this),
                                                    OverviewStyle::categoryNames())) {
        items.push_back({element.id, element.isButton ? QAccessible::Button : QAccessible::StaticText, element.label, {},
                         element.hint, state_.rects[element.cellIndex].rect, element.isButton});
    }
    return items;
}

// Matches the key against the cells now laid out; a key without a cell, such as one from an
// earlier layout, does nothing.
void TreemapCanvas::pressAccessibleItem(const QString& key)
{
    for (const LaidOutTreemapRect& cell : state_.rects)
        if (cell.id == key)
            openCell(cell);
}

void TreemapCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The active cell and the contrast are found once per paint, so all cells of one picture agree
    // on them.
    const std::optional<QString> active = activeID();
    const bool contrast = OverviewStyle::increasedContrast(this);
    for (const LaidOutTreemapRect& cell : state_.rects)
        paintCell(painter, cell, shownRect(cell), active, contrast);
}

void TreemapCanvas::paintCell(QPainter& painter, const LaidOutTreemapRect& cell, const QRectF& rect,
                              const std::optional<QString>& active, bool contrast) const
{
    // Works on a copy that has the rectangle of this moment, so fill, outline and label move
    // together during a glide while state_ keeps the final one.
    LaidOutTreemapRect shown = cell;
    shown.rect = rect;
    // Asked before painter.save(), so that returning early leaves no saved state behind.
    const auto paint = ProportionalTreemapModel::cellPaint(shown, active, contrast);
    if (!paint)
        return;
    painter.save();
    // Holds until the restore at the end and so fades the label along with the cell. The active
    // outline is drawn after the ordinary stroke, to lie on top of it.
    painter.setOpacity(paint->opacity);
    const SurfaceShape shape = SurfaceShape::roundedRect(ProportionalTreemapModel::cornerRadius);
    const QPainterPath path = shape.path(paint->shape);
    if (!paint->fill.isClear())
        painter.fillPath(path, OverviewStyle::color(paint->fill));
    if (!paint->stroke.isClear())
        painter.strokePath(path, QPen(OverviewStyle::color(paint->stroke), paint->strokeWidth));
    if (paint->isActive)
        painter.strokePath(path, QPen(OverviewStyle::color(ProportionalTreemapModel::activeOutline()),
                                      ProportionalTreemapModel::activeOutlineWidth));
    paintLabel(painter, shown, rect);
    painter.restore();
}

void TreemapCanvas::paintLabel(QPainter& painter, const LaidOutTreemapRect& cell, const QRectF&) const
{
    const ProportionalTreemapModel::CellLabel label =
        ProportionalTreemapModel::cellLabel(cell, state_.cautionIDs, OverviewStyle::language(this));
    const auto width = [](ProportionalTreemapModel::CellText::Style style, const QString& text) {
        return QFontMetricsF(cellFont(style)).horizontalAdvance(text);
    };
    // Each text has its own save and restore, as the clip to its box would otherwise also cut off
    // the next text and the marker.
    for (const ProportionalTreemapModel::CellText& text : ProportionalTreemapModel::fittedTexts(label.texts, width)) {
        painter.save();
        painter.setClipRect(text.box);
        painter.setFont(cellFont(text.style));
        painter.setPen(OverviewStyle::color(text.color));
        // drawText() takes the baseline, not the top edge, so the ascent is added: a box starting
        // at y = 40 with an ascent of 11 puts the baseline at 51.
        painter.drawText(text.box.topLeft() + QPointF(0, QFontMetricsF(painter.font()).ascent()), text.text);
        painter.restore();
    }
    using Kind = ProportionalTreemapModel::CellMarker::Kind;
    const ProportionalTreemapModel::CellMarker& marker = label.marker;
    if (marker.kind == Kind::caution) {
        // The marker gives the glyph's top right corner, so the left edge lies one side length
        // before it: a corner at x = 100 and a side of 10 start the glyph at 90.
        const double side = ProportionalTreemapModel::cautionGlyphSize;
        SymbolCatalog::paint(painter, QRectF(marker.cautionTopRight.x() - side, marker.cautionTopRight.y(), side, side),
                             ProportionalTreemapModel::cautionSymbol(), OverviewStyle::color(marker.color));
    } else if (marker.kind == Kind::categoryDot) {
        // Without this the dot would get an outline in whatever pen the painter holds. The restore
        // in paintCell() undoes both pen and brush.
        painter.setPen(Qt::NoPen);
        painter.setBrush(OverviewStyle::color(marker.color));
        painter.drawEllipse(marker.dot);
    }
}
