/*
 * Builds a vertical scroll area whose viewport and content leave their backgrounds unfilled, so
 * what lies behind stays visible.
 */
#include "NimbraApp/Views/Design/PageScrollArea.h"

#include "NimbraApp/Views/Design/SlimScrollBar.h"

#include <QScrollArea>
#include <QScrollBar>

QScrollArea* pageScrollArea(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the viewport's width, which matters because no horizontal bar is offered
    // for reaching anything wider.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeSlim(scroll->verticalScrollBar());
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget turns the content's fill on.
    content->setAutoFillBackground(false);
    return scroll;
}
