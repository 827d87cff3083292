#pragma once

#include <QObject>

#include <functional>

// Work for the GUI thread that should wait until what is pending is drawn: it runs after every
// event posted to the receiver's thread before it, and after the widgets' repaints posted later
// (they are posted at Qt::LowEventPriority, the work below it), so that a list just laid out is
// painted before work that competes with the painting for the processor starts. Call on the
// receiver's thread; the work is dropped when the receiver is destroyed first.
namespace LaterTurn {

void post(QObject* receiver, std::function<void()> work);

} // namespace LaterTurn
