/*
 * Tells programs by their opening bytes, their mode and, for the widest question, their name. All
 * three public functions open the file through RegularFile first, and the mode comes from the stat
 * filled by that same opening. isProgram and isProgramAt need an execute bit and a known
 * beginning, while mayBeProgramAt accepts several signs in turn, ending with the ELF header.
 */
#include "NimbraCore/Platform/Files/Programs/ExecutableFile.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Programs/ElfHeader.h"
#include "NimbraCore/Platform/Files/Reading/PositionedRead.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <cstring>
#include <sys/stat.h>

namespace {

bool beginsAsProgram(int fd)
{
    std::array<char, 4> bytes{};
    // A short file is no failure here: two bytes are enough for "#!", while the ELF mark needs all
    // four.
    const std::size_t filled = PositionedRead::upTo(fd, bytes.data(), bytes.size(), 0);
    static constexpr char elf[] = {0x7f, 'E', 'L', 'F'};
    return (filled == bytes.size() && std::memcmp(bytes.data(), elf, sizeof elf) == 0)
        || (filled >= 2 && bytes[0] == '#' && bytes[1] == '!');
}

// An ELF file that runs: an executable, or a shared object with an interpreter. A header this
// reading does not follow (big-endian) counts as one.
bool isElfExecutable(int fd)
{
    const ElfHeader header = ElfHeader::of(fd);
    if (header.kind != ElfHeader::Kind::littleEndian)
        return header.kind == ElfHeader::Kind::otherByteOrder;
    if (header.fileType == ElfHeader::executableType)
        return true;
    if (header.fileType != ElfHeader::sharedObjectType)
        return false;
    // Reads just the type, the first four bytes of each entry, and looks at no more than 64
    // entries. A failed read counts as no interpreter.
    for (std::uint16_t i = 0; i < header.segmentCount && i < 64; ++i) {
        std::array<unsigned char, 4> segment{};
        if (!PositionedRead::exactly(fd, segment.data(), segment.size(), header.segmentTable + std::uint64_t(i) * header.segmentEntrySize))
            return false;
        if (ElfHeader::littleEndian<std::uint32_t>(segment.data()) == ElfHeader::interpreterSegment)
            return true;
    }
    return false;
}

bool hasProgramEnding(std::string_view name)
{
    static constexpr std::string_view endings[] = {".jar", ".exe", ".py", ".pyw", ".pl", ".rb", ".js", ".mjs", ".sh",
                                                   ".bash", ".lua", ".tcl", ".php"};
    for (std::string_view ending : endings) {
        // The name must be longer than the ending, so ".py" alone does not count. Only the name is
        // lowercased, so the endings listed must be in lower case: "Setup.EXE" matches ".exe".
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
    // The ending suffices without reading the content, but only after the entry has opened as a
    // regular file.
    if (hasProgramEnding(name))
        return true;
    std::array<char, 2> head{};
    if (PositionedRead::exactly(fd.get(), head.data(), head.size(), 0) && head[0] == '#' && head[1] == '!')
        return true;
    // A file with execute bits needs only the ELF mark; without them its header must describe
    // something that runs.
    return ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 && beginsAsProgram(fd.get())) || isElfExecutable(fd.get());
}
