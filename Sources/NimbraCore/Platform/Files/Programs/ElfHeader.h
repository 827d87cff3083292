#pragma once

#include <cstddef>
#include <cstdint>

// The opening header of an ELF file, as far as the readings of programs here need it: its width,
// its type and where its table of segments lies. Only reads; any thread.
struct ElfHeader {
    enum class Kind {
        none,           // no ELF file, or one cut short within its header
        otherByteOrder, // an ELF file that is not little-endian: its fields are not read
        littleEndian,
    };

    static constexpr std::uint16_t executableType = 2;
    static constexpr std::uint16_t sharedObjectType = 3;
    static constexpr std::uint32_t loadSegment = 1;
    static constexpr std::uint32_t dynamicSegment = 2;
    static constexpr std::uint32_t interpreterSegment = 3;

    Kind kind = Kind::none;
    // The rest is read only for a little-endian file.
    bool wide = false; // 64 bits
    std::uint16_t fileType = 0;
    std::uint64_t segmentTable = 0; // where in the file
    std::uint16_t segmentEntrySize = 0;
    std::uint16_t segmentCount = 0;

    // The header at the start of the open file, read with pread.
    [[nodiscard]] static ElfHeader of(int fd);

    // The unsigned number of sizeof(T) bytes, least significant first.
    template <typename T>
    static T littleEndian(const unsigned char* bytes)
    {
        T value = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            value = T((value << 8) | bytes[i]);
        return value;
    }
};
