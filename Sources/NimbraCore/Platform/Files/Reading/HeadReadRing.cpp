#include "NimbraCore/Platform/Files/Reading/HeadReadRing.h"

#include <liburing.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>

// What is known of the file in one slot during a call. Not in an anonymous namespace: the ring,
// a type of the header, holds it.
struct HeadReadSlotProgress {
    bool opened = false;
    bool closeCancelled = false; // its close never ran: the file is still in its slot
    bool closedAgain = false;
    bool pipe = false; // opened without blocking, it is a FIFO: not read
};

struct HeadReadRing::Ring {
    io_uring ring {};
    std::array<HeadReadSlotProgress, HeadReadRing::capacity> progress {};
    ~Ring() { io_uring_queue_exit(&ring); }
};

namespace {

// Each file takes an open, a read and a close, and one opened without blocking the question
// whether it is a FIFO besides; the cancel of a late call takes one more.
constexpr unsigned ringEntries = HeadReadRing::capacity * 4 + 1;
constexpr std::chrono::seconds threadDeadline{10};

// What a completion answers, in the top bits of its tag; then the call it belongs to, so that an
// answer left over from an earlier call is never taken for this one's; the request's index last.
enum RingAnswer : std::uint64_t { cancelAnswer = 0, openAnswer, pipeAnswer, readAnswer, closeAnswer };
constexpr int answerShift = 61;
constexpr std::uint64_t answerMask = 7ULL << answerShift;
constexpr int callShift = 16;
constexpr std::uint64_t indexMask = (1ULL << callShift) - 1;
constexpr std::uint64_t callMask = ~answerMask & ~indexMask;
constexpr std::uint64_t cancelTag = 0;

std::uint64_t tagOf(RingAnswer answer, std::uint64_t call, std::size_t index)
{
    return (std::uint64_t(answer) << answerShift) | call | index;
}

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

namespace {

// Queues the open, the read and the close of one file into slot `index`, and between them, for a
// file opened without blocking, the question whether it is a FIFO; answers how many answers they
// give. The read waits for the open (and the question) and goes on only where they succeeded; the
// close follows the read whatever it did, so that the slot is empty again for the next call. Where
// the open fails, the rest answers as cancelled.
std::size_t queueFile(io_uring* ring, int folderFd, const HeadReadRing::Request& request, std::size_t index,
                      std::uint64_t call)
{
    const auto slot = unsigned(index);
    io_uring_sqe* sqe = io_uring_get_sqe(ring);
    io_uring_prep_openat_direct(sqe, folderFd, request.name, request.flags & ~O_CLOEXEC, 0, slot);
    sqe->flags |= IOSQE_IO_LINK;
    io_uring_sqe_set_data64(sqe, tagOf(openAnswer, call, index));
    // The ring's read of a FIFO waits for its writer to write, even where a plain read of it opened
    // without blocking answers at once, and reads at no offset. Advice about a range of it is
    // refused (ESPIPE), as a read at an offset is, and costs a regular file nothing: the read
    // after it goes on only for a file that is no FIFO.
    const bool nonBlocking = (request.flags & O_NONBLOCK) != 0;
    if (nonBlocking) {
        sqe = io_uring_get_sqe(ring);
        io_uring_prep_fadvise(sqe, int(slot), 0, 0, POSIX_FADV_NORMAL);
        sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_LINK;
        io_uring_sqe_set_data64(sqe, tagOf(pipeAnswer, call, index));
    }
    sqe = io_uring_get_sqe(ring);
    io_uring_prep_read(sqe, int(slot), request.buffer, unsigned(request.length), 0);
    sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    io_uring_sqe_set_data64(sqe, tagOf(readAnswer, call, index));
    sqe = io_uring_get_sqe(ring);
    io_uring_prep_close_direct(sqe, slot);
    io_uring_sqe_set_data64(sqe, tagOf(closeAnswer, call, index));
    return nonBlocking ? 4 : 3;
}

// Takes one answer of a file; true when the file is now known to be left in its slot (opened,
// and its close cancelled with the question or the read before it).
bool takeAnswer(RingAnswer answer, int result, HeadReadRing::Result& file, HeadReadSlotProgress& progress)
{
    switch (answer) {
    case openAnswer:
        file.openError = result < 0 ? -result : 0;
        progress.opened = result >= 0;
        break;
    case pipeAnswer: progress.pipe = result == -ESPIPE; break;
    case readAnswer: file.read = result; break;
    case closeAnswer: progress.closeCancelled = result == -ECANCELED; break;
    default: return false;
    }
    return progress.opened && progress.closeCancelled && !progress.closedAgain;
}

} // namespace

bool HeadReadRing::Result::cancelled() const
{
    if (openError != 0)
        return openError == ECANCELED || openError == EINTR;
    return read == -ECANCELED || read == -EINTR || read == -EAGAIN || read == -ESPIPE;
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
    const std::uint64_t call = (++calls_ << callShift) & callMask;
    std::size_t awaited = 0;
    ring_->progress.fill({});
    for (std::size_t i = 0; i < count; ++i) {
        results[i] = {0, -ECANCELED}; // until its read answers
        awaited += queueFile(&ring_->ring, folderFd, requests[i], i, call);
    }
    if (!submit()) {
        // The requests are in the ring but the kernel took none: the ring is given up (its
        // requests go with it) and every file is left to be read another way.
        broken_ = true;
        ring_.reset();
        return;
    }
    awaitAnswers(call, count, awaited, results);
    for (std::size_t i = 0; i < count; ++i) {
        if (ring_->progress[i].pipe && results[i].read == -ECANCELED)
            results[i].read = -ESPIPE;
    }
}

void HeadReadRing::awaitAnswers(std::uint64_t call, std::size_t count, std::size_t awaited, std::span<Result> results)
{
    // Each request answers once, whatever happened (no answer is skipped: a skipped answer of a
    // failed request would also silence those linked to it). The next call's files go into the
    // same slots, so every close is waited for.
    io_uring* const ring = &ring_->ring;
    auto until = std::chrono::steady_clock::now() + deadline_;
    int failedWaits = 0;
    while (awaited > 0) {
        io_uring_cqe* cqe = nullptr;
        // An answer already in the ring is taken at once: only a wait asks the clock how long it may take.
        int waited = io_uring_peek_cqe(ring, &cqe);
        if (waited != 0) {
            // Waits for every answer still due at once: each entry to the kernel costs more than the
            // work it waits for, and a file's open, read and close answer one after another.
            __kernel_timespec left = timespecOf(until - std::chrono::steady_clock::now());
            waited = io_uring_wait_cqes(ring, &cqe, unsigned(awaited), &left, nullptr);
        }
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
        if (takeAnswer(RingAnswer(tag >> answerShift), result, results[index], ring_->progress[index]))
            awaited += closeAgain(call, index);
    }
}

std::size_t HeadReadRing::closeAgain(std::uint64_t call, std::size_t index)
{
    ring_->progress[index].closedAgain = true;
    io_uring_sqe* sqe = io_uring_get_sqe(&ring_->ring);
    if (!sqe)
        return 0; // the next call's open into the slot closes it
    io_uring_prep_close_direct(sqe, unsigned(index));
    io_uring_sqe_set_data64(sqe, tagOf(closeAnswer, call, index));
    return submit() ? 1 : 0;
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
