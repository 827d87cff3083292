/*
 * Fills a buffer from a file offset by repeating pread until it is full, the file ends or a read
 * fails; exactly adds the check that the count came out whole.
 */
#include "NimbraCore/Platform/Files/Reading/PositionedRead.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

bool PositionedRead::exactly(int fd, void* into, std::size_t size, std::uint64_t offset)
{
    return upTo(fd, into, size, offset) == size;
}

std::size_t PositionedRead::upTo(int fd, void* into, std::size_t size, std::uint64_t offset)
{
    auto* bytes = static_cast<char*>(into);
    std::size_t filled = 0;
    while (filled < size) {
        // A short read goes on where it stopped: after 100 of 4096 bytes, the next asks for 3996
        // at offset + 100.
        const ssize_t n = ::pread(fd, bytes + filled, size - filled, off_t(offset + filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += std::size_t(n);
    }
    return filled;
}
