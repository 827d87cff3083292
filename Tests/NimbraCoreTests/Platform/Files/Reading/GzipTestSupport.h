#pragma once

#include <string>

#include <zlib.h>

namespace GzipTestSupport {

// The text as one gzip member, as gzip writes it; members written one after another make a file of
// several members, as `cat a.gz b.gz` does.
inline std::string gzipped(const std::string& text)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    std::string out;
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = deflate(&stream, Z_FINISH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

// `size` bytes of text, lines of 79 characters, made and compressed quickly however many.
inline std::string textLines(size_t size)
{
    std::string text(size, 'x');
    for (size_t i = 79; i < size; i += 80)
        text[i] = '\n';
    return text;
}

} // namespace GzipTestSupport
