#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Counts the threads working at once and every thread that ever worked.
struct Occupancy {
    std::atomic<int> now{0};
    std::atomic<int> peak{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;

    void enter()
    {
        const int current = ++now;
        int seen = peak.load();
        while (current > seen && !peak.compare_exchange_weak(seen, current)) {}
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    }
    void leave() { --now; }
};

// A job of `items` items; each item runs a nested job of its own, as a measurement of many
// children walks each child folder with helpers.
void nestedJobs(SizingWorkerPool& pool, int items, Occupancy& occupancy, std::atomic<int>& innerDone)
{
    std::atomic<int> next{0};
    pool.run(pool.threadCount(), [&](SizingWorkerPool::Crew& outer) {
        for (int i = next++; i < items; i = next++) {
            outer.recruit();
            std::atomic<int> innerNext{0};
            pool.run(pool.threadCount(), [&](SizingWorkerPool::Crew& inner) {
                for (int j = innerNext++; j < 20; j = innerNext++) {
                    inner.recruit();
                    occupancy.enter();
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                    occupancy.leave();
                    ++innerDone;
                }
            });
        }
    });
}

} // namespace

TEST(SizingWorkerPool, NestedJobsFinishWithoutAddingThreads)
{
    SizingWorkerPool pool(3);
    Occupancy occupancy;
    std::atomic<int> innerDone{0};
    nestedJobs(pool, 60, occupancy, innerDone);
    EXPECT_EQ(innerDone.load(), 60 * 20);
    EXPECT_LE(occupancy.peak.load(), pool.threadCount() + 1) << "the pool's threads and the caller";
    EXPECT_LE(occupancy.threads.size(), size_t(pool.threadCount() + 1));
    EXPECT_GT(occupancy.threads.size(), 1u) << "idle pool threads joined in";
}

TEST(SizingWorkerPool, JobsRunFromPoolThreadsAndFromManyCallersAtOnce)
{
    SizingWorkerPool pool(2);
    Occupancy occupancy;
    std::atomic<int> innerDone{0};
    std::atomic<int> postedDone{0};
    for (int i = 0; i < 4; ++i)
        pool.post([&] {
            nestedJobs(pool, 5, occupancy, innerDone);
            ++postedDone;
        });
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i)
        callers.emplace_back([&] { nestedJobs(pool, 5, occupancy, innerDone); });
    for (auto& caller : callers)
        caller.join();
    while (postedDone.load() < 4)
        std::this_thread::yield();
    EXPECT_EQ(innerDone.load(), 7 * 5 * 20);
    EXPECT_LE(occupancy.peak.load(), pool.threadCount() + 3);
}

// A job that asked for help while every pool thread was busy elsewhere is joined once one falls
// idle: a walk stuck on one large folder of its own is not left to one thread while others wait.
TEST(SizingWorkerPool, HelpAskedForWhileAllWereBusyComesOnceOneFallsIdle)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int blocked = 0;
    bool joined = false;
    // Last, so that its threads are joined before what they wait on goes out of scope.
    SizingWorkerPool pool(2);
    for (int i = 0; i < pool.threadCount(); ++i)
        pool.post([&] {
            std::unique_lock lock(mutex);
            ++blocked;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return blocked == pool.threadCount(); });
    }
    const std::thread::id caller = std::this_thread::get_id();
    pool.run(1, [&](SizingWorkerPool::Crew& crew) {
        if (std::this_thread::get_id() != caller) {
            const std::lock_guard lock(mutex);
            joined = true;
            changed.notify_all();
            return;
        }
        crew.recruit(); // no thread is idle now
        std::unique_lock lock(mutex);
        released = true;
        changed.notify_all();
        // Generous: the helper comes as soon as a released thread takes the job.
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return joined; });
    });
    EXPECT_TRUE(joined);
}
