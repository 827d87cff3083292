#include "NimbraStatusKit/Popover/PopoverPlacement.h"

#include <algorithm>

namespace PopoverPlacement {

namespace {

// One axis of the frame: the start of a span of `length` within [low, high), wanted at `start`.
int clampedStart(int start, int length, int low, int high) { return std::clamp(start, low, std::max(low, high - length)); }

// The start across the edge: right after the item, or right before it, kept within [low, high).
int besideItem(int itemStart, int itemEnd, int length, int low, int high, bool after)
{
    return clampedStart(after ? itemEnd + anchorGap : itemStart - anchorGap - length, length, low, high);
}

} // namespace

Edge edgeOf(const QRect& anchor, const QRect& available)
{
    // Beside the area: the panel the item sits in reserves room there.
    const QPoint centre = anchor.center();
    if (centre.y() < available.top())
        return Edge::top;
    if (centre.y() > available.bottom())
        return Edge::bottom;
    if (centre.x() < available.left())
        return Edge::left;
    if (centre.x() > available.right())
        return Edge::right;
    // Within it: the edge the item touches (less than its own size away), top and bottom first,
    // as an item in a corner mostly sits in a horizontal panel; else the nearer of top and bottom.
    if (anchor.top() - available.top() < anchor.height())
        return Edge::top;
    if (available.bottom() - anchor.bottom() < anchor.height())
        return Edge::bottom;
    if (anchor.left() - available.left() < anchor.width())
        return Edge::left;
    if (available.right() - anchor.right() < anchor.width())
        return Edge::right;
    return centre.y() - available.top() <= available.bottom() - centre.y() ? Edge::top : Edge::bottom;
}

QRect frame(const QRect& anchor, const QSize& size, const QRect& available)
{
    const QSize fitted(std::min(size.width(), available.width()), std::min(size.height(), available.height()));
    const int left = available.left();
    const int right = available.left() + available.width();
    const int top = available.top();
    const int bottom = available.top() + available.height();
    const int itemRight = anchor.left() + anchor.width();
    const int itemBottom = anchor.top() + anchor.height();
    const Edge edge = edgeOf(anchor, available);
    if (edge == Edge::top || edge == Edge::bottom) {
        const int x = clampedStart(anchor.center().x() - fitted.width() / 2, fitted.width(), left, right);
        const int y = besideItem(anchor.top(), itemBottom, fitted.height(), top, bottom, edge == Edge::top);
        return {QPoint(x, y), fitted};
    }
    const int x = besideItem(anchor.left(), itemRight, fitted.width(), left, right, edge == Edge::left);
    const int y = clampedStart(anchor.center().y() - fitted.height() / 2, fitted.height(), top, bottom);
    return {QPoint(x, y), fitted};
}

} // namespace PopoverPlacement
