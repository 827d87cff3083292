#pragma once

#include <cstddef>
#include <string>

// The contents of a small AppImage: an ELF header whose bytes 8 to 10 carry "AI" and the image type,
// padded to `size` bytes.
inline std::string appImageBytes(unsigned char type = 2, std::size_t size = 4096)
{
    std::string bytes = std::string("\x7f" "ELF\x02\x01\x01\x00" "AI", 10) + char(type);
    bytes.resize(size < bytes.size() ? bytes.size() : size, '\0');
    return bytes;
}
