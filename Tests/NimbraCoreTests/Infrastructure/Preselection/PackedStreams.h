/*
 * Compresses text in memory into one complete stream of the chosen format, gzip through
 * GzipTestSupport and the others through their own libraries. Those others size the buffer for the
 * worst case, compress into it, then cut it to the bytes written. A library error yields an empty
 * string, which no successful packing gives, even for empty text.
 */
#pragma once

#include "NimbraCoreTests/Platform/Files/Reading/GzipTestSupport.h"

#include <bzlib.h>
#include <lz4frame.h>
#include <lzma.h>
#include <zstd.h>

#include <cstdint>
#include <string>

// Text packed as the command-line tools pack it (gzip, xz, bzip2, zstd, lz4), for the judge's tests.
namespace PackedStreams {

enum class Tool { gzip, xz, bzip2, zstd, lz4 };

inline std::string packed(Tool tool, const std::string& text)
{
    std::string out;
    switch (tool) {
    case Tool::gzip: return GzipTestSupport::gzipped(text);
    case Tool::xz: {
        out.resize(lzma_stream_buffer_bound(text.size()));
        std::size_t written = 0;
        // Encoding starts at the offset in `written`, so it must be zero beforehand; on success it
        // holds the stream's end.
        if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(text.data()),
                                    text.size(), reinterpret_cast<std::uint8_t*>(out.data()), &written, out.size())
            != LZMA_OK)
            return {};
        out.resize(written);
        return out;
    }
    case Tool::bzip2: {
        // Room for incompressible text: 1000 bytes get 1000 + 10 + 600 = 1610. The call reads
        // `length` as capacity and overwrites it with the packed size.
        auto length = unsigned(text.size() + text.size() / 100 + 600);
        out.resize(length);
        if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(text.data()), unsigned(text.size()), 9, 0, 0)
            != BZ_OK)
            return {};
        out.resize(length);
        return out;
    }
    case Tool::zstd: {
        out.resize(ZSTD_compressBound(text.size()));
        const std::size_t written = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3);
        // Size and error code share one return value, so an unchecked error would become a huge
        // resize.
        if (ZSTD_isError(written))
            return {};
        out.resize(written);
        return out;
    }
    case Tool::lz4: {
        // The bound holds only for the same preferences, hence null here and in the compression
        // call.
        out.resize(LZ4F_compressFrameBound(text.size(), nullptr));
        const std::size_t written = LZ4F_compressFrame(out.data(), out.size(), text.data(), text.size(), nullptr);
        if (LZ4F_isError(written))
            return {};
        out.resize(written);
        return out;
    }
    }
    return out;
}

} // namespace PackedStreams
