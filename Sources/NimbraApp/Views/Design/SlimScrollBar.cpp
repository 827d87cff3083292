/*
 * Styles a given scroll bar through a style sheet, which replaces one set on that bar before.
 */
#include "NimbraApp/Views/Design/SlimScrollBar.h"

#include <QScrollBar>

void makeSlim(QScrollBar* bar)
{
    // Margins read top, right, bottom, left, so the side without a gap is the left of a vertical
    // bar and the top of a horizontal one. The 24px minimum keeps the handle graspable when the
    // content is very long.
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 2px 2px 2px; }"
        "QScrollBar::handle { background: rgba(100, 116, 139, 0.45); border-radius: 3px; }"
        "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: rgba(71, 85, 105, 0.6); }"
        "QScrollBar::handle:vertical { min-height: 24px; }"
        "QScrollBar::handle:horizontal { min-width: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
}

