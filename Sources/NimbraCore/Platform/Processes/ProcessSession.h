#pragma once

#include "NimbraCore/Platform/Processes/ProcessOutput.h"

#include <QByteArray>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <vector>

enum class TerminationReason { none, timedOut, cancelled };

struct SessionResult {
    ProcessOutput output;
    TerminationReason reason = TerminationReason::none;
    // Set when the child's end could not be observed (it was reaped behind our back); the exit
    // code of `output` means nothing then.
    std::optional<int> waitError;
};

// One running child and everything that belongs to it: its two output pipes, its exit, and the
// stopping of its process group. The child starts in the constructor. One thread drives the
// session: the one in waitForExit, which drains both pipes with poll while it waits; only the
// stop token may be signalled from other threads.
//
// The group is signalled only while its leader has not been reaped: the exit is first observed
// without reaping (the zombie keeps the group id reserved), and a group that was told to stop is
// reaped only after its SIGKILL, by a shared background reaper when waitForExit has already
// returned. So a time-out or a cancellation leaves no member of the group behind; a stop that
// comes after the leader ended but while something it left still holds its output also ends the
// group (the leader's result stands).
class ProcessSession {
public:
    static constexpr std::size_t outputLimit = 16 * 1024 * 1024;
    static constexpr std::size_t chunkSize = 65536;
    // From SIGTERM to SIGKILL of a group told to stop.
    static constexpr std::chrono::seconds killGrace{2};
    // From the child's exit to the forced end of pipes that descendants still hold open.
    static constexpr std::chrono::seconds drainGrace{2};

    // Throws ProcessRunnerError::spawnFailed, or CancellationError once endAllGroups was called; no
    // child and no descriptor is left then.
    ProcessSession(const std::string& path, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::optional<std::string>& directory);
    ~ProcessSession();
    ProcessSession(const ProcessSession&) = delete;
    ProcessSession& operator=(const ProcessSession&) = delete;

    [[nodiscard]] pid_t pid() const noexcept { return pid_; }

    // Hands standard output to `consumer` chunk by chunk, as it arrives, instead of keeping it: the
    // result's stdoutText stays empty and nothing is cut at outputLimit. Call before waitForExit;
    // the consumer runs on the thread in waitForExit.
    void setOutputConsumer(std::function<void(QByteArrayView chunk)> consumer) { outConsumer_ = std::move(consumer); }

    // Blocks until the child has ended and both streams have ended (or been force-ended). When the
    // time limit passes or stop is requested first, the group gets SIGTERM and, if the child is
    // still there 2 s later, SIGKILL; the first of the two reasons is kept. Call once.
    [[nodiscard]] SessionResult waitForExit(std::chrono::duration<double> timeout, std::stop_token stop);

    // For the end of the program, so that nothing it started outlives it: every session that runs
    // is stopped as if its token had been, no session starts any more, and the call blocks until
    // every group this program started and has not reaped has had its SIGKILL and its leader has
    // been reaped, at most `limit`; whatever is left then gets SIGKILL at once. Any thread; there is
    // no way back.
    static void endAllGroups(std::chrono::milliseconds limit = std::chrono::seconds(6));
    // True once endAllGroups was called.
    [[nodiscard]] static bool endingAllGroups() noexcept;

private:
    using Clock = std::chrono::steady_clock;

    struct Stream {
        int fd = -1;
        QByteArray bytes;
        [[nodiscard]] bool open() const { return fd >= 0; }
    };

    void drive(Clock::time_point deadline);
    [[nodiscard]] int pollTimeout(Clock::time_point now, Clock::time_point deadline) const;
    void pollOnce(Clock::time_point deadline);
    [[nodiscard]] bool stopRequested() const;
    void readChunk(Stream& stream);
    void closeStream(Stream& stream);
    void observeExit();
    void terminate(TerminationReason reason);
    void finishGroup();
    [[nodiscard]] SessionResult result() const;

    std::string path_;
    std::stop_token stop_;
    pid_t pid_ = -1;
    int pidFD_ = -1;
    int wakeFD_ = -1;
    Stream out_;
    Stream err_;
    std::function<void(QByteArrayView)> outConsumer_;
    std::vector<char> scratch_;
    std::optional<std::int32_t> exitStatus_;
    std::optional<int> waitError_;
    std::optional<Clock::time_point> exitedAt_;
    std::optional<Clock::time_point> termSentAt_;
    bool killSent_ = false;
    bool reaped_ = false;
    TerminationReason reason_ = TerminationReason::none;
};
