#include "NimbraCore/Platform/Files/Identity/InodeGeneration.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <fcntl.h>

namespace InodeGeneration {

namespace {

std::optional<std::uint32_t> askGeneration(int descriptor)
{
    // File systems write an int through the pointer the ioctl's number declares as long: a zeroed
    // long reads right whichever they write.
    long generation = 0;
    if (::ioctl(descriptor, FS_IOC_GETVERSION, &generation) != 0)
        return std::nullopt;
    return std::uint32_t(generation);
}

} // namespace

std::optional<std::uint32_t> ofDescriptor(int descriptor, bool isFolder)
{
    if (auto generation = askGeneration(descriptor); generation || errno != EBADF || !isFolder)
        return generation;
    const OwnedDescriptor readable(::openat(descriptor, ".", noFollowFolderFlags | O_NONBLOCK));
    return readable ? askGeneration(readable.get()) : std::nullopt;
}

std::optional<std::uint32_t> ofEntry(int folder, const char* name, bool isFolder, std::uint64_t device,
                                     std::uint64_t inode)
{
    // A file is opened only while it is a regular file: a FIFO or device node swapped in meanwhile
    // is never opened.
    const OwnedDescriptor entry = isFolder
        ? OwnedDescriptor(::openat(folder, name, noFollowFolderFlags | O_NOCTTY | O_NONBLOCK))
        : RegularFile::openAt(folder, name);
    struct stat st {};
    if (!entry || ::fstat(entry.get(), &st) != 0 || std::uint64_t(st.st_dev) != device
        || std::uint64_t(st.st_ino) != inode || S_ISDIR(st.st_mode) != isFolder)
        return std::nullopt;
    return askGeneration(entry.get());
}

} // namespace InodeGeneration
