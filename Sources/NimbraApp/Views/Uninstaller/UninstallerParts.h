#pragma once

#include <QMargins>
#include <QSizePolicy>

class QWidget;

// How the uninstaller's panes put their parts together. GUI thread only.
namespace UninstallerParts {

// Expanding in width, as tall as the content needs at that width.
[[nodiscard]] QSizePolicy wrappingPolicy();

// Lays `leading` and `trailing` (children of `host`) out on `host` in the first arrangement that
// fits: one row with at least 8 points between them, else `leading` above `trailing`, which sits
// at the trailing edge (or the leading edge with `trailingLeads`).
void arrangeInFittingRow(QWidget* host, QWidget* leading, QWidget* trailing, QMargins margins, int rowSpacing,
                         bool trailingLeads = false);

// The tinted band at the bottom of a card with a status (or summary) and its buttons.
[[nodiscard]] QWidget* footerBar(QWidget* status, QWidget* buttons, QWidget* parent, int rowSpacing = 8,
                                 QMargins margins = QMargins(12, 12, 12, 12));

// A detail pane's column: the header, a divider, the scrolling body, a divider and the footer.
[[nodiscard]] QWidget* paneColumn(QWidget* header, QWidget* body, QWidget* footer, QWidget* parent);

} // namespace UninstallerParts
