#pragma once

#include <QWidget>

#include <vector>

// Items in reading order on a grid of equal columns: the first of the given column counts whose
// cells (equal shares of the width) are at least as wide as every item's natural width, else the
// last count. A cell of the last row without an item stays empty, so the items above keep their
// width. Each row is as tall as its tallest item at the cell's width, items at the top of their
// cells; never lower than the widget's minimum height. GUI thread only.
class SettingsColumnGrid : public QWidget {
    Q_OBJECT
public:
    // `columnChoices` from the widest arrangement to the fallback; none is read as one column.
    SettingsColumnGrid(std::vector<int> columnChoices, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);

    // Takes ownership of the items; the earlier ones are deleted.
    void setItems(std::vector<QWidget*> items);
    [[nodiscard]] const std::vector<QWidget*>& items() const { return items_; }
    [[nodiscard]] int columnsFor(int width) const;
    [[nodiscard]] int columns() const { return columnsFor(width()); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] int cellWidth(int width, int columns) const;
    [[nodiscard]] int widestItem() const;
    [[nodiscard]] static int heightAt(const QWidget* item, int width);
    [[nodiscard]] std::vector<int> rowHeights(int width) const;
    void place();

    std::vector<int> choices_;
    int columnSpacing_;
    int rowSpacing_;
    std::vector<QWidget*> items_;
};
