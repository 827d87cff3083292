/*
 * Draws one sidebar row as a button: symbol, title and a trailing readout. What it shows comes
 * from a Content value; setContent stores it, mirrors it into the button's properties and asks for
 * layout and repaint. trailingReadout picks the readout, and the size hints and paintEvent both
 * use its measured width, so measuring and painting have to agree on fonts and paddings. A parent
 * may take over painting the selection pill through setDrawsOwnSelection.
 */
#include "NimbraApp/Views/MainWindow/SidebarItemRow.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

constexpr qreal sidePadding = 10;
constexpr qreal iconColumn = 18;
constexpr qreal sidebarIconSide = 14; // the symbol at 13.5 points
constexpr qreal sidebarSpacing = 8;
constexpr qreal minimumGap = 4;
constexpr qreal sidebarDotSide = 6;
// A size is wider than the count the badge was drawn for: 4 points a side leave the title its room.
constexpr qreal badgePadding = 4;

QFont sidebarTitleFont(bool selected) { return AppFont::fontOfSize(13, selected ? QFont::DemiBold : QFont::Medium); }
QFont sidebarBadgeFont() { return AppFont::fontOfSize(10, QFont::DemiBold); }
QFont readoutFont() { return AppFont::fontOfSize(11, QFont::Medium); }

} // namespace

SidebarItemRow::SidebarItemRow(Content content, QWidget* parent) : QAbstractButton(parent), content_(std::move(content))
{
    setAttribute(Qt::WA_Hover);
    setCheckable(true);
    // Tab reaches the row, while a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rows lie 2 points apart: the ring stays within its own row's gap.
    new FocusRing(this, cornerRadius, 1);
    applyAccessibility();
}

void SidebarItemRow::setContent(Content content)
{
    // Equal content costs neither a layout pass nor a repaint.
    if (content == content_)
        return;
    content_ = std::move(content);
    applyAccessibility();
    // Title, weight and readout all feed sizeHint, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void SidebarItemRow::setDrawsOwnSelection(bool draws)
{
    drawsOwnSelection_ = draws;
    update();
}

// Copies the content into the properties that Qt and assistive tools read. The painting itself
// uses content_.isSelected and not the checked state.
void SidebarItemRow::applyAccessibility()
{
    setText(content_.title);
    setToolTip(content_.helpText);
    setAccessibleName(content_.accessibilityText);
    setObjectName(content_.accessibilityID);
    setChecked(content_.isSelected);
}

// The first match wins: dot, badge, bytes, nothing. A selected row with showActiveDot and three
// chosen items shows the dot; unselected, it shows the badge, with selectedSizeText if given and
// the formatted selectedBytes if not. A present byte count of zero is still shown.
SidebarItemRow::Readout SidebarItemRow::trailingReadout(const Content& content)
{
    if (content.showActiveDot && content.isSelected)
        return {ReadoutKind::activeDot, {}};
    if (content.selectedCount >= 1)
        return {ReadoutKind::selectionBadge, content.selectedSizeText.isEmpty() ? byteText(content.selectedBytes, content.language)
                                                                              : content.selectedSizeText};
    if (content.bytes)
        return {ReadoutKind::bytes, byteText(*content.bytes, content.language)};
    return {};
}

// Selection wins over hover, so a selected row looks the same under the pointer.
SidebarItemRow::Highlight SidebarItemRow::highlight(bool isSelected, bool isHovered)
{
    if (isSelected)
        return Highlight::selectedPill;
    return isHovered ? Highlight::hoverFill : Highlight::none;
}

// The border is stroked inside the edge, so the pill stays within rect, and it gets stronger with
// increased contrast.
void SidebarItemRow::paintSelectedPill(QPainter& painter, const QRectF& rect, bool increaseContrast)
{
    const SurfaceShape shape = SurfaceShape::roundedRect(cornerRadius);
    painter.fillPath(shape.path(rect), Qt::white);
    SurfacePainter::strokeInsideEdge(painter, shape, rect,
                                     increaseContrast ? ThemeSurface::borderStrong() : ThemeSurface::border(), 1);
}

// Uses the fonts that paintReadout draws with; changing one without the other would clip or
// misplace the text. A badge whose text is 40 wide measures 40 + 2 * 4 = 48.
QSizeF SidebarItemRow::readoutSize(const Readout& readout)
{
    switch (readout.kind) {
    case ReadoutKind::none:
        return {};
    case ReadoutKind::activeDot:
        return {sidebarDotSide, sidebarDotSide};
    case ReadoutKind::selectionBadge: {
        const QFontMetricsF metrics(sidebarBadgeFont());
        return {metrics.horizontalAdvance(readout.text) + 2 * badgePadding, metrics.height() + 4};
    }
    case ReadoutKind::bytes: {
        const QFontMetricsF metrics(readoutFont());
        return {metrics.horizontalAdvance(readout.text), metrics.height()};
    }
    }
    return {};
}

// The fixed parts add up to 2 * 10 + 18 + 8 + 4 = 50. A title 80 wide with a readout of 40 asks
// for 170.
QSize SidebarItemRow::sizeHint() const
{
    const QFontMetricsF metrics(sidebarTitleFont(content_.isSelected));
    const qreal width = 2 * sidePadding + iconColumn + sidebarSpacing + metrics.horizontalAdvance(content_.title) + minimumGap
                        + readoutSize(trailingReadout(content_)).width();
    return {qCeil(width), rowHeight};
}

int SidebarItemRow::widthShowingWhole(const QString& title, AppLanguage language)
{
    qreal readout = 0;
    // The samples lie just below 10^9, 10^12 and 10^15 bytes. The widest text in this language
    // counts, so a badge growing from one unit to the next still leaves the title whole.
    for (const std::int64_t bytes : {std::int64_t(999'900'000), std::int64_t(999'900'000'000), std::int64_t(999'900'000'000'000)})
        readout = std::max(readout, readoutSize({ReadoutKind::selectionBadge, byteText(bytes, language)}).width());
    // Measured in the DemiBold weight of a selected row, so that selecting it does not cut the
    // title.
    const QFontMetricsF metrics(sidebarTitleFont(true));
    return qCeil(2 * sidePadding + iconColumn + sidebarSpacing + metrics.horizontalAdvance(title) + minimumGap + readout);
}

QSize SidebarItemRow::minimumSizeHint() const
{
    // Leaves out title and readout, so a layout may squeeze the row to 50 points and the title is
    // elided.
    return {qCeil(2 * sidePadding + iconColumn + sidebarSpacing + minimumGap), rowHeight};
}

bool SidebarItemRow::hitButton(const QPoint& position) const
{
    // Clicks in the cut-off corners outside the rounded shape do not count.
    return SurfaceShape::roundedRect(cornerRadius).path(QRectF(rect())).contains(position);
}

void SidebarItemRow::paintEvent(QPaintEvent*)
{
    using namespace ThemeSurface;
    const DesignContext& context = DesignEnvironment::of(this);
    const bool selected = content_.isSelected;
    const QRectF bounds = rect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    switch (highlight()) {
    case Highlight::selectedPill:
        // With own drawing off the pill and its shadow are skipped, but symbol and title keep
        // their selected colours.
        if (drawsOwnSelection_) {
            SurfacePainter::paintShadow(painter, SurfaceShape::roundedRect(cornerRadius), bounds,
                                        SurfacePainter::shadowColor(0.06), 5, {0, 2});
            paintSelectedPill(painter, bounds, context.accessibility.increaseContrast);
        }
        break;
    case Highlight::hoverFill:
        painter.fillPath(SurfaceShape::roundedRect(cornerRadius).path(bounds), withOpacity(Qt::white, 0.55));
        break;
    case Highlight::none:
        break;
    }

    const Readout readout = trailingReadout(content_);
    const QSizeF readoutExtent = readoutSize(readout);
    const qreal centreY = bounds.center().y();
    qreal x = bounds.left() + sidePadding;
    // The 14 point symbol is centred in its 18 point column, 2 points in from either side.
    SymbolCatalog::paint(painter, QRectF(x + (iconColumn - sidebarIconSide) / 2, centreY - sidebarIconSide / 2, sidebarIconSide, sidebarIconSide),
                         content_.symbol, selected ? accentText() : secondaryText());
    x += iconColumn + sidebarSpacing;

    const qreal readoutLeft = bounds.right() - sidePadding - readoutExtent.width();
    // The title gets what the two ends leave. In a row 200 wide with a readout of 40 it starts at
    // 36, the readout at 150, and 150 - 4 - 36 = 110 remain. The floor of 0 covers rows too narrow
    // for both.
    const qreal titleWidth = std::max<qreal>(0, readoutLeft - minimumGap - x);
    const QFont font = sidebarTitleFont(selected);
    painter.setFont(font);
    painter.setPen(selected ? primaryText() : secondaryText());
    const QString title = QFontMetricsF(font).elidedText(content_.title, Qt::ElideRight, titleWidth);
    painter.drawText(QRectF(x, bounds.top(), titleWidth, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, title);

    paintReadout(painter, QRectF(QPointF(readoutLeft, centreY - readoutExtent.height() / 2), readoutExtent), readout);
}

// Relies on area having the size readoutSize gave for the same readout; the badge text is centred
// in its padding, and the bytes end at the right edge.
void SidebarItemRow::paintReadout(QPainter& painter, const QRectF& area, const Readout& readout) const
{
    using namespace ThemeSurface;
    switch (readout.kind) {
    case ReadoutKind::none:
        return;
    case ReadoutKind::activeDot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent());
        painter.drawEllipse(area);
        return;
    case ReadoutKind::selectionBadge:
        painter.fillPath(SurfaceShape::capsule().path(area), accentSoft());
        painter.setFont(sidebarBadgeFont());
        painter.setPen(accentText());
        painter.drawText(area, Qt::AlignCenter, readout.text);
        return;
    case ReadoutKind::bytes:
        painter.setFont(readoutFont());
        painter.setPen(tertiaryText());
        painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, readout.text);
        return;
    }
}

bool SidebarItemRow::event(QEvent* event)
{
    // Contrast is read from the design environment during painting, so a change there needs a
    // repaint. The event still goes on to the base class.
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QAbstractButton::event(event);
}

void SidebarItemRow::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarItemRow::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
