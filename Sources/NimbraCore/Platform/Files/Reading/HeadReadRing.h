#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Opens and reads the beginnings of many files of one open folder with one call to the kernel, for
// a walk that reads every file it lists. Made one at a time, each file costs three calls (open,
// read, close), and on a virtual machine entering the kernel costs more than the work done there;
// with a thread on each processor, each open and close also waits for the lock of the descriptor
// table all the program's threads share. The ring (io_uring) opens each file into a slot of its
// own, which is no descriptor of the program's: nothing waits for that lock, and no other thread or
// child process can see or inherit the file.
//
// The files are read in the background, several at once, so a cold disk serves them together. A
// call waits until all are done; one that is not done by the ring's deadline (a disk that no longer
// answers) is cancelled and reported so, for the caller to read it another way. A FIFO opened
// without blocking (swapped in for a file a walk listed) is not read at all: the ring's read would
// wait for its writer where a plain one answers at once, so it too is left to the caller. A ring
// belongs to the thread that made it.
class HeadReadRing {
public:
    static constexpr std::size_t capacity = 64; // files one call reads at most

    struct Request {
        const char* name = nullptr; // NUL-terminated, relative to the folder
        int flags = 0;              // the open's flags, O_CLOEXEC aside (the ring's files are never inherited)
        char* buffer = nullptr;
        std::size_t length = 0;     // bytes read at most, from the file's start
    };
    struct Result {
        int openError = 0; // errno of the open; 0 when the file was opened
        // Bytes read, or -errno of the read: -ECANCELED when the open failed or the deadline
        // passed, -ESPIPE for a FIFO opened without blocking, which is not read.
        ssize_t read = 0;
        // Not read by the ring: not opened or not read before the deadline, a FIFO, or nothing
        // read at once (-EAGAIN, which never says a file is empty). The file was not judged and
        // may be read anew, one at a time, where a plain read answers at once.
        [[nodiscard]] bool cancelled() const;
    };

    // A ring whose calls wait at most `deadline`; null where the system offers none (a kernel
    // before 5.19, io_uring switched off or filtered out).
    [[nodiscard]] static std::unique_ptr<HeadReadRing> make(std::chrono::milliseconds deadline);
    // The calling thread's ring, made on its first use with a deadline of several seconds; null
    // where make() makes none or rings are switched off.
    [[nodiscard]] static HeadReadRing* forThisThread();
    // Switches the threads' rings off (false) or on again for the whole process, so that what the
    // rings do can be compared with reading one file at a time.
    static void setEnabled(bool enabled);

    ~HeadReadRing();
    HeadReadRing(const HeadReadRing&) = delete;
    HeadReadRing& operator=(const HeadReadRing&) = delete;

    // Opens each request's file relative to `folderFd` and reads its first bytes into its buffer:
    // results[i] for requests[i]. At most `capacity` requests; `results` as many. Where the ring
    // can no longer be used, every file is reported cancelled.
    void read(int folderFd, std::span<const Request> requests, std::span<Result> results);

private:
    struct Ring;
    HeadReadRing(std::unique_ptr<Ring> ring, std::chrono::milliseconds deadline);
    // Hands what is queued to the kernel; false when it takes none.
    [[nodiscard]] bool submit();
    // Takes the call's answers until `awaited` of them came, cancelling what still runs at the
    // deadline.
    void awaitAnswers(std::uint64_t call, std::size_t count, std::size_t awaited, std::span<Result> results);
    // Closes the file left in slot `index` when its read was not tried (it is a FIFO), and with it
    // its close; answers how many answers that adds.
    [[nodiscard]] std::size_t closeAgain(std::uint64_t call, std::size_t index);
    void cancelAll();

    std::unique_ptr<Ring> ring_;
    const std::chrono::milliseconds deadline_;
    std::uint64_t calls_ = 0;
    bool broken_ = false; // the kernel stopped answering: every call reports its files cancelled
};
