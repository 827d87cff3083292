#include "NimbraApp/ViewModels/StoreWorkerPool.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <latch>
#include <memory>
#include <mutex>

namespace {

QThreadPool& pool();

// Work still running when the program ends (a search the last click started) must be over before
// the tables it reads, function statics made after the pool, are destroyed: the pool's own
// destructor runs after theirs. Bounded, as a task may wait for the GUI thread that waits here.
void drainStoreWorkers()
{
    pool().waitForDone(5000);
}

QThreadPool& pool()
{
    static QThreadPool shared;
    static const bool configured = [] {
        shared.setMaxThreadCount(StoreWorkerPool::maximumThreads);
        shared.setObjectName(QStringLiteral("korvane.store.workers"));
        // A scan starts a dozen steps at once; threads made again for each scan would hold up its
        // first steps while they start.
        shared.setExpiryTimeout(-1);
        qAddPostRoutine(drainStoreWorkers);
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

void StoreWorkerPool::prepare(int threads)
{
    static std::mutex mutex;
    static int prepared = 0;
    const std::lock_guard lock(mutex);
    const int wanted = std::min(threads, maximumThreads) - prepared;
    if (wanted <= 0)
        return;
    // Each task holds its thread until all have one, so that every task gets a thread of its own.
    const auto allStarted = std::make_shared<std::latch>(wanted);
    for (int i = 0; i < wanted; ++i)
        pool().start([allStarted] { allStarted->arrive_and_wait(); });
    prepared += wanted;
}
