#pragma once

#include <lz4frame.h>

#include <string>

// Packages lists as apt keeps them when it keeps them compressed.
namespace AptListTestSupport {

// One lz4 frame of the text with the library's defaults, which are apt's: blocks of 64 KiB, each
// linked to the one before, no checksums.
inline std::string lz4Frame(const std::string& text)
{
    std::string out(LZ4F_compressFrameBound(text.size(), nullptr), '\0');
    const size_t size = LZ4F_compressFrame(out.data(), out.size(), text.data(), text.size(), nullptr);
    out.resize(LZ4F_isError(size) ? 0 : size);
    return out;
}

} // namespace AptListTestSupport
