/*
 * Tracks whether the pointer is over a control by filtering its events, and lets others ask
 * whether a window has such a control under the pointer.
 */
#include "NimbraApp/Views/Design/PointerHold.h"

#include <QEvent>
#include <QWidget>

PointerHold::PointerHold(QWidget* control) : QObject(control)
{
    control->installEventFilter(this);
}

PointerHold* PointerHold::activeIn(const QWidget* anyWidgetOfTheWindow)
{
    if (anyWidgetOfTheWindow == nullptr)
        return nullptr;
    // Each hold is a child of its control, so a recursive search from the window finds it.
    for (PointerHold* hold : anyWidgetOfTheWindow->window()->findChildren<PointerHold*>())
        if (hold->isActive())
            return hold;
    return nullptr;
}

bool PointerHold::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        active_ = true;
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        // Leave and Hide can both arrive for one visit; the flag makes released() fire once. It is
        // cleared first, so activeIn() called from a slot skips this hold.
        if (active_) {
            active_ = false;
            Q_EMIT released();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
