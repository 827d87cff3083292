#include "NimbraCore/Platform/Processes/ProcessSession.h"

#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Platform/Processes/ProcessSpawner.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void closeFD(int& fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void reapBlocking(pid_t pid) noexcept
{
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Every group leader this program started and has not reaped yet. A leader leaves the register
// before it is reaped, so a group found here may always be signalled: its id cannot have been
// reused. Once every group is ended for good, no session starts any more.
class ChildGroups {
public:
    static ChildGroups& instance()
    {
        // Never destroyed: sessions on other threads may still end while static destructors run.
        static ChildGroups* groups = new ChildGroups;
        return *groups;
    }

    // Runs `spawn` (which returns the new leader, or -1) unless every group is being ended.
    template <class Spawn>
    [[nodiscard]] bool admit(Spawn&& spawn)
    {
        std::lock_guard lock(mutex_);
        if (ending_.stop_requested())
            return false;
        const pid_t leader = spawn();
        if (leader > 0)
            leaders_.insert(leader);
        return true;
    }

    // Before the leader is reaped, or when someone else reaped it.
    void leave(pid_t leader)
    {
        {
            std::lock_guard lock(mutex_);
            leaders_.erase(leader);
        }
        changed_.notify_all();
    }

    [[nodiscard]] std::stop_token endingToken() const { return ending_.get_token(); }

    void endAll(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        ending_.request_stop(); // every waiting session stops its group now, and its callback runs here
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, deadline, [this] { return leaders_.empty(); });
        for (const pid_t leader : leaders_)
            ::killpg(leader, SIGKILL);
    }

private:
    ChildGroups() = default;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<pid_t> leaders_;
    std::stop_source ending_;
};

void leaveAndReap(pid_t leader) noexcept
{
    ChildGroups::instance().leave(leader);
    reapBlocking(leader);
}

// Finishes groups whose caller has already been answered: at the due time the group gets SIGKILL
// and its leader, kept as a zombie until then so that the group id cannot be reused, is reaped.
class DeferredGroupKiller {
public:
    static DeferredGroupKiller& instance()
    {
        // Never destroyed: its thread may still wait when static destructors run.
        static DeferredGroupKiller* killer = new DeferredGroupKiller;
        return *killer;
    }

    void schedule(pid_t leader, std::chrono::steady_clock::time_point due)
    {
        {
            std::lock_guard lock(mutex_);
            due_.emplace(due, leader);
        }
        wake_.notify_one();
    }

private:
    DeferredGroupKiller() { std::thread([this] { loop(); }).detach(); }

    void loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (due_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const auto next = due_.begin();
            if (wake_.wait_until(lock, next->first) != std::cv_status::timeout && std::chrono::steady_clock::now() < next->first)
                continue;
            const pid_t leader = next->second;
            due_.erase(next);
            lock.unlock();
            ::killpg(leader, SIGKILL);
            leaveAndReap(leader);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::chrono::steady_clock::time_point, pid_t> due_;
};

void makeNonBlocking(int fd) noexcept
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

std::chrono::steady_clock::time_point deadlineAfter(std::chrono::steady_clock::time_point start,
                                                    std::chrono::duration<double> timeout)
{
    // About 30 years: beyond that a limit means "none", and the arithmetic below must not overflow.
    if (!(timeout.count() < 1e9))
        return std::chrono::steady_clock::time_point::max();
    if (timeout.count() <= 0)
        return start;
    return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
}

} // namespace

ProcessSession::ProcessSession(const std::string& path, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment, const std::optional<std::string>& directory)
    : path_(path)
{
    const QString displayPath = QString::fromStdString(path);
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        throw ProcessRunnerError::spawnFailed(displayPath, errno);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw ProcessRunnerError::spawnFailed(displayPath, error);
    }
    ProcessSpawner::Result spawned;
    const bool admitted = ChildGroups::instance().admit([&] {
        spawned = ProcessSpawner::spawn(path, arguments, environment, directory, outPipe[1], errPipe[1]);
        return spawned.error == 0 ? spawned.pid : pid_t(-1);
    });
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (!admitted) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw CancellationError();
    }
    if (spawned.error != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw ProcessRunnerError::spawnFailed(displayPath, spawned.error);
    }
    pid_ = spawned.pid;
    out_.fd = outPipe[0];
    err_.fd = errPipe[0];
    makeNonBlocking(out_.fd);
    makeNonBlocking(err_.fd);
    // Without a pid descriptor (old kernels) the exit is polled for instead.
    pidFD_ = int(::syscall(SYS_pidfd_open, pid_, 0));
    wakeFD_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    scratch_.resize(chunkSize);
}

ProcessSession::~ProcessSession()
{
    closeStream(out_);
    closeStream(err_);
    closeFD(pidFD_);
    closeFD(wakeFD_);
    if (!reaped_ && !waitError_)
        DeferredGroupKiller::instance().schedule(pid_, Clock::now());
}

SessionResult ProcessSession::waitForExit(std::chrono::duration<double> timeout, std::stop_token stop)
{
    const Clock::time_point deadline = deadlineAfter(Clock::now(), timeout);
    stop_ = std::move(stop);
    {
        const int wake = wakeFD_;
        const auto wakeUp = [wake] {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
        };
        std::stop_callback onStop(stop_, wakeUp);
        std::stop_callback onEnding(ChildGroups::instance().endingToken(), wakeUp);
        drive(deadline);
    }
    finishGroup();
    return result();
}

void ProcessSession::endAllGroups(std::chrono::milliseconds limit)
{
    ChildGroups::instance().endAll(limit);
}

bool ProcessSession::endingAllGroups() noexcept
{
    return ChildGroups::instance().endingToken().stop_requested();
}

bool ProcessSession::stopRequested() const
{
    return stop_.stop_requested() || endingAllGroups();
}

void ProcessSession::drive(Clock::time_point deadline)
{
    while (!(exitStatus_ || waitError_) || out_.open() || err_.open()) {
        const Clock::time_point now = Clock::now();
        if (wakeFD_ < 0 && stopRequested())
            terminate(TerminationReason::cancelled);
        if (now >= deadline)
            terminate(TerminationReason::timedOut);
        if (termSentAt_ && !killSent_ && !exitedAt_ && now >= *termSentAt_ + killGrace) {
            ::killpg(pid_, SIGKILL);
            killSent_ = true;
        }
        if (exitedAt_ && now >= *exitedAt_ + drainGrace) {
            closeStream(out_);
            closeStream(err_);
            continue;
        }
        pollOnce(deadline);
    }
}

int ProcessSession::pollTimeout(Clock::time_point now, Clock::time_point deadline) const
{
    Clock::time_point next = Clock::time_point::max();
    if (!exitedAt_ && reason_ == TerminationReason::none)
        next = std::min(next, deadline);
    if (termSentAt_ && !killSent_ && !exitedAt_)
        next = std::min(next, *termSentAt_ + killGrace);
    if (exitedAt_)
        next = std::min(next, *exitedAt_ + drainGrace);
    // Without a pid descriptor or a wake-up descriptor, exit and stop are noticed by polling.
    const bool polling = (pidFD_ < 0 && !exitedAt_) || (wakeFD_ < 0 && reason_ == TerminationReason::none);
    const int cap = polling ? 10 : -1;
    if (next == Clock::time_point::max())
        return cap;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    const int ms = int(std::clamp<std::int64_t>(left, 0, INT_MAX));
    return cap < 0 ? ms : std::min(ms, cap);
}

void ProcessSession::pollOnce(Clock::time_point deadline)
{
    pollfd fds[4];
    nfds_t count = 0;
    auto add = [&](int fd) -> int {
        if (fd < 0)
            return -1;
        fds[count] = pollfd{fd, POLLIN, 0};
        return int(count++);
    };
    const int outIndex = add(out_.fd);
    const int errIndex = add(err_.fd);
    const int pidIndex = add(exitedAt_ ? -1 : pidFD_);
    const int wakeIndex = add(reason_ == TerminationReason::none ? wakeFD_ : -1);

    if (::poll(fds, count, pollTimeout(Clock::now(), deadline)) < 0)
        return; // EINTR: the loop re-evaluates its deadlines
    auto ready = [&](int index) { return index >= 0 && fds[index].revents != 0; };
    if (ready(wakeIndex)) {
        std::uint64_t value;
        [[maybe_unused]] const ssize_t n = ::read(wakeFD_, &value, sizeof value);
        if (stopRequested())
            terminate(TerminationReason::cancelled);
    }
    if (ready(outIndex))
        readChunk(out_);
    if (ready(errIndex))
        readChunk(err_);
    if (!exitedAt_ && (pidFD_ < 0 || ready(pidIndex)))
        observeExit();
}

void ProcessSession::readChunk(Stream& stream)
{
    const ssize_t n = ::read(stream.fd, scratch_.data(), scratch_.size());
    if (n > 0) {
        if (&stream == &out_ && outConsumer_)
            outConsumer_(QByteArrayView(scratch_.data(), qsizetype(n)));
        // A chunk arriving at or past the limit is dropped whole; the pipe keeps being drained.
        else if (size_t(stream.bytes.size()) < outputLimit)
            stream.bytes.append(scratch_.data(), qsizetype(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        closeStream(stream);
    }
}

void ProcessSession::closeStream(Stream& stream)
{
    closeFD(stream.fd);
}

void ProcessSession::observeExit()
{
    siginfo_t info{};
    int rc;
    // WNOWAIT leaves the zombie in place: the group id stays ours until we reap.
    do {
        rc = ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        waitError_ = errno;
        exitedAt_ = Clock::now();
        return;
    }
    if (info.si_pid == 0)
        return;
    exitStatus_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    exitedAt_ = Clock::now();
}

void ProcessSession::terminate(TerminationReason reason)
{
    if (termSentAt_ || reaped_ || waitError_)
        return;
    // A leader that has already ended keeps its result; only what it left running is stopped. Its
    // end may not have been polled yet when the stop and the exit arrive together: ask first.
    if (!exitedAt_)
        observeExit();
    if (!exitedAt_)
        reason_ = reason;
    ::killpg(pid_, SIGTERM);
    termSentAt_ = Clock::now();
}

void ProcessSession::finishGroup()
{
    if (waitError_) {
        reaped_ = true; // someone else reaped the leader; its group id is no longer ours to signal
        ChildGroups::instance().leave(pid_);
        return;
    }
    if (termSentAt_ && !killSent_) {
        DeferredGroupKiller::instance().schedule(pid_, *termSentAt_ + killGrace);
    } else {
        leaveAndReap(pid_);
    }
    reaped_ = true;
}

SessionResult ProcessSession::result() const
{
    SessionResult result;
    result.output.exitCode = exitStatus_.value_or(0);
    result.output.stdoutText = QString::fromUtf8(out_.bytes);
    result.output.stderrText = QString::fromUtf8(err_.bytes);
    result.reason = reason_;
    result.waitError = waitError_;
    return result;
}
