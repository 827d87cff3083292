#include "NimbraApp/Views/Uninstaller/WrappingRowLayout.h"

#include <QWidget>

WrappingRowLayout::WrappingRowLayout(int spacing, int lineSpacing, QWidget* parent) : QLayout(parent), lineSpacing_(lineSpacing)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

WrappingRowLayout::~WrappingRowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* WrappingRowLayout::itemAt(int index) const { return items_.value(index, nullptr); }

QLayoutItem* WrappingRowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize WrappingRowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize WrappingRowLayout::minimumSize() const
{
    QSize widest;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty())
            widest = widest.expandedTo(item->sizeHint());
    }
    const QMargins margins = contentsMargins();
    return widest + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int WrappingRowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void WrappingRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    std::vector<std::vector<QLayoutItem*>> lines(1);
    int x = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const int width = item->sizeHint().width();
        if (x > 0 && x + spacing() + width > area.width()) {
            lines.emplace_back();
            x = 0;
        }
        x += (x > 0 ? spacing() : 0) + width;
        lines.back().push_back(item);
    }
    int y = area.top();
    for (const auto& line : lines) {
        int height = 0;
        for (const QLayoutItem* item : line)
            height = std::max(height, item->sizeHint().height());
        int left = area.left();
        for (QLayoutItem* item : line) {
            const QSize size = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(left, y + (height - size.height()) / 2), size));
            left += size.width() + spacing();
        }
        y += height + lineSpacing_;
    }
    const QMargins margins = contentsMargins();
    return y - lineSpacing_ - area.top() + margins.top() + margins.bottom();
}
