/*
 * Shows three filters as pills on a shared capsule and reports which one was clicked. The group's
 * setPills() hands each pill its data, then places the pills and moves the marker to the selected
 * one. A click changes nothing here by itself: it emits filterActivated(), and the selection moves
 * when setPills() is called with new data. The group paints the capsule and the marker, and the
 * pills, being its children, paint their text over them.
 */
#include "NimbraApp/Views/Category/FilterPillGroup.h"
#include "NimbraApp/Views/Design/FocusRing.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int inset = 3;
constexpr int pillSpacing = 3;
constexpr int contentSpacing = 5;
constexpr int pillHorizontalPadding = 11;
constexpr int pillVerticalPadding = 5;
constexpr int pillMinimumWidth = 44;
constexpr int pillMinimumHeight = 28;

QFont pillTitleFont(bool selected)
{
    return AppFont::font(AppFont::TextStyle::subheadline, selected ? QFont::DemiBold : QFont::Normal);
}
QFont countFont() { return AppFont::font(AppFont::TextStyle::caption2); }

// Read at each paint, so a contrast change needs a repaint and no stored colour.
QColor outline(const QWidget* widget)
{
    return DesignEnvironment::of(widget).accessibility.increaseContrast ? ThemeSurface::borderStrong() : ThemeSurface::border();
}

} // namespace

FilterPill::FilterPill(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    new FocusRing(this, FocusRing::capsule, 1);
}

void FilterPill::setPill(const CategoryToolbarModel::Pill& pill)
{
    pill_ = pill;
    setText(pill.title);
    setChecked(pill.selected);
    setToolTip(pill.tooltip);
    setAccessibleName(pill.accessibleName);
    updateGeometry();
    update();
}

// Measures the title in the selected, heavier weight whatever the state, so selecting a pill does
// not change its width or shift its neighbours. A title of 30 and a count of 12 give 30 + 5 + 12 +
// 22 = 69; a title of 8 and a count of 6 give 41, raised to the minimum of 44.
QSize FilterPill::sizeHint() const
{
    const QFontMetrics title(pillTitleFont(true));
    const QFontMetrics count(countFont());
    const int width = title.horizontalAdvance(pill_.title) + contentSpacing + count.horizontalAdvance(pill_.countText)
                      + 2 * pillHorizontalPadding;
    const int height = std::max(title.height(), count.height()) + 2 * pillVerticalPadding;
    return {std::max(width, pillMinimumWidth), std::max(height, pillMinimumHeight)};
}

void FilterPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont title = pillTitleFont(pill_.selected);
    const QFontMetrics titleMetrics(title);
    const QFontMetrics countMetrics(countFont());
    // Uses the weight actually drawn, unlike sizeHint(), so the lighter unselected text is centred
    // in the room kept for the heavier one.
    const int contentWidth = titleMetrics.horizontalAdvance(pill_.title) + contentSpacing + countMetrics.horizontalAdvance(pill_.countText);
    int x = (width() - contentWidth) / 2;
    painter.setFont(title);
    painter.setPen(pill_.selected ? ThemeSurface::primaryText() : ThemeSurface::secondaryText());
    painter.drawText(QRect(x, 0, titleMetrics.horizontalAdvance(pill_.title), height()), Qt::AlignLeft | Qt::AlignVCenter, pill_.title);
    x += titleMetrics.horizontalAdvance(pill_.title) + contentSpacing;
    painter.setFont(countFont());
    painter.setPen(ThemeSurface::tertiaryText());
    // The extra pixel leaves room for a glyph edge that reaches past the measured advance.
    painter.drawText(QRect(x, 0, countMetrics.horizontalAdvance(pill_.countText) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     pill_.countText);
}

FilterPillGroup::FilterPillGroup(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The index ties three things together: the pill, the entry of CategoryFilters::allCases it
    // emits, and the element setPills() gives it. All three must keep the same order, or a click
    // would report another pill's filter.
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        pills_[i] = new FilterPill(this);
        connect(pills_[i], &QAbstractButton::clicked, this, [this, i] {
            // A checkable button flips itself; the pill shows the filter the screen holds.
            pills_[i]->setChecked(pills_[i]->pill().selected);
            Q_EMIT filterActivated(CategoryFilters::allCases[i]);
        });
    }
}

void FilterPillGroup::setPills(const std::array<CategoryToolbarModel::Pill, 3>& pills)
{
    for (std::size_t i = 0; i < pills_.size(); ++i)
        pills_[i]->setPill(pills[i]);
    updateGeometry();
    // Called directly because new data that leaves the group's size unchanged brings no resize
    // event, yet the selection may have moved.
    layoutPills();
}

int FilterPillGroup::selectedIndex() const
{
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        if (pills_[i]->pill().selected)
            return int(i);
    }
    // With nothing selected, the marker rests on the first pill.
    return 0;
}

QRectF FilterPillGroup::restingMarker() const { return QRectF(pills_[std::size_t(selectedIndex())]->geometry()); }

void FilterPillGroup::setMarkerRect(const QRectF& rect)
{
    // Also the write side of the markerRect property, so each animation step lands here and
    // repaints.
    marker_ = rect;
    update();
}

QSize FilterPillGroup::sizeHint() const
{
    // Two insets and two gaps make 6 + 6 = 12; pills of 60, 70 and 80 then give a width of 222.
    int width = 2 * inset + pillSpacing * int(pills_.size() - 1);
    int height = 0;
    for (const FilterPill* pill : pills_) {
        width += pill->sizeHint().width();
        height = std::max(height, pill->sizeHint().height());
    }
    return {width, height + 2 * inset};
}

void FilterPillGroup::layoutPills()
{
    int x = inset;
    for (FilterPill* pill : pills_) {
        const QSize size = pill->sizeHint();
        pill->setGeometry(x, inset, size.width(), height() - 2 * inset);
        x += size.width() + pillSpacing;
    }
    const int selected = selectedIndex();
    // Must follow the loop above: the target is the selected pill's geometry, which is stale until
    // the pills have been placed.
    const QRectF target = restingMarker();
    const bool reduceMotion = DesignEnvironment::of(this).accessibility.reduceMotion;
    // The marker jumps when there is no earlier selection to slide from, when the selection is the
    // same and only sizes changed, or when nobody can see it. A visible change from pill 0 to pill
    // 2 slides.
    if (shownSelection_ < 0 || shownSelection_ == selected || !isVisible())
        setMarkerRect(target);
    else
        AppMotion::animate(this, "markerRect", target, AppMotion::snappy, reduceMotion);
    shownSelection_ = selected;
}

void FilterPillGroup::resizeEvent(QResizeEvent*)
{
    // Forgets the shown selection so that layoutPills() puts the marker straight onto the resized
    // pill instead of sliding it there.
    shownSelection_ = -1;
    layoutPills();
}

void FilterPillGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape capsule = SurfaceShape::capsule();
    const QColor border = outline(this);
    painter.fillPath(capsule.path(rect()), ThemeSurface::cardSubtleFill());
    SurfacePainter::strokeInsideEdge(painter, capsule, rect(), border, 1);
    // The marker is empty until the first layout, and then the bare capsule is all there is to
    // paint.
    if (marker_.isEmpty())
        return;
    // The shadow goes first so that the white fill covers the part of it under the marker.
    SurfacePainter::paintShadow(painter, capsule, marker_, SurfacePainter::shadowColor(0.08), 4, QPointF(0, 1));
    painter.fillPath(capsule.path(marker_), Qt::white);
    SurfacePainter::strokeInsideEdge(painter, capsule, marker_, border, 1);
}

bool FilterPillGroup::event(QEvent* event)
{
    // The outline depends on the contrast setting, so a change of environment needs a repaint. The
    // event still goes on to QWidget.
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
