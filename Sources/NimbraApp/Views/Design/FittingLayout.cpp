#include "NimbraApp/Views/Design/FittingLayout.h"

#include <QWidget>

#include <algorithm>

FittingLayout::FittingLayout(Arrangement wide, Arrangement narrow, QWidget* parent)
    : QLayout(parent), wideArrangement_(std::move(wide)), narrowArrangement_(std::move(narrow))
{
    setContentsMargins(0, 0, 0, 0);
}

FittingLayout::~FittingLayout()
{
    for (QLayoutItem* item : items_)
        delete item;
}

void FittingLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FittingLayout::itemAt(int index) const { return items_.value(index, nullptr); }

QLayoutItem* FittingLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

bool FittingLayout::isVisible(int widget) const
{
    const QLayoutItem* item = itemAt(widget);
    return item != nullptr && !item->isEmpty();
}

int FittingLayout::idealRowWidth(const Row& row, int spacing) const
{
    int width = 0;
    int entries = 0;
    for (const Entry& entry : row) {
        if (entry.widget >= 0 && !isVisible(entry.widget))
            continue;
        width += entry.widget >= 0 ? items_[entry.widget]->sizeHint().width() : entry.gap;
        ++entries;
    }
    return width + std::max(0, entries - 1) * spacing;
}

bool FittingLayout::fitsWide(int width) const
{
    for (const Row& row : wideArrangement_.rows) {
        if (idealRowWidth(row, wideArrangement_.spacing) > width)
            return false;
    }
    return true;
}

const FittingLayout::Arrangement& FittingLayout::chosen(int width) const
{
    return fitsWide(width) ? wideArrangement_ : narrowArrangement_;
}

std::vector<FittingLayout::Placed> FittingLayout::placeRow(const Row& row, int spacing, int width) const
{
    std::vector<Entry> shown;
    for (const Entry& entry : row) {
        if (entry.widget < 0 || isVisible(entry.widget))
            shown.push_back(entry);
    }
    std::vector<int> widths;
    int used = std::max(0, int(shown.size()) - 1) * spacing;
    int expanding = 0;
    int gaps = 0;
    for (const Entry& entry : shown) {
        const int w = entry.widget >= 0 ? items_[entry.widget]->sizeHint().width() : entry.gap;
        widths.push_back(w);
        used += w;
        if (entry.widget >= 0 && (items_[entry.widget]->expandingDirections() & Qt::Horizontal))
            ++expanding;
        gaps += entry.widget < 0 ? 1 : 0;
    }
    int leftover = width - used;
    for (std::size_t i = 0; i < shown.size() && leftover < 0; ++i) {
        if (shown[i].widget < 0)
            continue;
        const QLayoutItem* item = items_[shown[i].widget];
        if (item->widget() != nullptr && item->widget()->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
            continue;
        const int give = std::min(-leftover, widths[i] - item->minimumSize().width());
        if (give > 0) {
            widths[i] -= give;
            leftover += give;
        }
    }
    const int receivers = expanding > 0 ? expanding : gaps;
    std::vector<Placed> placed;
    int x = 0;
    int handed = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const bool receives = leftover > 0
                              && (expanding > 0 ? shown[i].widget >= 0
                                                      && (items_[shown[i].widget]->expandingDirections() & Qt::Horizontal)
                                                : shown[i].widget < 0);
        int w = widths[i];
        if (receives && receivers > 0) {
            const int extra = leftover / receivers + (handed < leftover % receivers ? 1 : 0);
            ++handed;
            w += extra;
        }
        placed.push_back({shown[i].widget, x, w});
        x += w + spacing;
    }
    return placed;
}

int FittingLayout::rowHeight(const std::vector<Placed>& placed) const
{
    int height = 0;
    for (const Placed& p : placed) {
        if (p.widget < 0)
            continue;
        const QLayoutItem* item = items_[p.widget];
        height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(p.width) : item->sizeHint().height());
    }
    return height;
}

int FittingLayout::arrange(const Arrangement& arrangement, const QRect& area, bool apply) const
{
    int y = area.top();
    bool first = true;
    for (const Row& row : arrangement.rows) {
        const std::vector<Placed> placed = placeRow(row, arrangement.spacing, area.width());
        const bool empty = std::none_of(placed.begin(), placed.end(), [](const Placed& p) { return p.widget >= 0; });
        if (empty)
            continue;
        if (!first)
            y += arrangement.rowSpacing;
        first = false;
        const int height = rowHeight(placed);
        if (apply) {
            for (const Placed& p : placed) {
                if (p.widget < 0)
                    continue;
                QLayoutItem* item = items_[p.widget];
                const int h = std::min(height, item->hasHeightForWidth() ? item->heightForWidth(p.width) : item->sizeHint().height());
                item->setGeometry(QRect(area.left() + p.x, y + (height - h) / 2, p.width, h));
            }
        }
        y += height;
    }
    return y - area.top();
}

QSize FittingLayout::sizeHint() const
{
    int width = 0;
    for (const Row& row : wideArrangement_.rows)
        width = std::max(width, idealRowWidth(row, wideArrangement_.spacing));
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

QSize FittingLayout::minimumSize() const
{
    int width = 0;
    for (const Row& row : narrowArrangement_.rows) {
        int rowWidth = 0;
        for (const Entry& entry : row) {
            if (entry.widget >= 0 && isVisible(entry.widget))
                rowWidth += items_[entry.widget]->minimumSize().width();
        }
        width = std::max(width, rowWidth);
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), 0};
}

int FittingLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    return arrange(chosen(inner), QRect(0, 0, inner, 0), false) + m.top() + m.bottom();
}

void FittingLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    wide_ = fitsWide(area.width());
    (void)arrange(wide_ ? wideArrangement_ : narrowArrangement_, area, true);
}
