/*
 * Runs the monitor's background work on one private thread pool of limited size and low priority,
 * set up on first use.
 */
#include "NimbraStatusKit/MonitorWorkerPool.h"

#include <QThreadPool>

namespace {

QThreadPool& pool()
{
    static QThreadPool shared;
    // A static initializer runs once, even when several threads call first.
    static const bool configured = [] {
        shared.setMaxThreadCount(MonitorWorkerPool::maximumThreads);
        shared.setThreadPriority(QThread::LowPriority);
        shared.setObjectName(QStringLiteral("korvane.monitor.workers"));
        return true;
    }();
    Q_UNUSED(configured);
    return shared;
}

} // namespace

void MonitorWorkerPool::start(std::function<void()> work)
{
    pool().start(std::move(work));
}

void MonitorWorkerPool::waitForDone()
{
    pool().waitForDone();
}
