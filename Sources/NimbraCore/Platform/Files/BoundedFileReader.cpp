#include "NimbraCore/Platform/Files/BoundedFileReader.h"

#include "NimbraCore/Platform/Files/OwnedDescriptor.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr size_t chunkSize = 16384;

bool failWith(int code, int* error)
{
    if (error)
        *error = code;
    return false;
}

bool readOpened(int fd, qint64 maxBytes, QByteArray& bytes, int* error)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failWith(errno, error);
    if (!S_ISREG(st.st_mode))
        return failWith(EINVAL, error);
    if (st.st_size < 0 || st.st_size > maxBytes)
        return failWith(EFBIG, error);
    bytes.resize(0); // keeps the room an earlier read made
    bytes.reserve(qsizetype(st.st_size));
    std::array<char, chunkSize> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failWith(errno, error);
        if (n == 0)
            return true;
        if (bytes.size() + n > maxBytes)
            return failWith(EFBIG, error);
        bytes.append(buffer.data(), qsizetype(n));
    }
}

} // namespace

namespace BoundedFileReader {

std::optional<QByteArray> readAt(int folderFd, const char* name, qint64 maxBytes, int* error)
{
    QByteArray bytes;
    if (!readAtInto(folderFd, name, maxBytes, bytes, error))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> read(const FileURL& file, qint64 maxBytes, int* error)
{
    return readAt(AT_FDCWD, file.c_str(), maxBytes, error);
}

bool readAtInto(int folderFd, const char* name, qint64 maxBytes, QByteArray& into, int* error)
{
    const OwnedDescriptor fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return failWith(errno, error);
    return readOpened(fd.get(), maxBytes, into, error);
}

bool readInto(const FileURL& file, qint64 maxBytes, QByteArray& into, int* error)
{
    return readAtInto(AT_FDCWD, file.c_str(), maxBytes, into, error);
}

} // namespace BoundedFileReader
