#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool beginsAsProgram(int fd)
{
    std::array<char, 4> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + filled, bytes.size() - filled, off_t(filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += std::size_t(n);
    }
    static constexpr char elf[] = {0x7f, 'E', 'L', 'F'};
    return (filled == bytes.size() && std::memcmp(bytes.data(), elf, sizeof elf) == 0)
        || (filled >= 2 && bytes[0] == '#' && bytes[1] == '!');
}

} // namespace

bool ExecutableFile::isProgram(const FileURL& file)
{
    struct stat st {};
    const OwnedDescriptor fd = RegularFile::open(file, st, RegularFile::Links::followed);
    return fd && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 && beginsAsProgram(fd.get());
}

bool ExecutableFile::isProgramAt(int folderFd, const char* name)
{
    struct stat st {};
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name, st);
    return fd && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 && beginsAsProgram(fd.get());
}
