#pragma once

#include <cstddef>
#include <cstdint>

// Reads at an offset of an open descriptor with pread, which moves no file position, so that one
// descriptor may be read at many places; an interrupted read is repeated. Any thread.
namespace PositionedRead {

// Reads `size` bytes at `offset` into `into`; false when a read fails or the file ends first.
[[nodiscard]] bool exactly(int fd, void* into, std::size_t size, std::uint64_t offset);
// Reads up to `size` bytes at `offset` into `into`, stopping where the file ends or a read fails;
// how many were read.
[[nodiscard]] std::size_t upTo(int fd, void* into, std::size_t size, std::uint64_t offset);

} // namespace PositionedRead
