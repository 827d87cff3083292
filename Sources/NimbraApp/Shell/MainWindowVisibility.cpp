/*
 * Stores the new value before signalling, so slots calling isVisible() already see it.
 */
#include "NimbraApp/Shell/MainWindowVisibility.h"

void MainWindowVisibility::setIsVisible(bool visible)
{
    if (visible == isVisible_)
        return;
    isVisible_ = visible;
    Q_EMIT isVisibleChanged(visible);
}
