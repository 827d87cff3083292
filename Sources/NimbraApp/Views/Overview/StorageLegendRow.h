#pragma once

#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Overview/StorageOverviewModel.h"

class QLabel;

// One legend row of the storage breakdown: the category's dot, short title (with a note under it
// when some of its figure counts in another category), share and size. A
// plain button that opens the category; its owner turns its hover into the shared hovered
// category. GUI thread only.
class StorageLegendRow : public PlainButton {
    Q_OBJECT
public:
    explicit StorageLegendRow(QWidget* parent = nullptr);

    void setRow(const StorageOverviewModel::LegendRow& row);
    [[nodiscard]] const StorageOverviewModel::LegendRow& row() const { return row_; }

private:
    StorageOverviewModel::LegendRow row_;
    QWidget* dot_;
    QLabel* title_;
    QLabel* note_; // under the title; hidden without a note
    QLabel* percent_;
    QLabel* size_;
};
