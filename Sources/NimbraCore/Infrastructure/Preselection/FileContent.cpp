#include "NimbraCore/Infrastructure/Preselection/FileContent.h"

#include "NimbraCore/Platform/Files/Reading/TextFileSample.h"

#include <QByteArrayView>

#include <bzlib.h>
#include <lz4frame.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <memory>

// Inside the namespace, so that a unity build meets no other file's helpers of the same names.
namespace FileContent {
namespace {

// Written text holds no control byte but the blanks, line ends, a terminal's escapes and bells, and
// no DEL: of the control bytes, \a to \r and ESC.
constexpr bool isUnwritten(unsigned char byte)
{
    return (byte < 0x20 && (byte < '\a' || byte > '\r') && byte != 0x1b) || byte == 0x7f;
}

// Whether the bytes hold no unwritten byte, and where `asciiOnly` none past ASCII. Most files read
// are looked at through a whole head of 4 KiB: with SSE2 (every x86-64), 64 bytes a step.
template <bool asciiOnly>
bool holdsWrittenBytes(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i controlLast = _mm_set1_epi8(0x1f);
    const __m128i bell = _mm_set1_epi8('\a');
    const __m128i blanks = _mm_set1_epi8('\r' - '\a');
    const __m128i escape = _mm_set1_epi8(0x1b);
    const __m128i del = _mm_set1_epi8(0x7f);
    // Lanes of 0xff where a byte is refused; a byte past ASCII has its top bit, which movemask reads.
    const auto refused = [&](std::size_t offset) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, controlLast), v);
        const __m128i fromBell = _mm_sub_epi8(v, bell);
        const __m128i blank = _mm_cmpeq_epi8(_mm_min_epu8(fromBell, blanks), fromBell);
        const __m128i bad = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(blank, _mm_cmpeq_epi8(v, escape)), control),
                                         _mm_cmpeq_epi8(v, del));
        return asciiOnly ? _mm_or_si128(bad, v) : bad;
    };
    // Most written text is printable ASCII, line ends and tabs: those are told first, seven steps
    // a 16 bytes. Adding one makes DEL and every byte past ASCII negative, so that one signed
    // comparison finds them with the control bytes; a block that holds any of them is looked at
    // again byte class by byte class.
    const __m128i one = _mm_set1_epi8(1);
    const __m128i firstPrintable = _mm_set1_epi8(0x20 + 1);
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    const auto unusual = [&](std::size_t offset) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
        const __m128i outside = _mm_cmplt_epi8(_mm_add_epi8(v, one), firstPrintable);
        return _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lineEnd), _mm_cmpeq_epi8(v, tab)), outside);
    };
    for (; at + 64 <= bytes.size(); at += 64) {
        const __m128i odd = _mm_or_si128(_mm_or_si128(unusual(at), unusual(at + 16)), _mm_or_si128(unusual(at + 32), unusual(at + 48)));
        if (_mm_movemask_epi8(odd) == 0)
            continue;
        const __m128i any = _mm_or_si128(_mm_or_si128(refused(at), refused(at + 16)), _mm_or_si128(refused(at + 32), refused(at + 48)));
        if (_mm_movemask_epi8(any) != 0)
            return false;
    }
#endif
    for (; at < bytes.size(); ++at) {
        if (isUnwritten(data[at]) || (asciiOnly && data[at] >= 0x80))
            return false;
    }
    return true;
}

bool holdsOnlyWrittenBytes(std::string_view bytes)
{
    return holdsWrittenBytes<false>(bytes);
}

// Written ASCII: no byte past ASCII, no control byte but those of written text (holdsOnlyWrittenBytes).
// Most text is such, and is then UTF-8.
bool isWrittenAscii(std::string_view bytes)
{
    return holdsWrittenBytes<true>(bytes);
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A byte past ASCII that a Latin-1 or Windows-1252 text shows as a letter or a sign.
bool isLegacyPrintable(unsigned char c)
{
    return c >= 0xa0 || (c >= 0x80 && c != 0x81 && c != 0x8d && c != 0x8f && c != 0x90 && c != 0x9d);
}

// Text in an 8-bit encoding of the ASCII family: mostly ASCII, each other byte a printable one of
// the encoding in a word (an ASCII letter beside it, or beside the other letter of a pair). Random
// bytes are past ASCII half of the time and stand anywhere; a text this short tells too little.
bool readsAsLegacyText(std::string_view bytes)
{
    constexpr std::size_t shortest = 16;
    if (bytes.size() < shortest || !holdsOnlyWrittenBytes(bytes))
        return false;
    const auto at = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
    std::size_t high = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = at(i);
        if (c < 0x80)
            continue;
        ++high;
        if (!isLegacyPrintable(c))
            return false;
        const unsigned char before = i > 0 ? at(i - 1) : 0;
        const unsigned char after = at(i + 1);
        const bool inWord = isAsciiLetter(before) || isAsciiLetter(after)
            || (before >= 0x80 && i > 1 && isAsciiLetter(at(i - 2))) || (after >= 0x80 && isAsciiLetter(at(i + 2)));
        if (!inWord)
            return false;
    }
    return high * 8 <= bytes.size();
}

// Whether every `width`-th byte from `offset` on is NUL in the first units while the unit's ASCII
// byte is not, as ASCII letters are in wide text without a byte-order mark.
bool widePattern(std::string_view bytes, std::size_t width, bool littleEndian)
{
    const std::size_t units = std::min<std::size_t>(bytes.size() / width, 128);
    if (units < 4)
        return false;
    // Most characters of such a text are ASCII; a few may be letters past it. Random bytes show
    // more than that many others within the first units: the rest is not looked at.
    std::size_t others = 0;
    for (std::size_t u = 0; u < units; ++u) {
        const std::string_view unit = bytes.substr(u * width, width);
        const std::size_t low = littleEndian ? 0 : width - 1;
        bool upperZero = true;
        for (std::size_t k = 0; k < width; ++k)
            upperZero = upperZero && (k == low || unit[k] == '\0');
        if (!upperZero && ++others * 4 > units)
            return false;
        if (upperZero && unit[low] == '\0')
            return false;
    }
    return true;
}

char32_t wideUnit(std::string_view bytes, std::size_t at, std::size_t width, bool littleEndian)
{
    char32_t value = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[at + (littleEndian ? width - 1 - k : k)]);
        value = (value << 8) | byte;
    }
    return value;
}

void appendUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xc0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.push_back(char(0xe0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(char(0x80 | (code & 0x3f)));
    } else {
        out.push_back(char(0xf0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3f)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(char(0x80 | (code & 0x3f)));
    }
}

// The characters of wide text, each valid (no lone surrogate, nothing past U+10FFFF), as UTF-8;
// false at the first that is not.
bool wideAsUtf8(std::string_view bytes, Encoding encoding, std::string& out)
{
    const bool utf32 = encoding == Encoding::utf32le || encoding == Encoding::utf32be;
    const bool little = encoding == Encoding::utf16le || encoding == Encoding::utf32le;
    const std::size_t width = utf32 ? 4 : 2;
    std::size_t at = 0;
    if (bytes.size() >= width) {
        const char32_t first = wideUnit(bytes, 0, width, little);
        if (first == 0xfeff)
            at = width;
    }
    for (; at + width <= bytes.size(); at += width) {
        char32_t code = wideUnit(bytes, at, width, little);
        if (!utf32 && code >= 0xd800 && code <= 0xdbff) {
            if (at + 2 * width > bytes.size())
                break; // cut at the end of what was read
            const char32_t low = wideUnit(bytes, at + width, width, little);
            if (low < 0xdc00 || low > 0xdfff)
                return false;
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            at += width;
        } else if ((code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) {
            return false;
        }
        appendUtf8(code, out);
    }
    return true;
}

// Wide text by its byte-order mark or by the NULs of its ASCII letters.
Encoding wideEncoding(std::string_view bytes)
{
    if (bytes.starts_with(std::string_view("\xff\xfe\0\0", 4)))
        return Encoding::utf32le;
    if (bytes.starts_with(std::string_view("\0\0\xfe\xff", 4)))
        return Encoding::utf32be;
    if (bytes.starts_with("\xff\xfe"))
        return Encoding::utf16le;
    if (bytes.starts_with("\xfe\xff"))
        return Encoding::utf16be;
    if (bytes.find('\0') == std::string_view::npos)
        return Encoding::none;
    if (widePattern(bytes, 4, true))
        return Encoding::utf32le;
    if (widePattern(bytes, 4, false))
        return Encoding::utf32be;
    if (widePattern(bytes, 2, true))
        return Encoding::utf16le;
    if (widePattern(bytes, 2, false))
        return Encoding::utf16be;
    return Encoding::none;
}

// --- Unpacking ------------------------------------------------------------------------------------

bool inflateGzip(std::string_view packed, std::size_t limit, std::string& out)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return false;
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ender(&stream, inflateEnd);
    out.resize(limit);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    out.resize(out.size() - stream.avail_out);
    return (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR) && !out.empty();
}

bool unpackXz(std::string_view packed, std::size_t limit, std::string& out)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    // A dictionary as large as xz -9's, no more.
    if (lzma_stream_decoder(&stream, 128u << 20, LZMA_CONCATENATED) != LZMA_OK)
        return false;
    const std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> ender(&stream, lzma_end);
    out.resize(limit);
    stream.next_in = reinterpret_cast<const std::uint8_t*>(packed.data());
    stream.avail_in = packed.size();
    stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    stream.avail_out = out.size();
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK && stream.avail_in > 0 && stream.avail_out > 0)
        result = lzma_code(&stream, LZMA_RUN);
    out.resize(out.size() - stream.avail_out);
    return (result == LZMA_OK || result == LZMA_STREAM_END || result == LZMA_BUF_ERROR) && !out.empty();
}

bool unpackBzip2(std::string_view packed, std::size_t limit, std::string& out)
{
    bz_stream stream{};
    // The small mode: a block costs a quarter of the memory, read once.
    if (BZ2_bzDecompressInit(&stream, 0, 1) != BZ_OK)
        return false;
    const std::unique_ptr<bz_stream, int (*)(bz_stream*)> ender(&stream, BZ2_bzDecompressEnd);
    out.resize(limit);
    stream.next_in = const_cast<char*>(packed.data());
    stream.avail_in = unsigned(packed.size());
    stream.next_out = out.data();
    stream.avail_out = unsigned(out.size());
    int result = BZ_OK;
    while (result == BZ_OK && stream.avail_in > 0 && stream.avail_out > 0)
        result = BZ2_bzDecompress(&stream);
    out.resize(out.size() - stream.avail_out);
    return (result == BZ_OK || result == BZ_STREAM_END) && !out.empty();
}

bool unpackZstd(std::string_view packed, std::size_t limit, std::string& out)
{
    const std::unique_ptr<ZSTD_DCtx, std::size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!context)
        return false;
    out.resize(limit);
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    ZSTD_outBuffer outBuffer{out.data(), out.size(), 0};
    std::size_t result = 1;
    while (result != 0 && !ZSTD_isError(result) && in.pos < in.size && outBuffer.pos < outBuffer.size) {
        const std::size_t before = in.pos + outBuffer.pos;
        result = ZSTD_decompressStream(context.get(), &outBuffer, &in);
        if (in.pos + outBuffer.pos == before)
            break;
    }
    out.resize(outBuffer.pos);
    return !ZSTD_isError(result) && !out.empty();
}

bool unpackLz4(std::string_view packed, std::size_t limit, std::string& out)
{
    LZ4F_dctx* raw = nullptr;
    if (LZ4F_isError(LZ4F_createDecompressionContext(&raw, LZ4F_VERSION)))
        return false;
    const std::unique_ptr<LZ4F_dctx, LZ4F_errorCode_t (*)(LZ4F_dctx*)> context(raw, LZ4F_freeDecompressionContext);
    out.resize(limit);
    std::size_t inAt = 0;
    std::size_t outAt = 0;
    while (inAt < packed.size() && outAt < out.size()) {
        std::size_t inSize = packed.size() - inAt;
        std::size_t outSize = out.size() - outAt;
        const std::size_t result = LZ4F_decompress(context.get(), out.data() + outAt, &outSize, packed.data() + inAt, &inSize, nullptr);
        if (LZ4F_isError(result))
            break;
        inAt += inSize;
        outAt += outSize;
        if (result == 0 || (inSize == 0 && outSize == 0))
            break;
    }
    out.resize(outAt);
    return !out.empty();
}

} // namespace
} // namespace FileContent

FileContent::Packing FileContent::packingOf(std::string_view bytes)
{
    // Asked of every file read: most begin with a byte no stream does.
    if (bytes.empty())
        return Packing::none;
    switch (static_cast<unsigned char>(bytes.front())) {
    case 0x1f:
    case 0xfd:
    case 'B':
    case 0x28:
    case 0x04: break;
    default: return Packing::none;
    }
    if (bytes.starts_with("\x1f\x8b"))
        return Packing::gzip;
    if (bytes.starts_with(std::string_view("\xfd" "7zXZ\0", 6)))
        return Packing::xz;
    if (bytes.size() >= 10 && bytes.starts_with("BZh") && bytes[3] >= '1' && bytes[3] <= '9'
        && bytes.substr(4, 6) == "\x31\x41\x59\x26\x53\x59")
        return Packing::bzip2;
    if (bytes.starts_with("\x28\xb5\x2f\xfd"))
        return Packing::zstd;
    if (bytes.starts_with("\x04\x22\x4d\x18"))
        return Packing::lz4;
    return Packing::none;
}

bool FileContent::unpack(Packing packing, std::string_view packed, std::size_t limit, std::string& out)
{
    out.clear();
    switch (packing) {
    case Packing::gzip: return inflateGzip(packed, limit, out);
    case Packing::xz: return unpackXz(packed, limit, out);
    case Packing::bzip2: return unpackBzip2(packed, limit, out);
    case Packing::zstd: return unpackZstd(packed, limit, out);
    case Packing::lz4: return unpackLz4(packed, limit, out);
    case Packing::none: break;
    }
    return false;
}

FileContent::Encoding FileContent::textEncoding(std::string_view bytes, bool truncated)
{
    if (bytes.empty())
        return Encoding::none;
    // Most text is written ASCII, and so UTF-8: the cheapest test first.
    if (isWrittenAscii(bytes))
        return Encoding::utf8;
    if (bytes.find('\0') == std::string_view::npos) {
        if (holdsOnlyWrittenBytes(bytes)
            && TextFileSample::readsAsText(QByteArrayView(bytes.data(), qsizetype(bytes.size())), truncated))
            return Encoding::utf8;
        return readsAsLegacyText(bytes) ? Encoding::legacy : Encoding::none;
    }
    const Encoding wide = wideEncoding(bytes);
    if (wide == Encoding::none)
        return Encoding::none;
    // Cut where a unit ends; what it holds must be valid and written text.
    const std::size_t width = wide == Encoding::utf32le || wide == Encoding::utf32be ? 4 : 2;
    std::string utf8;
    if (!wideAsUtf8(bytes.substr(0, bytes.size() - bytes.size() % width), wide, utf8) || utf8.empty()
        || utf8.find('\0') != std::string::npos || !holdsOnlyWrittenBytes(utf8))
        return Encoding::none;
    return wide;
}

void FileContent::appendAsUtf8(std::string_view bytes, Encoding encoding, std::string& out)
{
    const std::size_t width = encoding == Encoding::utf32le || encoding == Encoding::utf32be ? 4 : 2;
    std::string utf8;
    if (wideAsUtf8(bytes.substr(0, bytes.size() - bytes.size() % width), encoding, utf8))
        out += utf8;
}

const char* FileContent::name(Packing packing)
{
    switch (packing) {
    case Packing::gzip: return "gzip";
    case Packing::xz: return "xz";
    case Packing::bzip2: return "bzip2";
    case Packing::zstd: return "zstd";
    case Packing::lz4: return "lz4";
    case Packing::none: break;
    }
    return "";
}
