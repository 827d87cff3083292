/*
 * Lays labelled figures out in a two-column grid. The constructor walks the items in pairs, builds
 * one row per pair with a self-painting cell for each item, and keeps the cells in item order for
 * lookup by index. A cell measures itself with the same two fonts it paints with, so its size
 * hint, tooltip test and drawing have to change together.
 */
#include "NimbraApp/Views/Health/HealthMetricGrid.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/StackLayout.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

QFont metricTitleFont() { return AppFont::font(AppFont::TextStyle::caption2); }
QFont metricValueFont() { return AppFont::font(AppFont::TextStyle::caption, QFont::Medium); }

// One figure: its title over its value, both from the left edge.
class MetricCell : public QWidget {
public:
    MetricCell(HardwareMetricItem item, QWidget* parent) : QWidget(parent), item_(std::move(item))
    {
        // Ignored lets the layout set the width whatever the text's length; with the equal stretch
        // in each row, a long value cannot take space from its neighbour.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAccessibleName(item_.title + QStringLiteral(": ") + item_.value);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF title(metricTitleFont()), value(metricValueFont());
        const qreal width = std::max(title.horizontalAdvance(item_.title), value.horizontalAdvance(item_.value));
        // The 1 is the gap between the lines. paintEvent starts the value at title.height() + 1,
        // so the two must agree or the value is cut off.
        return {qCeil(width), qCeil(title.height() + 1 + value.height())};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Compares the wider of the two lines, rounded up: a 30-wide title over a 45.2-wide value
        // needs 46 to count as fitting.
        const bool fits = sizeHint().width() <= width();
        setToolTip(fits ? QString() : accessibleName());
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetricsF title(metricTitleFont()), value(metricValueFont());
        painter.setFont(metricTitleFont());
        painter.setPen(ThemeSurface::tertiaryText());
        painter.drawText(QRectF(0, 0, width(), title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         title.elidedText(item_.title, Qt::ElideRight, width()));
        painter.setFont(metricValueFont());
        painter.setPen(item_.valueColor);
        painter.drawText(QRectF(0, title.height() + 1, width(), value.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         value.elidedText(item_.value, Qt::ElideRight, width()));
    }

private:
    HardwareMetricItem item_;
};

QWidget* filler(QWidget* parent)
{
    auto* empty = new QWidget(parent);
    empty->setFixedHeight(1);
    empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return empty;
}

} // namespace

HealthMetricGrid::HealthMetricGrid(std::vector<HardwareMetricItem> items, int rowSpacing, QWidget* parent)
    : QWidget(parent), items_(std::move(items))
{
    auto* column = StackLayout::column(this, rowSpacing);
    for (std::size_t i = 0; i < items_.size(); i += 2) {
        auto* row = StackLayout::row(12);
        for (std::size_t j = i; j < i + 2; ++j) {
            // With five items the last pass has i = 4, so j = 5 gets the filler. Fillers stay out
            // of cells_, which keeps its indexes equal to those of items_.
            QWidget* cell = j < items_.size() ? new MetricCell(items_[j], this) : filler(this);
            if (j < items_.size())
                cells_.push_back(cell);
            row->addWidget(cell, 1, Qt::AlignTop);
        }
        column->addLayout(row);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* HealthMetricGrid::cell(std::size_t index) const { return index < cells_.size() ? cells_[index] : nullptr; }
