#include "NimbraCore/Infrastructure/Preselection/FileHead.h"

#include "NimbraCore/Platform/Files/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/RegularFile.h"
#include "NimbraCore/Platform/Files/TextFileSample.h"
#include "NimbraCore/Scanners/Support/ConversationLines.h"

#include <QByteArrayView>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace {

bool containsText(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [text](std::string_view prefix) { return text.starts_with(prefix); });
}

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A zip-based document names its type in its first member: "mimetype", stored uncompressed
// (OpenDocument, OpenRaster, Krita, EPUB), or "[Content_Types].xml" (Office Open XML). Other zips
// (downloaded archives, a program's packages) say nothing.
bool isZippedDocument(std::string_view head)
{
    constexpr std::size_t headerBytes = 30;
    if (head.size() < headerBytes || !head.starts_with(std::string_view("PK\x03\x04", 4)))
        return false;
    const std::size_t method = littleEndian(head, 8, 2);
    const std::size_t storedBytes = littleEndian(head, 18, 4);
    const std::size_t nameBytes = littleEndian(head, 26, 2);
    const std::size_t extraBytes = littleEndian(head, 28, 2);
    const std::string_view name = head.substr(headerBytes, nameBytes);
    if (name == "[Content_Types].xml")
        return true;
    const std::size_t dataStart = headerBytes + nameBytes + extraBytes;
    if (name != "mimetype" || method != 0 || dataStart >= head.size())
        return false;
    const std::string_view type = head.substr(dataStart, std::min<std::size_t>(storedBytes, 128));
    return startsWithAny(type, {"application/vnd.oasis.opendocument.", "application/vnd.sun.xml.", "image/openraster",
                                "application/x-krita", "application/epub+zip"});
}

// A notebook, a drawing or a flat OpenDocument file, as XML text.
bool isDocumentText(std::string_view text)
{
    return containsText(text, "<xournal") || containsText(text, "<office:document")
        || (containsText(text, "<svg") && FileHead::isEditorDrawing(text));
}

// As much of a gzip stream's content as its first bytes give, up to headBytes.
std::string inflatedHead(std::string_view compressed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ender(&stream, inflateEnd);
    std::string out(FileHead::headBytes, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        return {};
    out.resize(out.size() - stream.avail_out);
    return out;
}

bool allDigits(std::string_view text, std::size_t least, std::size_t most)
{
    return text.size() >= least && text.size() <= most
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first line of a history a shell or interpreter keeps, in the forms that say so.
bool isCommandHistory(std::string_view head)
{
    if (head.starts_with("_HiStOrY_V2_") || head.starts_with("- cmd: "))
        return true;
    const std::string_view line = head.substr(0, head.find('\n'));
    if (line.size() < head.size() && line.starts_with('#') && allDigits(line.substr(1), 9, 11))
        return true;
    // ": <start>:<seconds>;<command>"
    if (!line.starts_with(": "))
        return false;
    const std::size_t colon = line.find(':', 2);
    const std::size_t semicolon = line.find(';');
    return colon != std::string_view::npos && semicolon != std::string_view::npos && colon < semicolon
        && allDigits(line.substr(2, colon - 2), 9, 11) && allDigits(line.substr(colon + 1, semicolon - colon - 1), 1, 10);
}

} // namespace

FileHead::Kind FileHead::kind(std::string_view head)
{
    if (head.starts_with(std::string_view("SQLite format 3\0", 16)))
        return Kind::database;
    if (isZippedDocument(head))
        return Kind::document;
    if (head.starts_with("\x1f\x8b"))
        return isDocumentText(inflatedHead(head)) ? Kind::document : Kind::nothing;
    if (isCommandHistory(head))
        return Kind::commandHistory;
    return isDocumentText(head) ? Kind::document : Kind::nothing;
}

bool FileHead::isEditorDrawing(std::string_view head)
{
    return containsText(head, "inkscape") || containsText(head, "sodipodi");
}

bool FileHead::isConversation(std::string_view head, bool compressed)
{
    const std::string inflated = compressed ? inflatedHead(head) : std::string();
    const std::string_view text = compressed ? std::string_view(inflated) : head;
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    return TextFileSample::readsAsText(bytes, text.size() == headBytes) && ConversationLines::readsAsConversation(bytes);
}

std::optional<std::string> FileHead::read(const std::string& path)
{
    // Only a regular file is opened: a device or a pipe may do something on being opened. A link
    // (ELOOP), anything else (EINVAL) and a file that is gone have no head.
    const OwnedDescriptor fd = RegularFile::openAt(AT_FDCWD, path.c_str());
    if (!fd)
        return errno == ENOENT || errno == ELOOP || errno == EINVAL ? std::optional<std::string>(std::string())
                                                                     : std::nullopt;
    std::string head(headBytes, '\0');
    const ssize_t length = ::pread(fd.get(), head.data(), head.size(), 0);
    if (length < 0)
        return std::nullopt;
    head.resize(std::size_t(length));
    return head;
}
