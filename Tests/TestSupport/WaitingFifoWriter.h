#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

// A writer waiting to open a FIFO, as a program feeding one waits for its reader. Whoever opens
// the FIFO for reading wakes it; it tells whether that happened before release() opened it.
class WaitingFifoWriter {
public:
    explicit WaitingFifoWriter(std::string path) : path_(std::move(path))
    {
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

    // Opens the FIFO for reading (waking the writer) and waits for it; whether someone else had
    // woken it before, or had opened and gone so that its write found no reader.
    [[nodiscard]] bool release()
    {
        released_ = true;
        const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        thread_.join();
        if (reader >= 0)
            ::close(reader);
        return wokenEarlier_;
    }

private:
    void run()
    {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr); // a write without reader then fails with EPIPE
        tid_ = pid_t(::syscall(SYS_gettid));
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        bool early = !released_;
        if (fd >= 0) {
            early = early || (::write(fd, "w", 1) < 0 && errno == EPIPE);
            ::close(fd);
        }
        wokenEarlier_ = early;
    }

    // Until the thread sits in its open (its syscall file names it), so that an open by anyone
    // else wakes it; where /proc cannot tell, after a while.
    void waitUntilBlocked() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
    std::atomic<bool> released_{false};
    bool wokenEarlier_ = false;
};
