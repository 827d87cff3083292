#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <sys/stat.h>

#include <memory>

class QFile;

// Opens regular files for reading and nothing else. The entry is looked at first through an O_PATH
// descriptor, which opens nothing, and only a regular file is then opened for reading, through that
// very descriptor (/proc/thread-self/fd, the calling thread's own table, which need not be the
// program's: PrivateDescriptorThreads): a FIFO, a device node, a socket or a folder is never
// opened, so no writer waiting on a FIFO is woken and no device sees an open, even when the entry
// is swapped meanwhile. Without /proc the file is opened by its name once seen regular
// (O_NONBLOCK) and kept only while it is still the file looked at. Stateless; any thread.
namespace RegularFile {

enum class Links {
    refused,  // a final symbolic link is no regular file
    followed, // a final symbolic link is followed; what it leads to must be a regular file
};

// A read-only descriptor (O_CLOEXEC, O_NOCTTY) of the regular file `name` in the open folder
// (AT_FDCWD for a path); an invalid one, with errno set, when it is anything else or cannot be
// opened: ELOOP for a final link that is refused, EINVAL for what is no regular file.
[[nodiscard]] OwnedDescriptor openAt(int folderFd, const char* name, Links links = Links::refused);
// The same, with what fstat says of the descriptor opened in `opened`, so that a caller checking the
// file's length or identity asks no more.
[[nodiscard]] OwnedDescriptor openAt(int folderFd, const char* name, struct stat& opened, Links links = Links::refused);
// The same for a path; the folders on the way may be links.
[[nodiscard]] OwnedDescriptor open(const FileURL& file, Links links = Links::refused);
[[nodiscard]] OwnedDescriptor open(const FileURL& file, struct stat& opened, Links links = Links::refused);
// The same, handed to `device` to read from (it closes the descriptor): false, with errno set, for
// anything but a regular file, which `device` then never sees.
[[nodiscard]] bool openInto(QFile& device, const FileURL& file, Links links = Links::refused);

// openAt for one thread that opens very many files: the folder of the thread's own descriptors is
// opened once, and each file reopened in it without looking that folder up in /proc again, which
// costs more than the rest of the open. Used only on the thread that made it.
class Opener {
public:
    Opener();

    [[nodiscard]] OwnedDescriptor openAt(int folderFd, const char* name, struct stat& opened,
                                         Links links = Links::refused) const;

private:
    OwnedDescriptor descriptors_; // none without /proc: each open then looks the folder up
};

// openAt for very many files of one open folder, the one it is made with (it must outlive the
// opener), a final link refused. Where no one but the administrator and this process's user can
// change the folder's entries (its owner is one of them, and neither its group, an ACL's named
// entries included, nor others may write in it: dpkg's info/), no one else can swap an entry for a
// FIFO or a device between a look at it and its open, so each entry of the folder itself is looked
// at by its name and opened directly when it is a regular file: two calls into the kernel where
// Opener makes five, which in a pass over a few thousand lists costs more than reading them. In
// any other folder, and for a name that reaches below it, it opens as Opener does. Used only on
// the thread that made it.
class FolderOpener {
public:
    explicit FolderOpener(int folderFd);
    ~FolderOpener();

    [[nodiscard]] OwnedDescriptor openAt(const char* name, struct stat& opened) const;
    // Whether the folder is one only the administrator and this process's user can change.
    [[nodiscard]] bool isClosed() const { return closed_; }

private:
    int folderFd_;
    bool closed_ = false;
    mutable std::unique_ptr<Opener> opener_; // made when first needed
};

} // namespace RegularFile
