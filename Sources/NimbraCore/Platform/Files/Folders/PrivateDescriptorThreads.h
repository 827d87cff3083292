#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads that each open and close files in a descriptor table of their own, for work that opens
// and closes very many files at once. In the table all of a program's threads share, every open
// and every close takes the table's lock; with a thread on each processor doing little else, the
// lock costs more than the calls themselves.
//
// Each thread starts from a copy of the program's table and closes every descriptor in it but the
// standard streams and those it is told to keep, so that it holds no pipe or file of the program
// open once the program closes it. What the work opens belongs to its thread alone (its numbers
// mean nothing to the other threads) and is closed when the thread ends at the latest. The work
// must therefore use no other descriptor of the program, nor anything that does (an event loop's
// wake-up, a log file), and must not throw. Where the system refuses a table of its own, a thread
// works in the shared one, as any thread would.
class PrivateDescriptorThreads {
public:
    // Starts work() on `count` new threads (at least one; fewer when the system refuses more, and
    // the calling thread itself, in its shared table, when it refuses all).
    PrivateDescriptorThreads(int count, std::vector<int> kept, std::function<void()> work);
    // Waits for every thread.
    ~PrivateDescriptorThreads();
    PrivateDescriptorThreads(const PrivateDescriptorThreads&) = delete;
    PrivateDescriptorThreads& operator=(const PrivateDescriptorThreads&) = delete;

    // Waits at most `timeout` for every thread to return; true once all have.
    [[nodiscard]] bool waitFor(std::chrono::nanoseconds timeout);
    // How many threads work in a table of their own, once all have returned.
    [[nodiscard]] int privateTables() const;

private:
    void runOne();

    const std::vector<int> kept_;
    const std::function<void()> work_;
    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    int running_ = 0;
    int privateTables_ = 0;
};
