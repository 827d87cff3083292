#pragma once

#include "NimbraApp/Views/Health/HardwareMetricItem.h"

#include <QWidget>

#include <vector>

// Labelled figures two to a row, each cell half the width (a lone last cell keeps its half, beside
// an empty filler), rows `rowSpacing` apart and cells 12 apart. A cell shows its title over its
// value, each on one line; a line that does not fit is elided and the cell's tooltip gives both
// in full. Assistive technologies read each cell as one element. An empty list draws nothing.
// GUI thread only.
class HealthMetricGrid : public QWidget {
    Q_OBJECT
public:
    HealthMetricGrid(std::vector<HardwareMetricItem> items, int rowSpacing, QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<HardwareMetricItem>& items() const { return items_; }
    [[nodiscard]] int rowCount() const { return static_cast<int>((items_.size() + 1) / 2); }
    // The cell of item `index`, null past the end.
    [[nodiscard]] QWidget* cell(std::size_t index) const;

private:
    std::vector<HardwareMetricItem> items_;
    std::vector<QWidget*> cells_;
};
