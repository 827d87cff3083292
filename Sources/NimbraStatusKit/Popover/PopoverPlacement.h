#pragma once

#include <QRect>
#include <QSize>

// Where a status item's popup goes, worked out from the item's place, the popup's size and the
// screen's available area (the screen less the panels that reserve room), all in global
// coordinates. The popup opens on the side of the item that faces the rest of the screen: below
// an item on the top edge, above one on the bottom edge, to the right of one on the left edge and
// to the left of one on the right edge, centred on the item along that edge. An item within the
// available area (a tray that reserves no room) is on the edge it touches, top and bottom first;
// one away from every edge (the pointer) counts as on the nearer of the top and bottom. The frame always lies within the available area: moved along the edge, or
// over the item when its side cannot hold it, and cut to the area's height and width when it is
// larger.
namespace PopoverPlacement {

// The space left between the item and the popup.
inline constexpr int anchorGap = 4;

enum class Edge { top, bottom, left, right };

// The edge of the screen the item sits on, as the popup sees it.
[[nodiscard]] Edge edgeOf(const QRect& anchor, const QRect& available);

// The popup's frame: its top-left corner, and its size cut to the available area.
[[nodiscard]] QRect frame(const QRect& anchor, const QSize& size, const QRect& available);

} // namespace PopoverPlacement
