/*
 * Turns Qt's events into window signals: a filter on the application object sees events before
 * their receivers do, and eventFilter reports those of top-level widgets. Activation of the whole
 * program comes from applicationStateChanged instead.
 */
#include "NimbraApp/Platform/WindowEventSource.h"

#include <QApplication>
#include <QWidget>
#include <QWindowStateChangeEvent>

WindowEventSource::WindowEventSource(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            Q_EMIT applicationDidBecomeActive();
    });
}

WindowEventSource::~WindowEventSource()
{
    // qApp is null once the application object is gone, and the filter went with it.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool WindowEventSource::canBecomeMain(const QWidget* window)
{
    return window != nullptr && window->isWindow() && window->windowType() == Qt::Window;
}

bool WindowEventSource::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow())
        return false;
    switch (event->type()) {
    case QEvent::WindowActivate:
        Q_EMIT windowDidBecomeMain(widget);
        break;
    case QEvent::WindowStateChange: {
        // The event carries the old state and the widget already has the new one; maximizing
        // leaves the minimized bit unchanged and emits nothing.
        const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        const bool isMinimized = widget->windowState() & Qt::WindowMinimized;
        if (wasMinimized && !isMinimized)
            Q_EMIT windowDidDeminiaturize(widget);
        else if (!wasMinimized && isMinimized)
            Q_EMIT windowDidMiniaturize(widget);
        break;
    }
    case QEvent::Close:
        Q_EMIT windowWillClose(widget);
        break;
    case QEvent::Hide:
        // A spontaneous hide comes from the window system, not from the program, so it does not
        // count as closing.
        if (!event->spontaneous() && canBecomeMain(widget))
            Q_EMIT windowWillClose(widget);
        break;
    default:
        break;
    }
    return false;
}
