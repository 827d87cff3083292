#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <utility>

// The immutable attribute (chattr +i) of one file for the length of a test, cleared whichever way
// the test ends so that its fixture can go. Setting it is refused without the administrator's
// rights or on a file system without the attribute: isSet() is then false and the test skips.
class ImmutableFile {
public:
    explicit ImmutableFile(FileURL url) : url_(std::move(url)), set_(setAttribute(url_, true)) {}
    ~ImmutableFile()
    {
        if (set_)
            (void)setAttribute(url_, false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    [[nodiscard]] bool isSet() const noexcept { return set_; }

    static constexpr const char* refused =
        "the immutable attribute is refused here (it needs the administrator and ext4 or the like)";

private:
    static bool setAttribute(const FileURL& url, bool on)
    {
        const OwnedDescriptor file(::open(url.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        int flags = 0;
        if (!file || ::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ::ioctl(file.get(), FS_IOC_SETFLAGS, &flags) == 0;
    }

    FileURL url_;
    bool set_;
};
