#include "NimbraCore/CommandLineTools/CLIToolFiles.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace CLIToolFiles {

std::optional<QByteArray> readManifest(const FileURL& url)
{
    const OwnedDescriptor fd = RegularFile::open(url, RegularFile::Links::followed);
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumManifestBytes)
        return std::nullopt;
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count == 0)
            return bytes;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 || bytes.size() + count > maximumManifestBytes)
            return std::nullopt;
        bytes.append(buffer, qsizetype(count));
    }
}

std::optional<FileURL> resolved(const FileURL& url)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(url.c_str(), nullptr), &std::free);
    if (!real)
        return std::nullopt;
    return FileURL::fromNative(real.get());
}

FileURL resolvedOrSelf(const FileURL& url)
{
    return resolved(url).value_or(url);
}

std::vector<std::string> entryNames(const FileURL& folder)
{
    const OwnedDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    if (!fd || FolderNames::listSorted(fd.get(), names) != 0)
        return {};
    return names;
}

} // namespace CLIToolFiles
