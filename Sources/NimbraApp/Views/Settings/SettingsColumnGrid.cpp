#include "NimbraApp/Views/Settings/SettingsColumnGrid.h"

#include <QEvent>

#include <algorithm>
#include <numeric>

SettingsColumnGrid::SettingsColumnGrid(std::vector<int> columnChoices, int columnSpacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), choices_(std::move(columnChoices)), columnSpacing_(columnSpacing), rowSpacing_(rowSpacing)
{
    if (choices_.empty())
        choices_.push_back(1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SettingsColumnGrid::setItems(std::vector<QWidget*> items)
{
    for (QWidget* old : items_)
        delete old;
    items_ = std::move(items);
    for (QWidget* item : items_) {
        item->setParent(this);
        item->show();
    }
    updateGeometry();
    place();
}

int SettingsColumnGrid::cellWidth(int width, int columns) const
{
    return std::max(0, (width - (columns - 1) * columnSpacing_) / columns);
}

int SettingsColumnGrid::widestItem() const
{
    int widest = 0;
    for (const QWidget* item : items_)
        widest = std::max(widest, item->sizeHint().width());
    return widest;
}

int SettingsColumnGrid::columnsFor(int width) const
{
    const int widest = widestItem();
    for (const int columns : choices_)
        if (cellWidth(width, columns) >= widest)
            return columns;
    return choices_.back();
}

int SettingsColumnGrid::heightAt(const QWidget* item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

std::vector<int> SettingsColumnGrid::rowHeights(int width) const
{
    const int columns = columnsFor(width);
    const int cell = cellWidth(width, columns);
    std::vector<int> heights((items_.size() + columns - 1) / columns, 0);
    for (size_t i = 0; i < items_.size(); ++i)
        heights[i / columns] = std::max(heights[i / columns], heightAt(items_[i], cell));
    return heights;
}

int SettingsColumnGrid::heightForWidth(int width) const
{
    const std::vector<int> heights = rowHeights(width);
    if (heights.empty())
        return minimumHeight();
    const int rows = std::accumulate(heights.begin(), heights.end(), 0) + int(heights.size() - 1) * rowSpacing_;
    return std::max(minimumHeight(), rows);
}

QSize SettingsColumnGrid::sizeHint() const
{
    const int columns = std::min<int>(choices_.front(), std::max<int>(1, int(items_.size())));
    const int width = columns * widestItem() + (columns - 1) * columnSpacing_;
    return {width, heightForWidth(width)};
}

QSize SettingsColumnGrid::minimumSizeHint() const
{
    int width = 0;
    for (const QWidget* item : items_)
        width = std::max(width, item->minimumSizeHint().width());
    const int columns = choices_.back();
    width = columns * width + (columns - 1) * columnSpacing_;
    return {width, heightForWidth(width)};
}

void SettingsColumnGrid::place()
{
    const int columns = columnsFor(width());
    const int cell = cellWidth(width(), columns);
    const std::vector<int> heights = rowHeights(width());
    int y = 0;
    for (size_t row = 0; row < heights.size(); ++row) {
        for (int column = 0; column < columns; ++column) {
            const size_t index = row * columns + column;
            if (index >= items_.size())
                break;
            QWidget* item = items_[index];
            item->setGeometry(column * (cell + columnSpacing_), y, cell, heightAt(item, cell));
        }
        y += heights[row] + rowSpacing_;
    }
}

void SettingsColumnGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool SettingsColumnGrid::event(QEvent* event)
{
    // An item's natural size changes with its texts (language, state): measure again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}
