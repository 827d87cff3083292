/*
 * Opens files for reading only when they are regular files. The usual way takes an O_PATH
 * descriptor first, checks its type, then opens that same file for reading and compares the two.
 * FolderOpener checks and opens by name instead where the folder's owner and mode keep other users
 * from changing its entries, and otherwise hands over to an Opener. A file refused for its type
 * gives an empty descriptor, with ELOOP for a link and EINVAL for the rest.
 */
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_NONBLOCK keeps the open from waiting for a writer should a FIFO have taken the name since the
// check.
constexpr int regularFileReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr const char* threadDescriptors = "/proc/thread-self/fd";

OwnedDescriptor failedOpen(int code)
{
    errno = code;
    return {};
}

// Inode numbers are unique within one device only, so both are compared.
bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file `seen` (an O_PATH descriptor of it) opened for reading: through /proc/thread-self/fd
// (or `descriptors`, the calling thread's descriptor of that folder), which opens that very file
// (/proc/self/fd would look the number up in the program's table, which a thread with a table of
// its own does not use), else, without /proc, by its name again while it is still that file.
OwnedDescriptor reopened(int seen, const struct stat& before, int folderFd, const char* name, int noFollow,
                         int descriptors, struct stat& after)
{
    char path[48];
    if (descriptors >= 0)
        std::snprintf(path, sizeof path, "%d", seen);
    else
        std::snprintf(path, sizeof path, "%s/%d", threadDescriptors, seen);
    // The entry in the descriptor folder is itself a link that has to be followed, so noFollow is
    // applied only to the open by name below.
    OwnedDescriptor fd(::openat(descriptors >= 0 ? descriptors : AT_FDCWD, path, regularFileReadFlags));
    if (!fd && errno == ENOENT)
        fd = OwnedDescriptor(::openat(folderFd, name, regularFileReadFlags | noFollow));
    if (!fd)
        return {};
    if (::fstat(fd.get(), &after) != 0)
        return {};
    if (!S_ISREG(after.st_mode) || !isSameFile(before, after))
        return failedOpen(EINVAL);
    return fd;
}

OwnedDescriptor openRegular(int folderFd, const char* name, struct stat& opened, RegularFile::Links links,
                            int descriptors)
{
    const int noFollow = links == RegularFile::Links::refused ? O_NOFOLLOW : 0;
    const OwnedDescriptor seen(::openat(folderFd, name, O_PATH | O_CLOEXEC | noFollow));
    struct stat st {};
    if (!seen || ::fstat(seen.get(), &st) != 0)
        return {};
    // O_PATH with O_NOFOLLOW opens a link itself instead of failing, so a refused link has to be
    // caught here.
    if (S_ISLNK(st.st_mode))
        return failedOpen(ELOOP);
    if (!S_ISREG(st.st_mode))
        return failedOpen(EINVAL);
    return reopened(seen.get(), st, folderFd, name, noFollow, descriptors, opened);
}

} // namespace

namespace RegularFile {

OwnedDescriptor openAt(int folderFd, const char* name, Links links)
{
    struct stat opened {};
    return openAt(folderFd, name, opened, links);
}

OwnedDescriptor openAt(int folderFd, const char* name, struct stat& opened, Links links)
{
    return openRegular(folderFd, name, opened, links, -1);
}

OwnedDescriptor open(const FileURL& file, Links links)
{
    return openAt(AT_FDCWD, file.c_str(), links);
}

OwnedDescriptor open(const FileURL& file, struct stat& opened, Links links)
{
    return openAt(AT_FDCWD, file.c_str(), opened, links);
}

bool openInto(QFile& device, const FileURL& file, Links links)
{
    OwnedDescriptor fd = open(file, links);
    if (!fd)
        return false;
    // Until this succeeds fd remains the owner; releasing it earlier would leak the descriptor on
    // the early return.
    if (!device.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        errno = EBADF;
        return false;
    }
    static_cast<void>(fd.release()); // the device closes it now
    return true;
}

// thread-self is resolved once, here, so the folder held is that of the constructing thread, and
// an Opener belongs to that thread.
Opener::Opener() : descriptors_(::open(threadDescriptors, O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

OwnedDescriptor Opener::openAt(int folderFd, const char* name, struct stat& opened, Links links) const
{
    return openRegular(folderFd, name, opened, links, descriptors_.get());
}

FolderOpener::FolderOpener(int folderFd) : folderFd_(folderFd)
{
    struct stat folder {};
    // A root-owned folder of mode 0755 passes and one of 0775 does not. A failed fstat leaves this
    // false, which selects the Opener.
    closed_ = ::fstat(folderFd, &folder) == 0 && S_ISDIR(folder.st_mode)
        && (folder.st_uid == 0 || folder.st_uid == ::geteuid()) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

FolderOpener::~FolderOpener() = default;

OwnedDescriptor FolderOpener::openAt(const char* name, struct stat& opened) const
{
    // A name with a slash leads into folders whose owner and mode were not checked, so it takes
    // the Opener too, made on first need and then kept.
    if (!closed_ || std::strchr(name, '/') != nullptr) {
        if (!opener_)
            opener_ = std::make_unique<Opener>();
        return opener_->openAt(folderFd_, name, opened);
    }
    if (::fstatat(folderFd_, name, &opened, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (S_ISLNK(opened.st_mode))
        return failedOpen(ELOOP);
    if (!S_ISREG(opened.st_mode))
        return failedOpen(EINVAL);
    return OwnedDescriptor(::openat(folderFd_, name, regularFileReadFlags | O_NOFOLLOW));
}

} // namespace RegularFile
