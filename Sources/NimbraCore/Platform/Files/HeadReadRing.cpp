#include "NimbraCore/Platform/Files/HeadReadRing.h"

#include <liburing.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

struct HeadReadRing::Ring {
    io_uring ring {};
    ~Ring() { io_uring_queue_exit(&ring); }
};

namespace {

// Each file takes an open, a read and a close; the cancel of a late call takes one more.
constexpr unsigned ringEntries = HeadReadRing::capacity * 3 + 1;
constexpr std::chrono::seconds threadDeadline{10};

// What a completion answers, in the top bits of its tag; then the call it belongs to, so that an
// answer left over from an earlier call is never taken for this one's; the request's index last.
constexpr std::uint64_t openTag = 1ULL << 62;
constexpr std::uint64_t readTag = 2ULL << 62;
constexpr std::uint64_t closeTag = 3ULL << 62;
constexpr std::uint64_t kindMask = 3ULL << 62;
constexpr int callShift = 16;
constexpr std::uint64_t indexMask = (1ULL << callShift) - 1;
constexpr std::uint64_t callMask = ~kindMask & ~indexMask;
constexpr std::uint64_t cancelTag = 0;

std::atomic<bool> ringsEnabled{true};

// Every call is submitted whole even where one request is refused (SUBMIT_ALL, 5.18); completions
// are made when the thread waits for them and by no other thread (DEFER_TASKRUN, 6.1; COOP_TASKRUN
// before it).
int setUp(io_uring& ring)
{
    io_uring_params params {};
    params.flags = IORING_SETUP_SUBMIT_ALL | IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
    int made = io_uring_queue_init_params(ringEntries, &ring, &params);
    if (made == -EINVAL) {
        params = {};
        params.flags = IORING_SETUP_SUBMIT_ALL | IORING_SETUP_COOP_TASKRUN;
        made = io_uring_queue_init_params(ringEntries, &ring, &params);
    }
    if (made < 0)
        return made;
    // A wait has a deadline of its own (5.11), and the files need slots of the ring's own (5.19).
    if ((params.features & IORING_FEAT_EXT_ARG) == 0) {
        io_uring_queue_exit(&ring);
        return -ENOSYS;
    }
    if (const int registered = io_uring_register_files_sparse(&ring, HeadReadRing::capacity); registered < 0) {
        io_uring_queue_exit(&ring);
        return registered;
    }
    return 0;
}

__kernel_timespec timespecOf(std::chrono::nanoseconds left)
{
    if (left < std::chrono::nanoseconds::zero())
        left = std::chrono::nanoseconds::zero();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    return {seconds.count(), (left - seconds).count()};
}

} // namespace

bool HeadReadRing::Result::cancelled() const
{
    if (openError != 0)
        return openError == ECANCELED || openError == EINTR;
    return read == -ECANCELED || read == -EINTR;
}

HeadReadRing::HeadReadRing(std::unique_ptr<Ring> ring, std::chrono::milliseconds deadline)
    : ring_(std::move(ring)), deadline_(deadline)
{
}

HeadReadRing::~HeadReadRing() = default;

std::unique_ptr<HeadReadRing> HeadReadRing::make(std::chrono::milliseconds deadline)
{
    auto ring = std::make_unique<Ring>();
    if (setUp(ring->ring) < 0) {
        ring.release(); // nothing to tear down
        return nullptr;
    }
    return std::unique_ptr<HeadReadRing>(new HeadReadRing(std::move(ring), deadline));
}

HeadReadRing* HeadReadRing::forThisThread()
{
    if (!ringsEnabled.load(std::memory_order_relaxed))
        return nullptr;
    thread_local bool tried = false;
    thread_local std::unique_ptr<HeadReadRing> ring;
    if (!tried) {
        tried = true;
        ring = make(threadDeadline);
    }
    return ring && !ring->broken_ ? ring.get() : nullptr;
}

void HeadReadRing::setEnabled(bool enabled)
{
    ringsEnabled.store(enabled, std::memory_order_relaxed);
}

void HeadReadRing::read(int folderFd, std::span<const Request> requests, std::span<Result> results)
{
    const std::size_t count = std::min({requests.size(), results.size(), capacity});
    if (broken_) {
        for (std::size_t i = 0; i < count; ++i)
            results[i] = {ECANCELED, -ECANCELED};
        return;
    }
    io_uring* const ring = &ring_->ring;
    const std::uint64_t call = (++calls_ << callShift) & callMask;
    for (std::size_t i = 0; i < count; ++i) {
        const Request& request = requests[i];
        results[i] = {0, -ECANCELED}; // until its read answers
        const auto slot = unsigned(i);
        // The read waits for the open and goes on only where it opened; the close follows the read
        // whatever it did, so that the slot is empty again for the next call. Where the open
        // fails, the read and the close answer as cancelled.
        io_uring_sqe* sqe = io_uring_get_sqe(ring);
        io_uring_prep_openat_direct(sqe, folderFd, request.name, request.flags & ~O_CLOEXEC, 0, slot);
        sqe->flags |= IOSQE_IO_LINK;
        io_uring_sqe_set_data64(sqe, openTag | call | i);
        sqe = io_uring_get_sqe(ring);
        io_uring_prep_read(sqe, int(slot), request.buffer, unsigned(request.length), 0);
        sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
        io_uring_sqe_set_data64(sqe, readTag | call | i);
        sqe = io_uring_get_sqe(ring);
        io_uring_prep_close_direct(sqe, slot);
        io_uring_sqe_set_data64(sqe, closeTag | call | i);
    }
    // Each of the three answers once, whatever happened (no answer is skipped: a skipped answer
    // of a failed request would also silence those linked to it). The next call's files go into
    // the same slots, so every close is waited for.
    std::size_t awaited = count * 3;
    if (!submit()) {
        // The requests are in the ring but the kernel took none: the ring is given up (its
        // requests go with it) and every file is left to be read another way.
        broken_ = true;
        ring_.reset();
        return;
    }
    auto until = std::chrono::steady_clock::now() + deadline_;
    int failedWaits = 0;
    while (awaited > 0) {
        io_uring_cqe* cqe = nullptr;
        __kernel_timespec left = timespecOf(until - std::chrono::steady_clock::now());
        const int waited = io_uring_wait_cqe_timeout(ring, &cqe, &left);
        if (waited == -EINTR)
            continue;
        if (waited < 0) {
            // Past the deadline: whatever still runs is cancelled, and its answers are waited for,
            // since they write into the callers' buffers. A read the kernel cannot stop (a disk
            // that does not answer) is waited for as a plain read would be.
            if (waited != -ETIME && ++failedWaits > 3) {
                broken_ = true;
                return;
            }
            cancelAll();
            until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            continue;
        }
        failedWaits = 0;
        const std::uint64_t tag = io_uring_cqe_get_data64(cqe);
        const std::size_t index = tag & indexMask;
        const int result = cqe->res;
        io_uring_cqe_seen(ring, cqe);
        if (tag == cancelTag || (tag & callMask) != call || index >= count)
            continue;
        --awaited;
        switch (tag & kindMask) {
        case openTag: results[index].openError = result < 0 ? -result : 0; break;
        case readTag: results[index].read = result; break;
        default: break;
        }
    }
}

bool HeadReadRing::submit()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int submitted = io_uring_submit(&ring_->ring);
        if (submitted >= 0)
            return true;
        if (submitted != -EINTR && submitted != -EAGAIN)
            return false;
    }
    return false;
}

void HeadReadRing::cancelAll()
{
    io_uring* const ring = &ring_->ring;
    io_uring_sqe* sqe = io_uring_get_sqe(ring);
    if (!sqe)
        return;
    io_uring_prep_cancel64(sqe, 0, IORING_ASYNC_CANCEL_ANY);
    io_uring_sqe_set_data64(sqe, cancelTag);
    (void)submit();
}
