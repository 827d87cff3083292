#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>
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

// Reads `size` bytes at `offset`; false when fewer are there.
bool readBytesAt(int fd, void* into, std::size_t size, off_t offset)
{
    auto* bytes = static_cast<char*>(into);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::pread(fd, bytes + filled, size - filled, offset + off_t(filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        filled += std::size_t(n);
    }
    return true;
}

template <typename T>
T littleEndianAt(const unsigned char* bytes)
{
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        value = T((value << 8) | bytes[i]);
    return value;
}

// An ELF file that runs: an executable, or a shared object with an interpreter. A header this
// reading does not follow (big-endian) counts as one.
bool isElfExecutable(int fd)
{
    std::array<unsigned char, 64> header{};
    if (!readBytesAt(fd, header.data(), 52, 0) || std::memcmp(header.data(), "\x7f" "ELF", 4) != 0)
        return false;
    const bool wide = header[4] == 2;
    if (header[5] != 1 || (wide && !readBytesAt(fd, header.data(), 64, 0)))
        return header[5] != 1;
    const auto type = littleEndianAt<std::uint16_t>(header.data() + 16);
    if (type == 2)
        return true;
    if (type != 3)
        return false;
    const std::uint64_t table = wide ? littleEndianAt<std::uint64_t>(header.data() + 32) : littleEndianAt<std::uint32_t>(header.data() + 28);
    const std::uint16_t entrySize = littleEndianAt<std::uint16_t>(header.data() + (wide ? 54 : 42));
    const std::uint16_t entries = littleEndianAt<std::uint16_t>(header.data() + (wide ? 56 : 44));
    constexpr std::uint32_t interpreterSegment = 3;
    for (std::uint16_t i = 0; i < entries && i < 64; ++i) {
        std::array<unsigned char, 4> segment{};
        if (!readBytesAt(fd, segment.data(), segment.size(), off_t(table + std::uint64_t(i) * entrySize)))
            return false;
        if (littleEndianAt<std::uint32_t>(segment.data()) == interpreterSegment)
            return true;
    }
    return false;
}

bool hasProgramEnding(std::string_view name)
{
    static constexpr std::string_view endings[] = {".jar", ".exe", ".py", ".pyw", ".pl", ".rb", ".js", ".mjs", ".sh",
                                                   ".bash", ".lua", ".tcl", ".php"};
    for (std::string_view ending : endings) {
        if (name.size() > ending.size()
            && std::equal(ending.begin(), ending.end(), name.end() - std::ptrdiff_t(ending.size()),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            return true;
    }
    return false;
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

bool ExecutableFile::mayBeProgramAt(int folderFd, const char* name)
{
    struct stat st {};
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name, st);
    if (!fd)
        return false;
    if (hasProgramEnding(name))
        return true;
    std::array<char, 2> head{};
    if (readBytesAt(fd.get(), head.data(), head.size(), 0) && head[0] == '#' && head[1] == '!')
        return true;
    return ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 && beginsAsProgram(fd.get())) || isElfExecutable(fd.get());
}
