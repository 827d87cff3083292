#pragma once

#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Overview/SafeCautionChartModel.h"

class AnimatedSegmentBar;
class QLabel;

// One category's bar of the safe-versus-caution chart: the short title, the safe and caution
// segments on the chart's axis, and the total. A plain button (it opens the category); hovering it
// sets the shared hovered category through the owner. GUI thread only.
class SafeCautionBarRow : public PlainButton {
    Q_OBJECT
public:
    SafeCautionBarRow(double labelWidth, double valueWidth, QWidget* parent = nullptr);

    void setRow(const SafeCautionChartModel::BarRow& row);
    [[nodiscard]] const SafeCautionChartModel::BarRow& row() const { return row_; }
    [[nodiscard]] AnimatedSegmentBar* bar() const { return bar_; }

private:
    SafeCautionChartModel::BarRow row_;
    QLabel* title_;
    AnimatedSegmentBar* bar_;
    QLabel* value_;
};
