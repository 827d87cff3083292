#pragma once

#include "TestSupport/TestPatience.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds worker threads at a point until the test opens it. Share it through a shared_ptr with
// the closures that wait on it, so that a worker still waiting after a failed test never touches
// a destroyed gate.
class ThreadGate {
public:
    // Blocks until the gate is open; false when it stayed shut past the limit (a broken test).
    bool wait(std::chrono::milliseconds limit = std::chrono::milliseconds(TestPatience::processMilliseconds))
    {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        return changed_.wait_for(lock, limit, [this] { return open_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // How many waits have begun, including finished ones.
    [[nodiscard]] int arrived() const
    {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int arrived_ = 0;
};
