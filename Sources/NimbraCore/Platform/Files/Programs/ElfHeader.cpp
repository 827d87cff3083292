/*
 * Decodes the header fields in stages, each read or check deciding whether the next may be trusted
 * to exist, and leaves `kind` at none until the bytes for the file's width are there.
 */
#include "NimbraCore/Platform/Files/Programs/ElfHeader.h"

#include "NimbraCore/Platform/Files/Reading/PositionedRead.h"

#include <array>
#include <cstring>

ElfHeader ElfHeader::of(int fd)
{
    ElfHeader elf;
    // The 32-bit header's 52 bytes first: the 64-bit one is read whole only once the file says so.
    std::array<unsigned char, 64> header{};
    if (!PositionedRead::exactly(fd, header.data(), 52, 0) || std::memcmp(header.data(), "\x7f" "ELF", 4) != 0)
        return elf;
    // Byte 5 states the byte order, 1 being little-endian; byte 4 states the width, 2 being 64
    // bits, which moves every field after the entry address.
    if (header[5] != 1) {
        elf.kind = Kind::otherByteOrder;
        return elf;
    }
    const bool wide = header[4] == 2;
    if (wide && !PositionedRead::exactly(fd, header.data(), 64, 0))
        return elf;
    elf.kind = Kind::littleEndian;
    elf.wide = wide;
    elf.fileType = littleEndian<std::uint16_t>(header.data() + 16);
    elf.segmentTable = wide ? littleEndian<std::uint64_t>(header.data() + 32) : littleEndian<std::uint32_t>(header.data() + 28);
    elf.segmentEntrySize = littleEndian<std::uint16_t>(header.data() + (wide ? 54 : 42));
    elf.segmentCount = littleEndian<std::uint16_t>(header.data() + (wide ? 56 : 44));
    return elf;
}
