#include "NimbraStatusKit/Popover/MetricRowNSView.h"

#include "NimbraStatusKit/Drawing/ElidedTextLine.h"
#include "NimbraStatusKit/Popover/PopoverSectionHelpers.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"

#include <QHBoxLayout>

namespace {

constexpr int dotSize = 8;

} // namespace

MetricRowNSView::MetricRowNSView(const QString& title, const QString& value, const std::optional<QColor>& swatch,
                                 bool truncatesValue, QWidget* parent)
    : QWidget(parent), titleLabel_(new ElidedTextLine(Qt::ElideRight)),
      valueLabel_(new ElidedTextLine(truncatesValue ? Qt::ElideMiddle : Qt::ElideRight))
{
    setObjectName(QStringLiteral("metricRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (swatch)
        row->addWidget(PopoverSectionHelpers::makeDot(dotSize, *swatch));
    titleLabel_->setText(title);
    titleLabel_->setFont(PopoverStyle::systemFont(PopoverStyle::smallFontSize + 1));
    titleLabel_->setColor(PopoverStyle::label);
    valueLabel_->setText(value);
    valueLabel_->setFont(PopoverStyle::monospacedDigitFont(PopoverStyle::smallFontSize + 1));
    valueLabel_->setColor(PopoverStyle::secondaryLabel);
    // The side that gives way may shrink to nothing; the other keeps its whole text.
    titleLabel_->setSizePolicy(truncatesValue ? QSizePolicy::Minimum : QSizePolicy::Preferred, QSizePolicy::Fixed);
    valueLabel_->setSizePolicy(truncatesValue ? QSizePolicy::Preferred : QSizePolicy::Minimum, QSizePolicy::Fixed);
    row->addWidget(titleLabel_);
    row->addStretch(1);
    row->addWidget(valueLabel_);
    setAccessibleName(title + QStringLiteral(", ") + value);
}

int MetricRowNSView::arrangedViewCount() const { return layout()->count(); }
