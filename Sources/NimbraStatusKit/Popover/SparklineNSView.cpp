/*
 * Scales a history of readings into a filled line graph and paints it. The setters store their
 * input and schedule a repaint. On that repaint paintEvent hands the stored values, the ceiling
 * and the widget's size to linePoints, which does the scaling and reads no member. What comes back
 * is filled down to the bottom edge and then stroked; with no points only the background shows.
 */
#include "NimbraStatusKit/Popover/SparklineNSView.h"

#include "NimbraStatusKit/Popover/PopoverStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Keeps the divisor in heightShare above zero. A history of zeros scaled to its own largest value
// would otherwise compute 0/0; with this it lies on the bottom edge.
constexpr double smallestTop = 0x1p-52;

double heightShare(double value, double top)
{
    const double ratio = value / top;
    // NaN is tested first because its comparisons are all false, so clamp would not bring it into
    // range.
    return std::isnan(ratio) ? 0.0 : std::clamp(ratio, 0.0, 1.0);
}

} // namespace

SparklineNSView::SparklineNSView(QWidget* parent) : QWidget(parent), lineColor_(PopoverStyle::accent)
{
    setFixedHeight(fixedHeight);
}

void SparklineNSView::setValues(const QList<double>& values)
{
    if (values == values_)
        return;
    values_ = values;
    update();
}

void SparklineNSView::setCeiling(std::optional<double> ceiling)
{
    if (ceiling == ceiling_)
        return;
    ceiling_ = ceiling;
    update();
}

void SparklineNSView::setLineColor(const QColor& colour)
{
    lineColor_ = colour;
    update();
}

QList<QPointF> SparklineNSView::linePoints(const QList<double>& values, std::optional<double> ceiling, const QSizeF& size)
{
    if (values.size() < 2 || size.width() <= 0 || size.height() <= 0)
        return {};
    const double largest = *std::max_element(values.begin(), values.end());
    const double top = std::max(ceiling.value_or(largest), smallestTop);
    const double step = size.width() / steps;
    // Counts back from the right edge. In a width of 118 the step is 2, so 10 values start at 118
    // - 2 * 9 = 100, and 60 values start at 0.
    const double firstX = size.width() - step * static_cast<double>(values.size() - 1);
    QList<QPointF> points;
    points.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        points << QPointF(firstX + step * static_cast<double>(i), size.height() * (1.0 - heightShare(values[i], top)));
    return points;
}

void SparklineNSView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PopoverStyle::quaternaryFill(0.18));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    const QList<QPointF> points = linePoints(values_, ceiling_, QSizeF(size()));
    if (points.isEmpty())
        return;
    QPainterPath line(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        line.lineTo(points[i]);
    // A copy, so that the stroke below follows only the open line and not the sides and bottom
    // that close the area.
    QPainterPath area = line;
    area.lineTo(width(), height());
    area.lineTo(points.first().x(), height());
    area.closeSubpath();
    painter.fillPath(area, PopoverStyle::withAlpha(lineColor_, 0.22));
    QPen pen(lineColor_, 1.5);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(line, pen);
}
