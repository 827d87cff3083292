#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <sys/stat.h>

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

} // namespace RegularFile
