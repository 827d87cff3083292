#include "NimbraApp/Views/Settings/MetricTabBar.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/FittedTextLine.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

constexpr int tabVerticalPadding = 5;
constexpr int tabHorizontalPadding = 4;
constexpr qreal tabRadius = 8;

} // namespace

MetricTabButton::MetricTabButton(StatusMetric metric, DiskKind disk, QWidget* parent)
    : QAbstractButton(parent), metric_(metric), disk_(disk)
{
    setObjectName(QStringLiteral("panel-tab-") + rawValue(metric));
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::clickOnReturn(this);
    setCursor(Qt::PointingHandCursor);
    retitle();
}

QString MetricTabButton::shownTitle() const { return shortTabTitle(metric_, SettingsLook::language(this), disk_); }

QFont MetricTabButton::titleFont() const
{
    return AppFont::font(AppFont::TextStyle::caption, isChecked() ? QFont::DemiBold : QFont::Medium);
}

QSize MetricTabButton::sizeHint() const
{
    // Measured semibold, so that selecting a tab never asks for more room.
    const QFontMetricsF metrics(AppFont::font(AppFont::TextStyle::caption, QFont::DemiBold));
    return {qCeil(metrics.horizontalAdvance(shownTitle())) + 2 * tabHorizontalPadding, qCeil(metrics.height()) + 2 * tabVerticalPadding};
}

QSize MetricTabButton::minimumSizeHint() const
{
    const QSize natural = sizeHint();
    return {qCeil((natural.width() - 2 * tabHorizontalPadding) * leastScale) + 2 * tabHorizontalPadding, natural.height()};
}

void MetricTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(tabRadius);
    if (isChecked())
        painter.fillPath(shape.path(rect()), ThemeSurface::cardFill());
    if (hasFocus())
        SurfacePainter::strokeInsideEdge(painter, shape, rect(), ThemeSurface::withOpacity(ThemeSurface::accent(), 0.6), 1.5);
    const QFont font = titleFont();
    const QRectF box = QRectF(rect()).adjusted(tabHorizontalPadding, tabVerticalPadding, -tabHorizontalPadding, -tabVerticalPadding);
    painter.setPen(isChecked() ? ThemeSurface::accentText() : ThemeSurface::secondaryText());
    FittedTextLine::draw(painter, box, font, FittedTextLine::fit(font, shownTitle(), box.width(), leastScale), Qt::AlignHCenter);
}

void MetricTabButton::retitle()
{
    const QString full = title(metric_, SettingsLook::language(this), disk_);
    setText(shownTitle());
    setToolTip(full);
    setAccessibleName(full);
    updateGeometry();
    update();
}

bool MetricTabButton::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return QAbstractButton::event(event);
}

MetricTabBar::MetricTabBar(DiskKind disk, QWidget* parent) : SettingsInsetBox(10, QMargins(inset, inset, inset, inset), parent)
{
    setObjectName(QStringLiteral("panel-tabs"));
    setFill(ThemeSurface::rowHover());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const StatusMetric metric : StatusMetrics::allCases) {
        auto* tab = new MetricTabButton(metric, disk, this);
        connect(tab, &QAbstractButton::clicked, this, [this, metric] {
            setSelected(metric);
            Q_EMIT metricChosen(metric);
        });
        tabs_.push_back(tab);
    }
    tab(selected_)->setChecked(true);
}

void MetricTabBar::setSelected(StatusMetric metric)
{
    selected_ = metric;
    for (MetricTabButton* each : tabs_)
        each->setChecked(each->statusMetric() == metric);
    update();
}

QSize MetricTabBar::spanOf(QSize (MetricTabButton::*measure)() const) const
{
    int widest = 0;
    int height = 0;
    for (const MetricTabButton* each : tabs_) {
        widest = std::max(widest, (each->*measure)().width());
        height = std::max(height, (each->*measure)().height());
    }
    // Equal shares: every tab as wide as the widest one needs.
    const int count = int(tabs_.size());
    return {count * widest + (count - 1) * spacing + 2 * inset, height + 2 * inset};
}

QSize MetricTabBar::sizeHint() const { return spanOf(&MetricTabButton::sizeHint); }

QSize MetricTabBar::minimumSizeHint() const { return spanOf(&MetricTabButton::minimumSizeHint); }

void MetricTabBar::place()
{
    const int count = int(tabs_.size());
    const qreal share = (width() - 2 * inset - (count - 1) * spacing) / qreal(count);
    const int height = this->height() - 2 * inset;
    for (int i = 0; i < count; ++i) {
        const int left = inset + qRound(i * (share + spacing));
        const int right = inset + qRound(i * (share + spacing) + share);
        tabs_[i]->setGeometry(left, inset, right - left, height);
    }
}

void MetricTabBar::resizeEvent(QResizeEvent* event)
{
    SettingsInsetBox::resizeEvent(event);
    place();
}

void MetricTabBar::paintEvent(QPaintEvent* event)
{
    SettingsInsetBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF selected = tab(selected_)->geometry();
    SurfacePainter::paintShadow(painter, SurfaceShape::roundedRect(tabRadius), selected, SurfacePainter::shadowColor(0.06), 2,
                                QPointF(0, 1));
}
