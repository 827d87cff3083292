#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "TestSupport/TestPatience.h"

#include <functional>

// Runs the event loop until the condition holds or the time is up; returns the condition's last
// answer. For tests that wait on queued calls, other processes, bus messages or sockets. The limit
// only bounds a hang (TestPatience): a sanitized build on a loaded machine can take a minute for
// what takes milliseconds otherwise, and a passing wait returns as soon as the condition holds.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = TestPatience::processMilliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while, for checks that something did not happen.
inline void spinEventLoop(int milliseconds)
{
    waitUntil([] { return false; }, milliseconds);
}

// Delivers every event posted to the calling thread so far (and those they post in turn), for
// checks right after a condition was seen that the events following it have also been handled.
inline void drainPostedEvents()
{
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents();
}
