/*
 * Sets up a list whose rows may differ in height and can be scrolled to the newest one.
 */
#include "NimbraApp/Views/Cleanup/OutcomeListView.h"

#include "NimbraApp/Views/Design/SlimScrollBar.h"
#include "NimbraApp/Views/Cleanup/CappedScrollArea.h"

#include <QScrollBar>

OutcomeListView::OutcomeListView(QWidget* parent) : QListView(parent)
{
    makeTransparent(this);
    setViewportMargins(0, 8, 0, 2);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    makeSlim(verticalScrollBar());
    // Lays the rows out again on a resize, since a delegate's row height can depend on the width.
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    verticalScrollBar()->setSingleStep(12);
}

void OutcomeListView::scrollToEnd()
{
    doItemsLayout();
    scrollToBottom();
}
