#include "NimbraCore/Platform/Files/TextFileSample.h"

#include "NimbraCore/Platform/Files/OwnedDescriptor.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// A gzip stream of a text log compresses well, so this much input gives a whole sample.
constexpr qsizetype compressedSampleBytes = 4 * TextFileSample::sampleBytes;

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

// The first sampleBytes of the gzip stream's content, and whether the content goes on past them;
// none when the bytes do not begin a gzip stream.
std::optional<std::pair<QByteArray, bool>> inflatedSample(const QByteArray& compressed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray output(TextFileSample::sampleBytes, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const qsizetype produced = output.size() - qsizetype(stream.avail_out);
    inflateEnd(&stream);
    if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && produced > 0))
        return std::nullopt;
    output.truncate(produced);
    return std::pair{output, result != Z_STREAM_END};
}

// Where the plain ASCII without NUL that most logs consist of ends, eight bytes at a time.
qsizetype asciiPrefix(const unsigned char* data, qsizetype size)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        if ((word & highs) != 0 || ((word - ones) & ~word & highs) != 0)
            break;
    }
    return i;
}

bool endsWithGz(const char* name)
{
    const size_t length = std::strlen(name);
    return length > 3 && ::strcasecmp(name + length - 3, ".gz") == 0;
}

} // namespace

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

bool TextFileSample::beginsWithText(int folderFd, const char* name, struct stat* examined)
{
    const OwnedDescriptor fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (examined)
        *examined = st;
    return openFileBeginsWithText(fd.get(), st, name);
}

bool TextFileSample::openFileBeginsWithText(int fd, const struct stat& st, const char* name)
{
    if (!S_ISREG(st.st_mode))
        return false;
    const bool compressed = endsWithGz(name);
    // A file shorter than the sample is read in one call, not two: the second would only find its
    // end. One that says it is empty (as some file systems' generated files do) is read to its end.
    qsizetype wanted = compressed ? compressedSampleBytes : sampleBytes;
    if (st.st_size > 0)
        wanted = std::min(wanted, qsizetype(st.st_size));
    const auto bytes = leadingBytes(fd, wanted);
    if (!bytes)
        return false;
    if (!compressed)
        return readsAsText(*bytes, st.st_size > bytes->size());
    if (bytes->isEmpty())
        return true;
    const auto inflated = inflatedSample(*bytes);
    return inflated && readsAsText(inflated->first, inflated->second);
}
