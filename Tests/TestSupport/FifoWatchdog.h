#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

// Frees whoever waits on the FIFO at `path` once `patience` has passed, until the watchdog goes:
// the FIFO is opened for reading and writing (which never waits and wakes an open of either end)
// and closed again, over and over. Code under test that opens the FIFO anyway and waits there, for
// a writer or a reader, then fails its test instead of hanging it; fired() tells that it had to.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string path, std::chrono::milliseconds patience = std::chrono::seconds(30))
        : path_(std::move(path)), patience_(patience), thread_([this] { run(); })
    {
    }
    ~FifoWatchdog()
    {
        stop_ = true;
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    [[nodiscard]] bool fired() const { return fired_.load(); }

private:
    void run()
    {
        const auto deadline = std::chrono::steady_clock::now() + patience_;
        while (!stop_.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (!stop_.load()) {
            fired_ = true;
            const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string path_;
    std::chrono::milliseconds patience_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};
