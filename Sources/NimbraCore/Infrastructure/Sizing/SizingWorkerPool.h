#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The fixed set of threads that every size measurement of the program shares. Jobs are
// cooperative: the thread that runs a job works on it itself, and idle pool threads may join in
// when the job asks for help. A job never waits for a helper that has not started, so a job run
// from inside another job (a folder walk inside a measurement of many children, or on a pool
// thread) adds no thread and cannot deadlock, even when every pool thread is busy.
class SizingWorkerPool {
public:
    class Crew;
    // One worker of a job. It must return once the job has nothing left for it and must not
    // throw; it may call crew.recruit() whenever more workers would help.
    using Work = std::function<void(Crew&)>;

    explicit SizingWorkerPool(int threadCount);
    // Lets the threads finish every queued task, then joins them.
    ~SizingWorkerPool();
    SizingWorkerPool(const SizingWorkerPool&) = delete;
    SizingWorkerPool& operator=(const SizingWorkerPool&) = delete;

    // The program's pool, sized threadCountFor(active processors); created on first use and never
    // destroyed, so no measurement is cut short while the program ends. A process forked from one
    // that had made it gets a pool of its own at its first use: the parent's threads do not exist
    // there, and its lock and condition may be left as they were in the middle of their work.
    static SizingWorkerPool& shared();
    // Active processors raised to 2 and limited to 12.
    [[nodiscard]] static int threadCountFor(unsigned processors) noexcept;

    [[nodiscard]] int threadCount() const noexcept { return int(threads_.size()); }

    // Runs work on the calling thread, with at most maxHelpers pool threads joining it when it
    // recruits. Returns when the caller's run and every helper that joined have returned.
    void run(int maxHelpers, const Work& work);
    // Runs task on a pool thread, after the tasks queued before it.
    void post(std::function<void()> task);
    // Calls work(i, state) once for every index below count, on the calling thread and as many
    // pool threads as help; each thread takes the next index when it is free and keeps a State of
    // its own (default-made) for the indexes it takes. Returns once every index is done.
    template <class State, class IndexWork>
    void forEachIndex(std::size_t count, const IndexWork& work);

private:
    friend class Crew;
    void threadLoop();
    // Queues at most `wanted` tasks, and no more than there are idle threads to take them; the
    // places left over stay asked for (`asked`).
    void postIfIdle(int wanted, const std::function<void()>& task, const std::weak_ptr<Crew>& asked);
    void updateIdle();
    // Under the lock: the first wish goes, with the places it still holds.
    void dropWish();
    // The wishes of a crew whose job is over go.
    void withdraw(const Crew* crew);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    // Crews that asked for more helpers than were idle, oldest first, with how many more each
    // may take: a thread that falls idle with no task queued joins the first of them.
    struct Wish {
        std::weak_ptr<Crew> crew;
        const Crew* asking = nullptr; // the same, to withdraw it
        int places = 0;
    };
    std::deque<Wish> wishes_;
    int wished_ = 0; // the places the wishes hold
    int waiting_ = 0;
    bool stopping_ = false;
    std::atomic<int> idle_{0}; // waiting threads minus queued tasks and wished places; read without the lock
};

// The shared state of one job run by SizingWorkerPool::run.
class SizingWorkerPool::Crew : public std::enable_shared_from_this<SizingWorkerPool::Crew> {
public:
    Crew(SizingWorkerPool& pool, const Work& work, int maxHelpers);

    // Asks idle pool threads to join. Never blocks, and does nothing when the job already has
    // maxHelpers helpers. Places no idle thread takes now stay asked for: the first pool threads
    // that fall idle join then (a job that has long been busy on one thread, its helpers taken by
    // other jobs, is helped once those are done, not only when it asks again).
    void recruit();

private:
    friend class SizingWorkerPool;
    void helperRun();
    void closeAndWait();

    SizingWorkerPool& pool_;
    const Work& work_; // the caller's; used only by helpers that joined before closeAndWait()
    const int maxHelpers_;
    std::atomic<int> recruited_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    bool closed_ = false;
    int running_ = 0;
};

template <class State, class IndexWork>
void SizingWorkerPool::forEachIndex(std::size_t count, const IndexWork& work)
{
    if (count == 0)
        return;
    std::atomic<std::size_t> next{0};
    run(threadCount(), [&](Crew& crew) {
        State state;
        for (std::size_t i = next++; i < count; i = next++) {
            if (i + 1 < count)
                crew.recruit();
            work(i, state);
        }
    });
}
