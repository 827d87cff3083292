#include "NimbraApp/Views/Settings/DeveloperModuleGrid.h"

#include "NimbraApp/Views/Settings/DeveloperModuleChip.h"

#include <QEvent>

#include <algorithm>

DeveloperModuleGrid::DeveloperModuleGrid(std::vector<DeveloperModuleChip*> chips, QWidget* parent)
    : QWidget(parent), chips_(std::move(chips))
{
    setObjectName(QStringLiteral("module-chip-grid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (DeveloperModuleChip* chip : chips_)
        chip->setParent(this);
}

bool DeveloperModuleGrid::fitsTwoColumns(int width) const
{
    for (size_t i = 0; i < chips_.size(); i += 2) {
        int needed = chips_[i]->sizeHint().width();
        if (i + 1 < chips_.size())
            needed += spacing + chips_[i + 1]->sizeHint().width();
        if (needed > width)
            return false;
    }
    return true;
}

int DeveloperModuleGrid::chipHeight() const
{
    int height = 0;
    for (const DeveloperModuleChip* chip : chips_)
        height = std::max(height, chip->sizeHint().height());
    return height;
}

int DeveloperModuleGrid::heightForWidth(int width) const
{
    const int count = int(chips_.size());
    const int rows = fitsTwoColumns(width) ? (count + 1) / 2 : count;
    return rows == 0 ? 0 : rows * chipHeight() + (rows - 1) * spacing;
}

QSize DeveloperModuleGrid::sizeHint() const
{
    int width = 0;
    for (size_t i = 0; i < chips_.size(); i += 2) {
        int row = chips_[i]->sizeHint().width();
        if (i + 1 < chips_.size())
            row += spacing + chips_[i + 1]->sizeHint().width();
        width = std::max(width, row);
    }
    return {width, heightForWidth(width)};
}

QSize DeveloperModuleGrid::minimumSizeHint() const
{
    int width = 0;
    for (const DeveloperModuleChip* chip : chips_)
        width = std::max(width, chip->minimumSizeHint().width());
    return {width, heightForWidth(width)};
}

void DeveloperModuleGrid::place()
{
    const int width = this->width();
    const int height = chipHeight();
    if (!fitsTwoColumns(width)) {
        for (size_t i = 0; i < chips_.size(); ++i)
            chips_[i]->setGeometry(0, int(i) * (height + spacing), width, height);
        return;
    }
    const int shared = (width - spacing) / 2;
    for (size_t i = 0; i < chips_.size(); i += 2) {
        const int y = int(i / 2) * (height + spacing);
        if (i + 1 >= chips_.size()) {
            chips_[i]->setGeometry(0, y, shared, height);
            continue;
        }
        int left = shared;
        if (chips_[i]->sizeHint().width() > shared)
            left = chips_[i]->sizeHint().width();
        else if (chips_[i + 1]->sizeHint().width() > width - spacing - shared)
            left = width - spacing - chips_[i + 1]->sizeHint().width();
        chips_[i]->setGeometry(0, y, left, height);
        chips_[i + 1]->setGeometry(left + spacing, y, width - spacing - left, height);
    }
}

void DeveloperModuleGrid::refit()
{
    updateGeometry();
    place();
}

void DeveloperModuleGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool DeveloperModuleGrid::event(QEvent* event)
{
    // A chip's natural width changes with its texts (language, state): measure again.
    if (event->type() == QEvent::LayoutRequest)
        refit();
    return QWidget::event(event);
}
