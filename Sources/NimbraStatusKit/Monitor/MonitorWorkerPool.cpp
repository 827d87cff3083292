#include "NimbraStatusKit/Monitor/MonitorWorkerPool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

QThreadPool& pool()
{
    static QThreadPool shared;
    static const bool configured = [] {
        shared.setMaxThreadCount(MonitorWorkerPool::maximumThreads);
        shared.setThreadPriority(QThread::LowPriority);
        shared.setObjectName(QStringLiteral("korvane.monitor.workers"));
        // The reads use objects that last until the process ends, some made on a worker after this
        // pool (the shared sensor reader): as statics go in the reverse order of their making,
        // those would go first while a read still ran through them. The work therefore ends when
        // the application object goes, before any static does.
        qAddPostRoutine([] { shared.waitForDone(); });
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
