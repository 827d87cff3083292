/*
 * Draws the ring and its centre text, and turns pointer events into changes of a shared hover
 * state. setEntries computes the slices that painting, hit testing and accessibility all read. A
 * mouse move only writes the shared state; its changed signal then leads to hoverChanged, which
 * animates shown_ from the snapshot in from_ towards targetLooks. Because the view reacts to the
 * signal and not to its own mouse event, a hover set elsewhere has the same effect.
 */
#include "NimbraApp/Views/Overview/DonutRingView.h"

#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Overview/DonutRingModel.h"
#include "NimbraApp/Views/Overview/HoveredCategoryState.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Fixes the language so that the function fits the one-argument callback DonutSliceLayout::compute
// expects.
QString englishTitle(CleanupCategoryKind kind) { return CategoryPalette::title(kind, AppLanguage::english); }

QFont withTracking(QFont font, double tracking)
{
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

} // namespace

DonutRingView::DonutRingView(HoveredCategoryState* hovered, OpenCategory onOpen, QWidget* parent)
    : QWidget(parent), hovered_(hovered), onOpen_(std::move(onOpen)), animation_(new QVariantAnimation(this))
{
    installAccessibleFactory();
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // be noticed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(DonutRingModel::ringLabel(OverviewStyle::language(this)));
    // The animation only supplies raw progress from 0 to 1; AppMotion::progress shapes it in the
    // handler below.
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(AppMotion::snappy.durationMilliseconds());
    // Each tick blends every sector from its snapshot to its target. Halfway (p = 0.5) a newly
    // hovered sector has gone from 0.92 to 0.96, and the others have faded from 1.0 to 0.65. A
    // kind absent from from_ starts at its target and so does not move.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double p = AppMotion::progress(AppMotion::snappy, value.toDouble());
        for (const auto& [kind, target] : targetLooks()) {
            const SectorLook from = from_.count(kind) != 0 ? from_.at(kind) : target;
            shown_[kind] = {from.outerRatio + (target.outerRatio - from.outerRatio) * p,
                            from.opacity + (target.opacity - from.opacity) * p};
        }
        update();
    });
    connect(hovered_, &HoveredCategoryState::changed, this, &DonutRingView::hoverChanged);
}

// New data appears at once, without animation. The slices must be computed before targetLooks,
// which reads them, and from entries_, since the parameter has been moved from. Stopping the
// animation keeps a later tick from blending the new sectors with the old snapshot. Replacing
// shown_ also drops kinds that no longer have a slice.
void DonutRingView::setEntries(std::vector<CategoryChartEntry> entries, std::int64_t total)
{
    entries_ = std::move(entries);
    total_ = total;
    slices_ = DonutSliceLayout::compute(entries_, englishTitle);
    animation_->stop();
    shown_ = targetLooks();
    update();
}

std::optional<CleanupCategoryKind> DonutRingView::hoveredKind() const
{
    // hovered_ is a QPointer and reads as null once the state object is destroyed, which then
    // counts as nothing hovered.
    return hovered_ ? hovered_->value() : std::nullopt;
}

// Painting, hit testing and accessible bounds all start from this square, so they stay aligned. A
// 200 by 156 widget gives a side of 156 at x = 22, y = 0.
QRectF DonutRingView::ringSquare() const
{
    const qreal side = std::min(width(), height());
    return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
}

double DonutRingView::shownOuterRatio(CleanupCategoryKind kind) const
{
    const auto it = shown_.find(kind);
    return it != shown_.end() ? it->second.outerRatio : 0.92;
}

void DonutRingView::open(CleanupCategoryKind kind) const
{
    if (onOpen_)
        onOpen_(kind);
}

std::vector<AccessibleItem> DonutRingView::accessibleItems() const
{
    const AppLanguage language = OverviewStyle::language(this);
    const CategoryNames names = OverviewStyle::categoryNames();
    const QRectF square = ringSquare();
    std::vector<AccessibleItem> items;
    for (const DonutSlice& slice : slices_) {
        const DonutRingModel::SectorAccessibility texts = DonutRingModel::sectorAccessibility(slice, total_, language, names);
        // Uses the full ratio 1.0 and not the animated one, so the bounds stay the same while a
        // sector grows or shrinks.
        const QRectF bounds = DonutSectorShape{slice.startDegrees, slice.endDegrees, 1.0}.path(square).boundingRect();
        // The key is the kind's raw value, which pressAccessibleItem compares to find the slice
        // again.
        items.push_back({rawValue(slice.kind), QAccessible::Button, texts.label, texts.value, {}, bounds, true});
    }
    // Tests for an entry and not just for a hovered kind: a kind without an entry still leaves the
    // total in the hole, as in paintReadout.
    if (!DonutRingModel::hoveredEntry(entries_, hoveredKind())) {
        const DonutRingModel::Readout readout = DonutRingModel::readout(std::nullopt, total_, language, names);
        // The inset follows from the inner ratio: (1 - 0.64) / 2 = 0.18 on each side. For a side
        // of 156 the box is 99.84 wide, the diameter of the hole.
        const QRectF hole = square.adjusted(square.width() * 0.18, square.height() * 0.18, -square.width() * 0.18,
                                            -square.height() * 0.18);
        items.push_back({QStringLiteral("readout"), QAccessible::StaticText, readout.value + QStringLiteral(", ") + readout.caption,
                         {}, {}, hole, false});
    }
    return items;
}

// A key that matches no slice does nothing.
void DonutRingView::pressAccessibleItem(const QString& key)
{
    for (const DonutSlice& slice : slices_)
        if (rawValue(slice.kind) == key)
            open(slice.kind);
}

std::map<CleanupCategoryKind, DonutRingView::SectorLook> DonutRingView::targetLooks() const
{
    std::map<CleanupCategoryKind, SectorLook> looks;
    for (const DonutSlice& slice : slices_) {
        // Contrast changes only the stroke, which is not part of a SectorLook, so false is enough
        // here; paintEvent asks for the real setting.
        const DonutRingModel::SectorStyle style = DonutRingModel::sectorStyle(slice, hoveredKind(), false);
        looks[slice.kind] = {style.outerRatio, style.opacity};
    }
    return looks;
}

// The snapshot is what is on screen now, not the previous target, so a hover that changes halfway
// continues without a jump. The stop is needed because start() does nothing on a running
// animation, and the new blend has to begin at 0.
void DonutRingView::hoverChanged()
{
    from_ = shown_;
    animation_->stop();
    if (OverviewStyle::reduceMotion(this)) {
        shown_ = targetLooks();
        update();
    } else {
        animation_->start();
    }
}

std::optional<CleanupCategoryKind> DonutRingView::hitAt(const QPointF& point) const
{
    const QRectF square = ringSquare();
    // hitTest expects a point relative to the square's top left corner, not the widget's.
    return DonutSliceLayout::hitTest(point - square.topLeft(), square.size(), slices_);
}

void DonutRingView::mouseMoveEvent(QMouseEvent* event)
{
    // Over the hole or a gap hitAt returns nothing, which clears the hover.
    if (hovered_)
        hovered_->set(hitAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void DonutRingView::leaveEvent(QEvent* event)
{
    // No move event follows once the pointer has left, so the hover has to be cleared here.
    if (hovered_)
        hovered_->set(std::nullopt);
    QWidget::leaveEvent(event);
}

void DonutRingView::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt delivers the release to the widget that was pressed even when the pointer has left it,
    // hence the bounds test. The sector under the release decides what opens, not the one pressed.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (const auto kind = hitAt(event->position()))
            open(*kind);
    }
    QWidget::mouseReleaseEvent(event);
}

bool DonutRingView::event(QEvent* event)
{
    // The accessible name is stored and must be set again; the drawn texts and colours are looked
    // up at each paint, so a repaint refreshes them.
    if (OverviewStyle::environmentMayHaveChanged(event)) {
        setAccessibleName(DonutRingModel::ringLabel(OverviewStyle::language(this)));
        update();
    }
    return QWidget::event(event);
}

void DonutRingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = ringSquare();
    painter.fillPath(DonutRingModel::trackShape().path(square), OverviewStyle::color(DonutRingModel::trackFill()));
    const bool contrast = OverviewStyle::increasedContrast(this);
    for (const DonutSlice& slice : slices_) {
        // The style supplies colours and stroke, while ratio and opacity come from shown_, which
        // may be in mid-animation. The style's own values serve only a slice that has no look yet.
        const DonutRingModel::SectorStyle style = DonutRingModel::sectorStyle(slice, hoveredKind(), contrast);
        const auto shown = shown_.find(slice.kind);
        const SectorLook look = shown != shown_.end() ? shown->second : SectorLook{style.outerRatio, style.opacity};
        const QPainterPath path = DonutSectorShape{slice.startDegrees, slice.endDegrees, look.outerRatio}.path(square);
        painter.setOpacity(look.opacity);
        painter.fillPath(path, OverviewStyle::color(style.fill));
        QPen pen(OverviewStyle::color(style.stroke), style.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(path, pen);
    }
    // Opacity stays set on the painter, so without this reset the text would be as dim as the last
    // sector.
    painter.setOpacity(1);
    paintReadout(painter, square);
}

void DonutRingView::paintReadout(QPainter& painter, const QRectF& square) const
{
    const AppLanguage language = OverviewStyle::language(this);
    // Looked up at every paint, so the text switches at once while the sectors are still
    // animating.
    const auto hovered = DonutRingModel::hoveredEntry(entries_, hoveredKind());
    const DonutRingModel::Readout readout = DonutRingModel::readout(hovered, total_, language, OverviewStyle::categoryNames());

    const QFont valueFont = OverviewStyle::font(AppFont::TextStyle::title3, QFont::Bold);
    const QFont captionFont = withTracking(OverviewStyle::font(AppFont::TextStyle::caption2, QFont::DemiBold), readout.captionTracking);
    const QFont pillFont = OverviewStyle::font(AppFont::TextStyle::caption2, QFont::DemiBold);
    const QFontMetricsF valueMetrics(valueFont), captionMetrics(captionFont), pillMetrics(pillFont);
    const qreal pillHeight = pillMetrics.height() + 4;
    // The pill's height counts even when the pill is hidden, so the value and caption do not move
    // up when a hover begins.
    const qreal blockHeight = valueMetrics.height() + 2 + captionMetrics.height() + 2 + pillHeight;
    // Leaves 16 on each side; a square narrower than 32 gets width 0 instead of a negative one.
    const qreal textWidth = std::max<qreal>(square.width() - 32, 0);
    qreal y = square.center().y() - blockHeight / 2;

    painter.setFont(valueFont);
    painter.setPen(OverviewStyle::tokenColor(SurfaceToken::primaryText));
    const QRectF valueBox(square.left() + 16, y, textWidth, valueMetrics.height());
    painter.drawText(valueBox, Qt::AlignCenter, valueMetrics.elidedText(readout.value, Qt::ElideRight, textWidth));
    y += valueMetrics.height() + 2;

    painter.setFont(captionFont);
    painter.setPen(OverviewStyle::tokenColor(SurfaceToken::tertiaryText));
    const QRectF captionBox(square.left() + 16, y, textWidth, captionMetrics.height());
    painter.drawText(captionBox, Qt::AlignCenter, captionMetrics.elidedText(readout.caption, Qt::ElideRight, textWidth));
    y += captionMetrics.height() + 2;

    if (!readout.pillVisible)
        return;
    // Left padding 7, dot 6, space 4, the text, right padding 7: a text 30 wide makes a pill of
    // 54. The text therefore starts at 17 below, and pillWidth - 24 is exactly its own width.
    const qreal pillWidth = 7 + 6 + 4 + pillMetrics.horizontalAdvance(readout.pillText) + 7;
    const QRectF pill(square.center().x() - pillWidth / 2, y, pillWidth, pillHeight);
    painter.fillPath(SurfaceShape::capsule().path(pill), OverviewStyle::tokenColor(SurfaceToken::accentSoft));
    painter.setPen(Qt::NoPen);
    painter.setBrush(OverviewStyle::color(readout.pillDot));
    painter.drawEllipse(QRectF(pill.left() + 7, pill.center().y() - 3, 6, 6));
    painter.setFont(pillFont);
    painter.setPen(OverviewStyle::tokenColor(SurfaceToken::accentText));
    painter.drawText(QRectF(pill.left() + 17, pill.top(), pillWidth - 24, pillHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     readout.pillText);
}
