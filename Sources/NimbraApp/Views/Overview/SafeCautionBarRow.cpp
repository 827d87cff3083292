/*
 * Lays out one row of the chart as a fixed-width title, a two-segment bar that takes the remaining
 * width and a right-aligned total. The constructor sets the fonts, widths and segment colours that
 * stay the same, and setRow copies in everything that depends on the data or the hover state, so a
 * row can be updated repeatedly without rebuilding its widgets.
 */
#include "NimbraApp/Views/Overview/SafeCautionBarRow.h"

#include "NimbraApp/Views/Design/AnimatedSegmentBar.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QHBoxLayout>
#include <QLabel>

SafeCautionBarRow::SafeCautionBarRow(double labelWidth, double valueWidth, QWidget* parent) : PlainButton(parent)
{
    auto* content = new QWidget;
    auto* layout = OverviewStyle::row(content, 8);
    title_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::caption, QFont::Medium), ThemeSurface::primaryText());
    title_->setFixedWidth(static_cast<int>(labelWidth));
    AnimatedSegmentBar::Options options;
    options.primaryStyle = ThemeSurface::safe();
    options.secondaryStyle = ThemeSurface::caution();
    options.trackColor = ThemeSurface::cardSubtleFill();
    options.height = 11;
    options.minVisibleWidth = 6;
    bar_ = new AnimatedSegmentBar(options, content);
    value_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::caption, QFont::DemiBold), ThemeSurface::primaryText());
    value_->setFixedWidth(static_cast<int>(valueWidth));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(title_);
    layout->addWidget(bar_, 1);
    layout->addWidget(value_);
    // The 6-point side margin and the 8-point spacing add up to the 14 points in
    // SafeCautionChartModel::leadingInset and trailingInset. Changing either one alone moves the
    // bars off the gridlines.
    setContent(content, QMargins(6, 5, 6, 5));
    setCornerRadius(8);
}

void SafeCautionBarRow::setRow(const SafeCautionChartModel::BarRow& row)
{
    row_ = row;
    title_->setText(row.shortTitle);
    OverviewStyle::setTextColor(title_, OverviewStyle::color(row.labelColor));
    bar_->setFractions(row.safeFraction, row.cautionFraction);
    value_->setText(row.valueText);
    setHighlight(OverviewStyle::color(row.background), OverviewStyle::color(row.outline));
    setToolTip(row.tooltip);
    setAccessibleName(row.accessibilityLabel);
}
