#include "NimbraApp/ViewModels/StoreWorkerPool.h"

#include <QThreadPool>

namespace {

QThreadPool& pool()
{
    static QThreadPool shared;
    static const bool configured = [] {
        shared.setMaxThreadCount(StoreWorkerPool::maximumThreads);
        shared.setObjectName(QStringLiteral("korvane.store.workers"));
        return true;
    }();
    Q_UNUSED(configured);
    return shared;
}

} // namespace

void StoreWorkerPool::start(std::function<void()> work)
{
    pool().start(std::move(work));
}
