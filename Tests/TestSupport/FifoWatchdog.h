#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

// Turns a test that waits on the FIFO at `path` into a failure instead of a hang, until the watchdog
// goes. Once `patience` has passed, it wakes whoever waits to open the FIFO, for a writer or a
// reader: the FIFO is opened for reading and writing (which never waits and wakes an open of either
// end) and closed again, over and over, so that the test can go on and report what it found;
// fired() tells that it had to. A test still inside the watchdog's scope `grace` later waits on
// something an open does not end (a read from a FIFO it holds open itself): the watchdog then ends
// the test program with a message that names the FIFO, as nothing else can end that wait.
class FifoWatchdog {
public:
    // Long enough for the slowest machine the tests pass on (TestPatience), where what takes
    // milliseconds otherwise may take a minute; a stalled test still fails within the 300 seconds
    // a case may take before ctest ends it.
    static constexpr std::chrono::milliseconds defaultPatience{120'000};
    static constexpr std::chrono::milliseconds defaultGrace{60'000};
    static_assert(defaultPatience + defaultGrace < std::chrono::seconds(300));

    explicit FifoWatchdog(std::string path, std::chrono::milliseconds patience = defaultPatience,
                          std::chrono::milliseconds grace = defaultGrace)
        : path_(std::move(path)), patience_(patience), grace_(grace), thread_([this] { run(); })
    {
    }
    ~FifoWatchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    [[nodiscard]] bool fired() const
    {
        const std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        if (stopped_.wait_for(lock, patience_, [this] { return stop_; }))
            return;
        fired_ = true;
        const auto deadline = std::chrono::steady_clock::now() + grace_;
        while (!stop_) {
            if (std::chrono::steady_clock::now() >= deadline)
                endStalledTest();
            lock.unlock();
            const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            lock.lock();
            stopped_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_; });
        }
    }

    [[noreturn]] void endStalledTest() const
    {
        std::fprintf(stderr, "FifoWatchdog: the test still waits on %s, %lld ms after the watchdog began; ending the test program\n",
                     path_.c_str(), static_cast<long long>((patience_ + grace_).count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    std::string path_;
    std::chrono::milliseconds patience_;
    std::chrono::milliseconds grace_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    bool fired_ = false;
    std::thread thread_;
};
