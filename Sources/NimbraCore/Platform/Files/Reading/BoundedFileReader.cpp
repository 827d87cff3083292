/*
 * Reads a whole file into memory under a size cap, with both public functions ending in
 * readOpened. Failures pass through failWith, which stores the code only when the caller gave a
 * place for it.
 */
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr size_t chunkSize = 16384;

std::optional<QByteArray> failWith(int code, int* error)
{
    if (error)
        *error = code;
    return std::nullopt;
}

std::optional<QByteArray> readOpened(int fd, qint64 maxBytes, int* error)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failWith(errno, error);
    if (!S_ISREG(st.st_mode))
        return failWith(EINVAL, error);
    // Refuses a file already too large before anything is read or reserved; a size equal to the
    // cap is allowed.
    if (st.st_size < 0 || st.st_size > maxBytes)
        return failWith(EFBIG, error);
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    std::array<char, chunkSize> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failWith(errno, error);
        if (n == 0)
            return bytes;
        // The size from fstat may be outdated by now, so the cap is checked before each append.
        // With a cap of 20000, 16384 bytes followed by 5000 more fail with EFBIG.
        if (bytes.size() + n > maxBytes)
            return failWith(EFBIG, error);
        bytes.append(buffer.data(), qsizetype(n));
    }
}

} // namespace

namespace BoundedFileReader {

std::optional<QByteArray> readAt(int folderFd, const char* name, qint64 maxBytes, int* error, RegularFile::Links links)
{
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name, links);
    if (!fd)
        return failWith(errno, error);
    return readOpened(fd.get(), maxBytes, error);
}

std::optional<QByteArray> read(const FileURL& file, qint64 maxBytes, int* error, RegularFile::Links links)
{
    return readAt(AT_FDCWD, file.c_str(), maxBytes, error, links);
}

} // namespace BoundedFileReader
