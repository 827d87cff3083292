#pragma once

#include <QColor>
#include <QString>

// One labelled figure of the hardware-health card: the value comes already formatted with its
// unit. Items of one list have distinct titles.
struct HardwareMetricItem {
    QString title;
    QString value;
    QColor valueColor;

    friend bool operator==(const HardwareMetricItem&, const HardwareMetricItem&) = default;
};
