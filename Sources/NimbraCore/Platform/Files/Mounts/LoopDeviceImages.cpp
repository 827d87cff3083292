/*
 * Finds the loop devices in a block-device folder, reads the backing_file of each relative to the
 * open folder and turns the text into a path. A device that cannot be read ends the whole answer
 * with none, while a detached device, or a text that is not an absolute path, is only left out of
 * the list.
 */
#include "NimbraCore/Platform/Files/Mounts/LoopDeviceImages.h"

#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

enum class EntryRead { attached, detached, failed };

// An unattached loop device has no loop/ folder at all, which is not a failure.
EntryRead readBackingFile(int sysBlockFd, const std::string& device, std::string& contents)
{
    const std::string relative = device + "/loop/backing_file";
    const OwnedDescriptor file(::openat(sysBlockFd, relative.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return errno == ENOENT ? EntryRead::detached : EntryRead::failed;
    char buffer[4096];
    // The contents may come in pieces, so reading goes on until read answers 0; an interrupted
    // read is tried again.
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0)
            return EntryRead::attached;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return EntryRead::failed;
        }
        contents.append(buffer, size_t(got));
    }
}

} // namespace

namespace LoopDeviceImages {

std::optional<std::vector<FileURL>> backingFiles(const FileURL& sysBlock)
{
    const OwnedDescriptor folder(::open(sysBlock.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return std::nullopt;
    std::vector<std::string> devices;
    char buffer[16384];
    const int error = forEachDirectoryEntry(folder.get(), buffer, sizeof buffer, [&](std::string_view name, unsigned char) {
        if (name.starts_with("loop"))
            devices.emplace_back(name);
    });
    if (error != 0)
        return std::nullopt;
    // Sorted by bytes, so the answer does not depend on the listing order: loop10 comes before
    // loop2.
    std::sort(devices.begin(), devices.end());

    std::vector<FileURL> images;
    for (const std::string& device : devices) {
        std::string contents;
        switch (readBackingFile(folder.get(), device, contents)) {
        // One unreadable device voids the images already found, so a partial list is never taken
        // for a complete one.
        case EntryRead::failed: return std::nullopt;
        case EntryRead::detached: continue;
        case EntryRead::attached: break;
        }
        if (auto image = parseBackingFile(QByteArrayView(contents.data(), qsizetype(contents.size()))))
            images.push_back(std::move(*image));
    }
    return images;
}

std::optional<FileURL> parseBackingFile(QByteArrayView contents)
{
    // The line end goes first, since it follows the mark: "/a.img (deleted)\n" becomes "/a.img
    // (deleted)" and then "/a.img".
    while (contents.endsWith('\n'))
        contents.chop(1);
    constexpr QByteArrayView deletedMark(" (deleted)");
    if (contents.endsWith(deletedMark))
        contents.chop(deletedMark.size());
    // Empty contents end here too.
    if (!contents.startsWith('/'))
        return std::nullopt;
    return FileURL::fromNative(std::string(contents.data(), size_t(contents.size())));
}

} // namespace LoopDeviceImages
