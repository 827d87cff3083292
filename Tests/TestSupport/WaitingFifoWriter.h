#pragma once

#include "TestSupport/TestPatience.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

// A writer waiting to open a FIFO, as a program feeding one waits for its reader. Whoever opens
// the FIFO for reading wakes it; it tells whether that happened before release() ended its wait.
// Each reader finds it there, opening as often as it will, and reads the end of the FIFO: code
// that should not open the FIFO but does, even with a blocking open, fails its test and cannot
// hang it.
class WaitingFifoWriter {
public:
    explicit WaitingFifoWriter(std::string path) : path_(std::move(path))
    {
        installWakeHandler();
        thread_ = std::thread([this] { run(); });
        waitUntilBlocked();
    }
    ~WaitingFifoWriter()
    {
        if (thread_.joinable())
            static_cast<void>(release());
    }
    WaitingFifoWriter(const WaitingFifoWriter&) = delete;
    WaitingFifoWriter& operator=(const WaitingFifoWriter&) = delete;

    // Ends the writer's wait with a signal and tells whether someone had opened the FIFO for reading
    // meanwhile. The kernel then lets the writer's open succeed rather than fail as interrupted,
    // even for a reader that opened and closed it again before the writer ran; so no reader, however
    // quick, goes unseen.
    [[nodiscard]] bool release()
    {
        // Sent again until the writer is done: a signal that came before it sat in its open only
        // ran the handler.
        while (!done_.load()) {
            ::pthread_kill(thread_.native_handle(), wakeSignal);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        thread_.join();
        return opened_;
    }

private:
    static constexpr int wakeSignal = SIGUSR1;

    // A handler that does nothing, installed without SA_RESTART, so that the signal ends a waiting
    // open (EINTR) instead of resuming it.
    static void installWakeHandler()
    {
        static const bool installed = [] {
            struct sigaction action {};
            action.sa_handler = [](int) {};
            sigemptyset(&action.sa_mask);
            return ::sigaction(wakeSignal, &action, nullptr) == 0;
        }();
        static_cast<void>(installed);
    }

    // Opens and closes the FIFO for as long as readers come, until the signal ends a wait (or the
    // FIFO is gone).
    void run()
    {
        tid_ = pid_t(::syscall(SYS_gettid));
        for (;;) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                break;
            opened_ = true;
            struct stat st {};
            const bool stillFifo = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
            ::close(fd);
            if (!stillFifo)
                break;
        }
        done_ = true;
    }

    // Until the thread sits in its open (its syscall file names it), so that an open by anyone
    // else wakes it; where /proc cannot tell, after a while.
    void waitUntilBlocked() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestPatience::processMilliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (const pid_t tid = tid_.load(); tid != 0) {
                QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
                if (!file.open(QIODevice::ReadOnly))
                    return;
                const QByteArray number = file.readAll().split(' ').value(0);
                if (number == QByteArray::number(SYS_openat) || number == QByteArray::number(SYS_open))
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string path_;
    std::thread thread_;
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> done_{false};
    bool opened_ = false;
};
