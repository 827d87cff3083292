#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"

#include "NimbraCore/Platform/Processes/ProcessorCount.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>

SizingWorkerPool::SizingWorkerPool(int threadCount)
{
    threads_.reserve(size_t(std::max(threadCount, 1)));
    for (int i = 0; i < std::max(threadCount, 1); ++i)
        threads_.emplace_back([this] { threadLoop(); });
}

SizingWorkerPool::~SizingWorkerPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

namespace {

std::atomic<SizingWorkerPool*> sharedPool{nullptr};
std::mutex sharedPoolMutex;
std::once_flag forkHandler;

} // namespace

SizingWorkerPool& SizingWorkerPool::shared()
{
    if (SizingWorkerPool* pool = sharedPool.load(std::memory_order_acquire))
        return *pool;
    std::call_once(forkHandler, [] {
        // In the child the parent's pool is left as it was (its memory stays, unused).
        ::pthread_atfork(nullptr, nullptr, [] { sharedPool.store(nullptr, std::memory_order_relaxed); });
    });
    const std::lock_guard lock(sharedPoolMutex);
    SizingWorkerPool* pool = sharedPool.load(std::memory_order_acquire);
    if (!pool) {
        pool = new SizingWorkerPool(threadCountFor(activeProcessorCount()));
        sharedPool.store(pool, std::memory_order_release);
    }
    return *pool;
}

int SizingWorkerPool::threadCountFor(unsigned processors) noexcept
{
    return int(std::clamp(processors, 2u, 12u));
}

void SizingWorkerPool::updateIdle()
{
    idle_.store(waiting_ - int(queue_.size()), std::memory_order_relaxed);
}

void SizingWorkerPool::threadLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        ++waiting_;
        updateIdle();
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --waiting_;
        if (queue_.empty()) {
            updateIdle();
            return;
        }
        auto task = std::move(queue_.front());
        queue_.pop_front();
        updateIdle();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
}

void SizingWorkerPool::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        updateIdle();
    }
    wake_.notify_one();
}

int SizingWorkerPool::postIfIdle(int wanted, const std::function<void()>& task)
{
    if (wanted <= 0 || idle_.load(std::memory_order_relaxed) <= 0)
        return 0;
    int posted = 0;
    {
        std::lock_guard lock(mutex_);
        posted = std::min(wanted, waiting_ - int(queue_.size()));
        for (int i = 0; i < posted; ++i)
            queue_.push_back(task);
        updateIdle();
    }
    for (int i = 0; i < posted; ++i)
        wake_.notify_one();
    return std::max(posted, 0);
}

void SizingWorkerPool::run(int maxHelpers, const Work& work)
{
    const auto crew = std::make_shared<Crew>(*this, work, std::max(maxHelpers, 0));
    struct Closer {
        Crew& crew;
        ~Closer() { crew.closeAndWait(); }
    } closer{*crew};
    work(*crew);
}

SizingWorkerPool::Crew::Crew(SizingWorkerPool& pool, const Work& work, int maxHelpers)
    : pool_(pool), work_(work), maxHelpers_(maxHelpers)
{
}

void SizingWorkerPool::Crew::recruit()
{
    int already = recruited_.load(std::memory_order_relaxed);
    if (already >= maxHelpers_ || pool_.idle_.load(std::memory_order_relaxed) <= 0)
        return;
    // Reserve the places first so that concurrent recruiters never exceed maxHelpers_.
    int wanted = 0;
    do {
        wanted = maxHelpers_ - already;
        if (wanted <= 0)
            return;
    } while (!recruited_.compare_exchange_weak(already, maxHelpers_, std::memory_order_relaxed));
    std::weak_ptr<Crew> weak = weak_from_this();
    const int posted = pool_.postIfIdle(wanted, [weak] {
        if (const auto crew = weak.lock())
            crew->helperRun();
    });
    recruited_.fetch_sub(wanted - posted, std::memory_order_relaxed);
}

void SizingWorkerPool::Crew::helperRun()
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        ++running_;
    }
    work_(*this);
    std::lock_guard lock(mutex_);
    if (--running_ == 0)
        done_.notify_all();
}

void SizingWorkerPool::Crew::closeAndWait()
{
    std::unique_lock lock(mutex_);
    closed_ = true;
    done_.wait(lock, [this] { return running_ == 0; });
}
