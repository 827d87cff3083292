#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <utility>

// Opens a folder for reading only; a final link is refused rather than followed.
inline constexpr int noFollowFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Deleter that closes a directory stream, for std::unique_ptr<DIR, DirCloser>.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// A listing of the folder behind fd that leaves fd itself open for the *at calls (the stream reads
// a duplicate of it); none when it cannot be made.
inline std::unique_ptr<DIR, DirCloser> listingOf(int fd)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    DIR* dir = ::fdopendir(copy);
    if (!dir)
        ::close(copy);
    return std::unique_ptr<DIR, DirCloser>(dir);
}

// Sole owner of one open file descriptor, closed when the owner goes away. -1 means none.
class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int fd) noexcept : fd_(fd) {}
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor() { reset(); }

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool isValid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return isValid(); }

    // Gives up ownership without closing, e.g. to close it by hand and see the error.
    [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }

    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};
