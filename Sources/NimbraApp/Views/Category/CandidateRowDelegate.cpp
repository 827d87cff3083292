/*
 * Sizes, paints and hit-tests a candidate row from one shared geometry: paint, partAt and the
 * caution badge's rectangle all go through layoutFor, so what is drawn and what is clicked agree.
 * Of the index only the row number is used; the data come from the view's model, and hover,
 * keyboard row, chevron turn and panel height from the view itself. A click spans two events: the
 * press stores its row and part, and the release emits a signal only when it lands on the same
 * pair. The footer row is given a height here but is neither painted nor clickable.
 */
#include "NimbraApp/Views/Category/CandidateRowDelegate.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Category/CandidateListModel.h"
#include "NimbraApp/Views/Category/CandidateListView.h"
#include "NimbraApp/Views/Category/SafetyBadgeCopy.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/CategoryCheckBox.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/StatusBadge.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/WrappedWords.h"
#include "NimbraApp/Views/Design/WrappingToolTip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QtMath>

namespace {

QColor separatorColour(const AccessibilitySettings& settings)
{
    return settings.increaseContrast ? ThemeSurface::borderStrong() : ThemeSurface::divider();
}

// The border is drawn inside the rectangle and after the fill, so a thicker one grows inwards and
// is not covered. The shape is a circle only if the rectangle is square.
void paintCircleButton(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& border, qreal width)
{
    const SurfaceShape circle = SurfaceShape::capsule();
    painter.fillPath(circle.path(rect), fill);
    SurfacePainter::strokeInsideEdge(painter, circle, rect, border, width);
}

// Every safety level other than caution gets the safe badge, so a new level would show as safe
// until it has a case here.
StatusBadge::Kind safetyKind(const CleanupCandidate& item)
{
    return item.safety == SafetyLevel::caution ? StatusBadge::Kind::caution : StatusBadge::Kind::safe;
}

} // namespace

CandidateRowDelegate::CandidateRowDelegate(CandidateListView* view) : QStyledItemDelegate(view), view_(view) {}

// The top pixel of each row but the first belongs to the separator. Row 2 at top 100 with height
// 61 has its content at top 101 with height 60; row 0 keeps its full rectangle. sizeHint adds the
// same pixel, and the two must change together.
QRectF CandidateRowDelegate::contentRect(const QRect& itemRect, int row)
{
    QRectF rect(itemRect);
    if (row > 0)
        rect.setTop(rect.top() + 1);
    return rect;
}

// Both sizeHint, for expanded rows, and layoutFor take their inputs from here, so a row is
// measured with the same texts, note and language as it is painted with.
CandidateRowLayout::Inputs CandidateRowDelegate::layoutInputs(int row) const
{
    const CandidateListModel* model = view_->candidateModel();
    return {model->rowModel(row), model->noteOf(row), model->rowState(row).isExpanded, model->language()};
}

// The rectangle of an expanded row also covers its details panel; the summary part is layout.line,
// which partAt uses to tell the two apart.
CandidateRowLayout CandidateRowDelegate::layoutFor(const QRect& itemRect, int row) const
{
    return CandidateRowLayout::compute(contentRect(itemRect, row), layoutInputs(row));
}

// The width is the viewport's, not the option's, so heights are valid only for the current
// viewport width and have to be asked for again when it changes.
QSize CandidateRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const CandidateListModel* model = view_->candidateModel();
    const int width = view_->viewport()->width();
    const int row = index.row();
    if (model->isFooter(row)) {
        QWidget* footer = view_->footerWidget();
        // The footer has 24 pixels less than the viewport in width and gets 24 more in height: in
        // a viewport 600 wide it is measured at 576, and a height of 40 makes a row of 64. Without
        // a footer widget the row is still 24 high.
        const int inner = width - 24;
        const int height = footer == nullptr ? 0 : (footer->hasHeightForWidth() ? footer->heightForWidth(inner) : footer->sizeHint().height());
        return {width, height + 24};
    }
    const int separator = row > 0 ? 1 : 0;
    const CleanupCandidate& item = model->candidateAt(row);
    // A collapsed row's height depends only on whether it has a note and a tag, so it is found
    // without building the layout inputs or measuring text.
    if (!model->expanded().contains(item.id)) {
        const bool hasNote = model->hasNote(row);
        const bool hasTag = model->hasTag(row);
        return {width, separator + int(CandidateRowLayout::collapsedLineHeight(hasNote, hasTag))};
    }
    // The title and note of an expanded row wrap, so the line's height depends on the width. It is
    // rounded up to leave the panel enough room: a line of 52.3 takes 53 pixels. Until the row has
    // its panel, detailHeight is 0 and only the line and the bottom inset count.
    const qreal line = CandidateRowLayout::lineHeight(width, layoutInputs(row));
    const int details = view_->detailHeight(row, width);
    return {width, separator + int(std::ceil(line)) + details + int(CandidateRowLayout::detailsBottomInset)};
}

void CandidateRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CandidateListModel* model = view_->candidateModel();
    const int row = index.row();
    if (model->isFooter(row))
        return;
    const AccessibilitySettings settings = view_->accessibility();
    // The view uses one painter for all rows, so the hint, pen and font set below must not carry
    // over into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Fills the single pixel that contentRect leaves out, starting at the inset from the left and
    // running to the right edge.
    if (row > 0) {
        painter->fillRect(QRectF(option.rect.left() + CandidateRowLayout::separatorInset, option.rect.top(),
                                 option.rect.width() - CandidateRowLayout::separatorInset, 1),
                          separatorColour(settings));
    }
    const bool hovered = view_->hoveredRow() == row;
    const CandidateRowModel& rowModel = model->rowModel(row);
    const CandidateRowLook look = CandidateRowLook::make(rowModel, model->rowState(row), hovered, settings, model->language());
    const CandidateRowLayout layout = layoutFor(option.rect, row);
    paintRow(*painter, contentRect(option.rect, row), row, look, layout);
    // The ring is painted last, or the row's fill would cover it. keyboardRow is -1 when no ring
    // is due, which matches no row.
    if (view_->keyboardRow() == row) {
        const QRectF ring = contentRect(option.rect, row).adjusted(2, 2, -2, -2);
        SurfacePainter::strokeInsideEdge(*painter, SurfaceShape::roundedRect(8), ring, ThemeSurface::accent(), 1.5);
    }
    painter->restore();
}

// Here row is the content rectangle and index the row number. The fill goes first, since
// everything else is painted over it.
void CandidateRowDelegate::paintRow(QPainter& painter, const QRectF& row, int index, const CandidateRowLook& look,
                                    const CandidateRowLayout& layout) const
{
    const CandidateListModel* model = view_->candidateModel();
    const CandidateRowModel& rowModel = model->rowModel(index);
    const CandidateRowLook::State state = model->rowState(index);
    painter.fillRect(row, look.rowFill);
    // A fully transparent colour means that the row has no accent bar. The bar keeps 10 pixels
    // free above and below, so content 60 high gets a bar of 40, and the lower bound of 0 keeps a
    // row under 20 from giving a negative height. In an expanded row it runs down beside the
    // details as well.
    if (look.indicatorColour.alpha() > 0) {
        const QRectF bar(row.left() + 8, row.top() + 10, 3, std::max<qreal>(0, row.height() - 20));
        painter.fillPath(SurfaceShape::roundedRect(2).path(bar), look.indicatorColour);
    }
    CategoryCheckBox::paintIndicator(painter, layout.checkbox, state.isSelected ? Qt::Checked : Qt::Unchecked,
                                     !state.isDisabled, view_->accessibility().increaseContrast);
    const SurfaceShape tile = SurfaceShape::roundedRect(8);
    painter.fillPath(tile.path(layout.iconTile), ThemeSurface::withOpacity(look.iconColour, 0.12));
    SurfacePainter::strokeInsideEdge(painter, tile, layout.iconTile, ThemeSurface::withOpacity(look.iconColour, 0.28), 1);
    // The symbol's side follows the text size rather than the tile, and the symbol is centred in
    // the tile.
    const qreal symbolSide = AppFont::pixelSize(AppFont::TextStyle::subheadline) + 5;
    SymbolCatalog::paint(painter, QRectF(layout.iconTile.center() - QPointF(symbolSide / 2, symbolSide / 2), QSizeF(symbolSide, symbolSide)),
                         rowModel.badgeSymbol, look.iconColour);
    paintTexts(painter, rowModel, look, layout, state.isExpanded);
    paintTrailing(painter, rowModel, look, layout, view_->chevronTurn(rowModel.id(), state.isExpanded));
}

// An expanded row draws its title and note as wrapped lines, a collapsed one as a single line
// centred vertically. The fonts must be those of CandidateRowLayout, as the rectangles were
// measured with them. Each block sets its own font and pen, because an optional block before it
// may have been skipped.
void CandidateRowDelegate::paintTexts(QPainter& painter, const CandidateRowModel& model, const CandidateRowLook& look,
                                      const CandidateRowLayout& layout, bool expanded) const
{
    painter.setPen(ThemeSurface::primaryText());
    painter.setFont(CandidateRowLayout::titleFont());
    if (expanded)
        WrappedWords::draw(painter, layout.title, CandidateRowLayout::titleFont(), layout.titleText);
    else
        painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter, layout.titleText);
    // The layout's tag rectangle alone decides, and model.tag is then dereferenced without a
    // check, so the layout may hold a tag rectangle only for a model that has a tag.
    if (layout.tag) {
        const SurfaceShape capsule = SurfaceShape::capsule();
        painter.fillPath(capsule.path(*layout.tag), ThemeSurface::withOpacity(look.iconColour, 0.12));
        SurfacePainter::strokeInsideEdge(painter, capsule, *layout.tag, ThemeSurface::withOpacity(look.iconColour, 0.30), 0.75);
        painter.setFont(CandidateRowLayout::tagFont());
        painter.setPen(ThemeSurface::primaryText());
        painter.drawText(*layout.tag, Qt::AlignCenter, *model.tag);
    }
    if (layout.detail) {
        painter.setFont(CandidateRowLayout::detailFont());
        painter.setPen(ThemeSurface::secondaryText());
        painter.drawText(*layout.detail, Qt::AlignLeft | Qt::AlignVCenter, layout.detailText);
    }
    // The look supplies the symbol and its colour, the layout the places and the text to show; the
    // note is painted only when all of them are there.
    if (look.note && layout.noteIcon && layout.noteText) {
        SymbolCatalog::paint(painter, layout.noteIcon->adjusted(1, 1, -1, -1), look.note->symbol, look.note->symbolColour);
        painter.setFont(CandidateRowLayout::noteFont());
        painter.setPen(ThemeSurface::secondaryText());
        if (expanded)
            WrappedWords::draw(painter, *layout.noteText, CandidateRowLayout::noteFont(), layout.noteShown);
        else
            painter.drawText(*layout.noteText, Qt::AlignLeft | Qt::AlignVCenter, layout.noteShown);
    }
}

void CandidateRowDelegate::paintTrailing(QPainter& painter, const CandidateRowModel& model, const CandidateRowLook& look,
                                         const CandidateRowLayout& layout, qreal chevronTurn) const
{
    const AppLanguage language = view_->candidateModel()->language();
    const qreal symbolSide = AppFont::pixelSize(AppFont::TextStyle::caption) + 3;
    // The layout can keep a place for the button while the look has it inactive; the place then
    // stays empty, though partAt still reports it.
    if (layout.reveal && look.revealActive) {
        paintCircleButton(painter, *layout.reveal, ThemeSurface::cardSubtleFill(), look.outlineColour, 1);
        SymbolCatalog::paint(painter, QRectF(layout.reveal->center() - QPointF(symbolSide / 2, symbolSide / 2), QSizeF(symbolSide, symbolSide)),
                             QStringLiteral("folder"), ThemeSurface::secondaryText());
    }
    StatusBadge::paint(painter, layout.safetyBadge, safetyKind(model.item), language);
    if (layout.irreversibleBadge)
        StatusBadge::paint(painter, *layout.irreversibleBadge, StatusBadge::Kind::irreversible, language);

    painter.setFont(CandidateRowLayout::sizeFont());
    painter.setPen(ThemeSurface::primaryText());
    painter.drawText(layout.sizeText, Qt::AlignRight | Qt::AlignVCenter, model.byteText);
    const SurfaceShape capsule = SurfaceShape::capsule();
    painter.fillPath(capsule.path(layout.sizeBar), ThemeSurface::track());
    // The length is in pixels from the track's left edge: 20 on a track 80 wide fills its first
    // quarter. At 0 only the track shows.
    if (look.sizeBarLength > 0) {
        const QRectF filled(layout.sizeBar.left(), layout.sizeBar.top(), look.sizeBarLength, layout.sizeBar.height());
        painter.fillPath(capsule.path(filled), look.sizeBarColour);
    }

    paintCircleButton(painter, layout.expandButton, look.expandFill, look.expandBorder, look.expandBorderWidth);
    // Moving the origin to the button's centre makes the chevron turn on the spot. A turn of 0
    // points down, 0.5 has rotated it by 90 degrees, and 1 points up. The inner save and restore
    // confine the transform to the symbol.
    painter.save();
    painter.translate(layout.expandButton.center());
    painter.rotate(180.0 * chevronTurn);
    SymbolCatalog::paint(painter, QRectF(-symbolSide / 2, -symbolSide / 2, symbolSide, symbolSide), QStringLiteral("chevron.down"),
                         look.chevronColour);
    painter.restore();
}

// The point and the rectangle must share one coordinate system, here the viewport's. The tests run
// from the specific controls to the whole line, so the first match wins where areas overlap.
CandidateRowDelegate::Part CandidateRowDelegate::partAt(const QRect& itemRect, int row, const QPoint& point) const
{
    const CandidateRowLayout layout = layoutFor(itemRect, row);
    const QPointF p(point);
    // Below the summary line lies the details area. A point on the separator pixel is outside the
    // content rectangle too and belongs to no part.
    if (!layout.line.contains(p))
        return contentRect(itemRect, row).contains(p) ? Part::details : Part::none;
    // The checkbox takes clicks up to 4 pixels outside its edge, so a box 16 wide has a target of
    // 24.
    if (layout.checkbox.adjusted(-4, -4, 4, 4).contains(p))
        return Part::checkbox;
    if (layout.expandButton.contains(p))
        return Part::expand;
    if (layout.reveal && layout.reveal->contains(p))
        return Part::reveal;
    if (layout.safetyBadge.contains(p))
        return Part::safetyBadge;
    if (layout.irreversibleBadge && layout.irreversibleBadge->contains(p))
        return Part::irreversibleBadge;
    if (layout.noteText && (layout.noteText->contains(p) || (layout.noteIcon && layout.noteIcon->contains(p))))
        return Part::note;
    return Part::line;
}

// Returning true marks the event as handled here; false leaves it to the view's own processing.
bool CandidateRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    const CandidateListModel* model = view_->candidateModel();
    const int row = index.row();
    if (model->isFooter(row))
        return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Part part = partAt(option.rect, row, mouse->position().toPoint());
    // The second press of a double click arrives as MouseButtonDblClick, so it has to count as a
    // press; otherwise its release would find no stored press and two quick clicks would toggle
    // only once.
    if (type != QEvent::MouseButtonRelease) {
        pressedRow_ = row;
        pressedPart_ = part;
        // The pressed row becomes the keyboard's row (Space toggles it), as a list's click would.
        view_->makeCurrentInPlace(index);
        return part != Part::none && part != Part::details;
    }
    // Releasing on another row or part cancels the click. The stored row is cleared before any
    // signal goes out, so one press can lead to one request at most.
    const bool same = pressedRow_ == row && pressedPart_ == part;
    pressedRow_ = -1;
    if (!same)
        return false;
    const CandidateRowLook::State state = model->rowState(row);
    const bool hovered = view_->hoveredRow() == row;
    switch (part) {
    case Part::checkbox:
    case Part::line:
    case Part::note:
    case Part::irreversibleBadge:
        // A disabled row still consumes the click, but sends no request.
        if (!state.isDisabled)
            Q_EMIT toggleRequested(row, !state.isSelected);
        return true;
    case Part::safetyBadge:
        // The explanation opens for a disabled row too. The badge's rectangle is rounded outwards
        // to whole pixels, so it still covers the badge: edges at 10.4 and 30.6 become 10 and 31.
        if (model->candidateAt(row).safety == SafetyLevel::caution)
            Q_EMIT cautionBadgeRequested(row, layoutFor(option.rect, row).safetyBadge.toAlignedRect());
        else if (!state.isDisabled)
            Q_EMIT toggleRequested(row, !state.isSelected);
        return true;
    case Part::reveal:
        // partAt reports the reveal area even while no button shows there. When the row is
        // expanded or not hovered, a click on it acts like one on the rest of the line.
        if (hovered && !state.isExpanded)
            Q_EMIT revealRequested(row);
        else if (!state.isDisabled)
            Q_EMIT toggleRequested(row, !state.isSelected);
        return true;
    case Part::expand: Q_EMIT expandRequested(row); return true;
    case Part::details:
    case Part::none: return false;
    }
    return false;
}

bool CandidateRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    const CandidateListModel* model = view_->candidateModel();
    if (event->type() != QEvent::ToolTip || !index.isValid() || model->isFooter(index.row()))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const int row = index.row();
    const CleanupCandidate& item = model->candidateAt(row);
    // The look is made as if hovered, because a tooltip is asked for where the pointer rests.
    const CandidateRowLook look = CandidateRowLook::make(model->rowModel(row), model->rowState(row), true,
                                                         view_->accessibility(), model->language());
    const AppLanguage language = model->language();
    QString tip;
    switch (partAt(option.rect, row, event->pos())) {
    case Part::reveal: tip = look.revealActive ? look.revealTooltip : QString(); break;
    case Part::expand: tip = look.expandTooltip; break;
    case Part::note: tip = look.note ? look.note->text : QString(); break;
    case Part::irreversibleBadge: {
        // The context comes from the view, but its language is replaced by the model's, so that
        // the tip matches the row's texts.
        DesignContext context = DesignEnvironment::of(view_);
        context.language = language;
        tip = StatusBadge::tooltip(StatusBadge::Kind::irreversible, std::nullopt, false, context);
        break;
    }
    case Part::safetyBadge:
        if (item.safety == SafetyLevel::caution) {
            // Stays empty when the item has no warning note; cautionTooltip then gets no note
            // text.
            const std::optional<QString> translated =
                item.warningNote ? std::optional(CoreMessageLocalizer::translateNote(*item.warningNote, language)) : std::nullopt;
            tip = SafetyBadgeCopy::cautionTooltip(translated, look.isPermanent, language);
        } else {
            DesignContext context = DesignEnvironment::of(view_);
            context.language = language;
            tip = StatusBadge::tooltip(StatusBadge::Kind::safe, std::nullopt, false, context);
        }
        break;
    default: break;
    }
    // Parts without a tip hide the one still open from a neighbouring part. Returning true keeps
    // the base class from showing a tip of its own.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), WrappingToolTip::wrapped(tip), view->viewport());
    return true;
}
