#include "NimbraCore/Platform/Files/Reading/TextFileSample.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The length of the UTF-8 sequence a lead byte opens, with the range its second byte must lie in
// (which rules out overlong forms, surrogates and values past U+10FFFF); 0 for an invalid lead.
struct SequenceShape {
    int length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

SequenceShape shapeOf(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {};
}

// A sample that reads as text, put to the caller's question; true when it reads as text.
bool textSample(QByteArrayView sample, bool truncated, TextFileSample::SampleCheck* check)
{
    if (!TextFileSample::readsAsText(sample, truncated))
        return false;
    if (check && check->matches && !check->matched)
        check->matched = check->matches(sample);
    return true;
}

// Up to `size` bytes from the start of the file; none when a read fails.
std::optional<QByteArray> leadingBytes(int fd, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < size) {
        const ssize_t n = ::pread(fd, bytes.data() + filled, size_t(size - filled), off_t(filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        filled += n;
    }
    bytes.truncate(filled);
    return bytes;
}

// The compressed bytes read, and the inflated bytes written, at a time.
constexpr qsizetype gzipChunkBytes = 16 * 1024;

// The next bytes at the offset, as many as fit; false when the read fails.
bool readGzipChunk(int fd, QByteArray& into, off_t offset, qsizetype& got)
{
    for (;;) {
        const ssize_t n = ::pread(fd, into.data(), size_t(into.size()), offset);
        if (n < 0 && errno == EINTR)
            continue;
        got = n < 0 ? 0 : qsizetype(n);
        return n >= 0;
    }
}

// A gzip file, member after member (a log appended to as gzip members, or rotated logs put
// together): each member's content is judged by its first sampleBytes, as a plain file is, and
// every member counts, so that a store's binary journal cannot hide behind a text member. The
// rest of a member is inflated only to find where the next one begins, up to gzipReadLimit bytes
// read and as many inflated. A file that ends within a member (one being written) is judged by
// what it gave; bytes after a member that begin no gzip member make it no log.
TextFileSample::Verdict gzipVerdict(int fd, TextFileSample::SampleCheck* check)
{
    using Verdict = TextFileSample::Verdict;
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return Verdict::notText;
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ender(&stream, inflateEnd);
    QByteArray input(gzipChunkBytes, Qt::Uninitialized);
    QByteArray sample(TextFileSample::sampleBytes, Qt::Uninitialized);
    QByteArray rest(gzipChunkBytes, Qt::Uninitialized);
    off_t offset = 0;
    qint64 inflated = 0;
    qsizetype sampled = 0;  // of the current member's content
    bool judged = false;    // the current member's sample
    bool memberEnded = false;
    bool endOfFile = false;
    for (;;) {
        if (stream.avail_in == 0 && !endOfFile) {
            qsizetype got = 0;
            if (!readGzipChunk(fd, input, offset, got))
                return Verdict::notText;
            if (got > 0 && offset >= TextFileSample::gzipReadLimit)
                return Verdict::tooLargeToCheck;
            endOfFile = got == 0;
            offset += off_t(got);
            stream.next_in = reinterpret_cast<Bytef*>(input.data());
            stream.avail_in = uInt(got);
        }
        if (stream.avail_in == 0 && endOfFile) {
            if (offset == 0 || memberEnded || judged)
                return Verdict::text;
            return textSample(QByteArrayView(sample.constData(), sampled), true, check) ? Verdict::text
                                                                                         : Verdict::notText;
        }
        if (memberEnded) {
            if (inflateReset(&stream) != Z_OK)
                return Verdict::notText;
            memberEnded = judged = false;
            sampled = 0;
        }
        char* const out = judged ? rest.data() : sample.data() + sampled;
        const uInt room = uInt(judged ? rest.size() : sample.size() - sampled);
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = room;
        const uInt available = stream.avail_in;
        const int result = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(room - stream.avail_out);
        inflated += produced;
        if (!judged)
            sampled += produced;
        const bool stuck = result == Z_BUF_ERROR && produced == 0 && stream.avail_in == available && available > 0;
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) || stuck)
            return Verdict::notText;
        memberEnded = result == Z_STREAM_END;
        if (!judged && (memberEnded || sampled == sample.size())) {
            if (!textSample(QByteArrayView(sample.constData(), sampled), !memberEnded, check))
                return Verdict::notText;
            judged = true;
        }
        if (inflated > TextFileSample::gzipReadLimit)
            return Verdict::tooLargeToCheck;
    }
}

// Whether the 32 bytes at `block` are plain ASCII without NUL: no byte has its high bit set and
// none is zero. Two vector loads and a mask where the processor has them (every x86-64 one).
bool plainAsciiBlock(const unsigned char* block)
{
#if defined(__SSE2__)
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16));
    const __m128i zero = _mm_setzero_si128();
    const __m128i nul = _mm_or_si128(_mm_cmpeq_epi8(low, zero), _mm_cmpeq_epi8(high, zero));
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, high), nul)) == 0;
#else
    unsigned char any = 0;
    unsigned char least = 0xff;
    for (int k = 0; k < 32; ++k) {
        any |= block[k];
        least = std::min(least, block[k]);
    }
    return (any & 0x80) == 0 && least != 0;
#endif
}

// Where the plain ASCII without NUL that most logs consist of ends, a block at a time, then eight
// bytes at a time (the judge asks it of every file it reads that begins as text).
qsizetype asciiPrefix(const unsigned char* data, qsizetype size)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    qsizetype i = 0;
    while (i + 32 <= size && plainAsciiBlock(data + i))
        i += 32;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        if ((word & highs) != 0 || ((word - ones) & ~word & highs) != 0)
            break;
    }
    return i;
}

} // namespace

bool TextFileSample::namesGzipStream(std::string_view name)
{
    return name.size() > 3 && ::strncasecmp(name.data() + name.size() - 3, ".gz", 3) == 0;
}

bool TextFileSample::readsAsText(QByteArrayView bytes, bool truncated)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = asciiPrefix(data, size); i < size;) {
        if (data[i] < 0x80) {
            if (data[i] == 0)
                return false;
            ++i;
            continue;
        }
        const SequenceShape shape = shapeOf(data[i]);
        if (shape.length == 0)
            return false;
        for (int k = 1; k < shape.length; ++k) {
            if (i + k >= size)
                return truncated;
            const unsigned char low = k == 1 ? shape.secondLow : 0x80;
            const unsigned char high = k == 1 ? shape.secondHigh : 0xBF;
            if (data[i + k] < low || data[i + k] > high)
                return false;
        }
        i += shape.length;
    }
    return true;
}

TextFileSample::Verdict TextFileSample::judge(int folderFd, const char* name, struct stat* examined, SampleCheck* check)
{
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name);
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Verdict::notText;
    if (examined)
        *examined = st;
    return judgeOpenFile(fd.get(), st, name, check);
}

TextFileSample::Verdict TextFileSample::judgeOpenFile(int fd, const struct stat& st, const char* name,
                                                      SampleCheck* check)
{
    if (!S_ISREG(st.st_mode))
        return Verdict::notText;
    if (namesGzipStream(name))
        return gzipVerdict(fd, check);
    // A file shorter than the sample is read in one call, not two: the second would only find its
    // end. One that says it is empty (as some file systems' generated files do) is read to its end.
    qsizetype wanted = sampleBytes;
    if (st.st_size > 0)
        wanted = std::min(wanted, qsizetype(st.st_size));
    const auto bytes = leadingBytes(fd, wanted);
    return bytes && textSample(*bytes, st.st_size > bytes->size(), check) ? Verdict::text : Verdict::notText;
}
