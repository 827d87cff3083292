/*
 * Runs jobs on a fixed set of threads that sleep on one condition variable. run() works on the
 * calling thread; when the job recruits, postIfIdle() queues a task for each idle thread it can
 * use and records the places left over as a wish, which a thread falling idle later picks up. The
 * queue, the wishes and their counters change only under the pool's mutex. Each job has a mutex of
 * its own for joining and closing, and the two are never held together.
 */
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
        // Set under the lock, so that no thread can test the flag, miss the notification and then
        // sleep on, which would hang the joins below.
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
    // Registered before the first pool is made, so a forked child does not go on using a pool
    // whose threads it lacks.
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
    // Can fall below zero: 3 waiting threads, 3 queued tasks and 3 wished places give -3.
    idle_.store(waiting_ - int(queue_.size()) - wished_, std::memory_order_relaxed);
}

void SizingWorkerPool::threadLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        ++waiting_;
        updateIdle();
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty() || !wishes_.empty(); });
        --waiting_;
        // Tasks are looked at before the stop flag, so at shutdown the queue is emptied before a
        // thread leaves, while open wishes are ignored.
        if (!queue_.empty()) {
            auto task = std::move(queue_.front());
            queue_.pop_front();
            updateIdle();
            lock.unlock();
            task();
            task = nullptr;
        } else if (!stopping_) {
            // A crew still asking for help; one whose job is over takes no one (helperRun).
            Wish& wish = wishes_.front();
            std::shared_ptr<Crew> crew = wish.crew.lock();
            // This thread takes one place and dropWish() gives back the rest: for a wish of 3
            // whose crew is gone, wished_ falls by 1 and then by 2.
            --wished_;
            if (--wish.places == 0 || !crew)
                dropWish();
            updateIdle();
            lock.unlock();
            if (crew)
                crew->helperRun();
            crew = nullptr;
        } else {
            updateIdle();
            return;
        }
        lock.lock();
    }
}

void SizingWorkerPool::dropWish()
{
    wished_ -= wishes_.front().places;
    wishes_.pop_front();
}

void SizingWorkerPool::withdraw(const Crew* crew)
{
    std::lock_guard lock(mutex_);
    const auto gone = std::remove_if(wishes_.begin(), wishes_.end(), [&](const Wish& wish) {
        if (wish.asking != crew)
            return false;
        wished_ -= wish.places;
        return true;
    });
    if (gone == wishes_.end())
        return;
    wishes_.erase(gone, wishes_.end());
    updateIdle();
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

void SizingWorkerPool::postIfIdle(int wanted, const std::function<void()>& task, const std::weak_ptr<Crew>& asked)
{
    if (wanted <= 0)
        return;
    int woken = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        // Waiting threads already claimed by queued tasks or wishes do not count. With 5 waiting,
        // 2 queued and 4 wanted, 3 tasks are posted and 1 place becomes a wish.
        const int posted = std::clamp(waiting_ - int(queue_.size()) - wished_, 0, wanted);
        for (int i = 0; i < posted; ++i)
            queue_.push_back(task);
        if (wanted > posted) {
            wishes_.push_back({asked, asked.lock().get(), wanted - posted});
            wished_ += wanted - posted;
        }
        updateIdle();
        woken = posted;
    }
    for (int i = 0; i < woken; ++i)
        wake_.notify_one();
}

void SizingWorkerPool::run(int maxHelpers, const Work& work)
{
    const auto crew = std::make_shared<Crew>(*this, work, std::max(maxHelpers, 0));
    // A destructor closes the job even when work throws, since helpers use the caller's work by
    // reference and must be done before it goes away.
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
    if (already >= maxHelpers_)
        return;
    // Reserve the places first so that concurrent recruiters never exceed maxHelpers_: those no
    // idle thread takes now stay asked for until the job is over.
    int wanted = 0;
    // One caller claims all the places at once: with maxHelpers_ at 4 it moves recruited_ from 0
    // to 4 and asks for 4, and later callers find none left.
    do {
        wanted = maxHelpers_ - already;
        if (wanted <= 0)
            return;
    } while (!recruited_.compare_exchange_weak(already, maxHelpers_, std::memory_order_relaxed));
    // Held weakly, so a task still queued when the job ends does not keep the crew alive; it finds
    // no crew, or a closed one, and returns.
    std::weak_ptr<Crew> weak = weak_from_this();
    pool_.postIfIdle(
        wanted,
        [weak] {
            if (const auto crew = weak.lock())
                crew->helperRun();
        },
        weak);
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
    {
        std::unique_lock lock(mutex_);
        closed_ = true;
        // Once closed_ is set no helper can join, so running_ only falls from here.
        done_.wait(lock, [this] { return running_ == 0; });
    }
    // No one of the job asks for more now: what it asked for and was not taken goes with it.
    if (recruited_.load(std::memory_order_relaxed) > 0)
        pool_.withdraw(this);
}
