#include "NimbraCore/Infrastructure/Preselection/FileHead.h"

#include "NimbraCore/Platform/Files/Reading/HeadReadRing.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/TextFileSample.h"
#include "NimbraCore/Infrastructure/Preselection/ConversationLines.h"
#include "NimbraCore/Infrastructure/Preselection/FileContent.h"
#include "NimbraCore/Infrastructure/Preselection/TypedLines.h"

#include <QByteArrayView>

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

// A notebook, a drawing, a flat OpenDocument file or a note-taking program's note, as XML text.
bool isDocumentText(std::string_view text)
{
    // Each sign begins a tag: text without one is looked through once, not once per sign.
    if (!containsText(text, "<"))
        return false;
    return containsText(text, "<xournal") || containsText(text, "<office:document")
        || (containsText(text, "<note ") && containsText(text, "beatniksoftware.com/tomboy"))
        || (containsText(text, "<svg") && FileHead::isEditorDrawing(text));
}

// The type a zipped document names, "application/vnd.openxmlformats" for Office Open XML.
std::string_view zippedDocumentType(std::string_view head)
{
    if (!isZippedDocument(head))
        return {};
    const std::size_t nameBytes = littleEndian(head, 26, 2);
    if (head.substr(30, nameBytes) == "[Content_Types].xml")
        return "application/vnd.openxmlformats";
    const std::size_t dataStart = 30 + nameBytes + littleEndian(head, 28, 2);
    const std::string_view type = head.substr(dataStart, std::min<std::size_t>(littleEndian(head, 18, 4), 128));
    return type.substr(0, std::min(type.find_first_of("\r\n\0"), type.size()));
}

bool isPictureHead(std::string_view head)
{
    return head.starts_with("\x89PNG\r\n\x1a\n") || head.starts_with("\xff\xd8\xff") || head.starts_with("GIF87a")
        || head.starts_with("GIF89a") || (head.starts_with("RIFF") && head.substr(8, 4) == "WEBP");
}

QByteArrayView headBytesOf(std::string_view text)
{
    return {text.data(), qsizetype(text.size())};
}

// The first line that is not blank, to show what a conversation looks like.
std::string_view firstTextLine(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (line.find_first_not_of(" \t\r") != std::string_view::npos)
            return line;
        start = end + 1;
    }
    return {};
}

bool beginsAsText(std::string_view start)
{
    return start.find('\0') == std::string_view::npos && TextFileSample::readsAsText(headBytesOf(start), true);
}

} // namespace

namespace {

// What bytes that are no compressed stream say they are: a database, a picture, a zipped document,
// or text in any common encoding (wide text turned into UTF-8 in `wide`, which `bytes` is not);
// what text says of itself is asked apart (FileHead::judgeText).
FileHead::Finding decodedContent(std::string_view bytes, bool truncated, std::string& wide)
{
    FileHead::Finding finding;
    finding.content = bytes;
    finding.contentTruncated = truncated;
    if (bytes.starts_with(std::string_view("SQLite format 3\0", 16))) {
        finding.kind = FileHead::Kind::database;
        return finding;
    }
    if (isPictureHead(bytes)) {
        finding.kind = FileHead::Kind::picture;
        return finding;
    }
    if (const std::string_view type = zippedDocumentType(bytes); !type.empty()) {
        finding.kind = FileHead::Kind::document;
        finding.detail = type;
        return finding;
    }
    const FileContent::Encoding encoding = FileContent::textEncoding(bytes, truncated);
    if (encoding == FileContent::Encoding::none)
        return finding;
    finding.text = true;
    if (encoding != FileContent::Encoding::utf8 && encoding != FileContent::Encoding::legacy) {
        wide.clear();
        FileContent::appendAsUtf8(bytes, encoding, wide);
        finding.content = wide;
    }
    return finding;
}

} // namespace

FileHead::Finding FileHead::decode(std::string_view head, bool truncated, Decoded& decoded)
{
    const FileContent::Packing packing = FileContent::packingOf(head);
    if (packing == FileContent::Packing::none)
        return decodedContent(head, truncated, decoded.wide);
    // A compressed stream is judged by what it holds, as any other file.
    Finding finding;
    if (FileContent::unpack(packing, head, headBytes, decoded.unpacked)) {
        finding = decodedContent(decoded.unpacked, true, decoded.wide);
        finding.unpacked = true;
    }
    finding.packing = packing;
    return finding;
}

void FileHead::judgeText(Finding& finding, std::optional<TypedLines::Commands> typedLines)
{
    if (!finding.text || finding.kind != Kind::nothing)
        return;
    const std::string_view text = finding.content;
    // The first sign found decides: a document, else lines typed, else a conversation.
    if (isDocumentText(text)) {
        finding.kind = Kind::document;
    } else if (typedLines && TypedLines::readsAsTyped(text, finding.contentTruncated, *typedLines, &finding.sample)) {
        finding.kind = Kind::commandHistory;
        if (finding.sample.empty())
            finding.sample = firstTextLine(text);
    } else if (ConversationLines::readsAsConversation(headBytesOf(text))) {
        finding.kind = Kind::conversation;
        finding.sample = firstTextLine(text);
    }
}

FileHead::Finding FileHead::judge(std::string_view head, bool truncated, std::optional<TypedLines::Commands> typedLines,
                                  Decoded& decoded)
{
    Finding finding = decode(head, truncated, decoded);
    judgeText(finding, typedLines);
    return finding;
}

bool FileHead::isBlank(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

bool FileHead::isEditorDrawing(std::string_view head)
{
    return containsText(head, "inkscape") || containsText(head, "sodipodi");
}

namespace {

// The two steps of reading a regular file of that stat, made with one read of headBytes: a page
// costs the same to read as its first bytes, and a second call costs more than the bytes. What the
// first magicBytes do not show to begin a text, a zip or a gzip stream, or an SQLite database (whose
// first page names its tables, and so its writer), is cut to them, so the judgement sees what the
// two steps give.
void settleHead(FileHead::Head& head, std::size_t read, const struct stat& st)
{
    using FileHead::magicBytes;
    head.length = read;
    if (head.length > magicBytes) {
        const std::string_view start(head.bytes.data(), magicBytes);
        if (!FileHead::isBlank(start) && !start.starts_with("PK\x03\x04") && !start.starts_with("SQLite format 3") && !start.starts_with("\x37\x7f\x06\x82")
            && !start.starts_with("\x37\x7f\x06\x83") && !beginsAsText(start)
            && FileContent::packingOf(start) == FileContent::Packing::none
            && FileContent::textEncoding(start, true) == FileContent::Encoding::none)
            head.length = magicBytes;
    }
    head.truncated = head.length > 0 && off_t(head.length) < st.st_size;
}

bool readOpenHead(int fd, const struct stat& st, FileHead::Head& head)
{
    const ssize_t read = ::pread(fd, head.bytes.data(), FileHead::headBytes, 0);
    if (read < 0)
        return false;
    settleHead(head, std::size_t(read), st);
    return true;
}

// How a walk opens a file it has listed: at once, without following a link and without blocking.
// Without touching its access time where the user owns it: reading every file of a cache would
// otherwise write every one's inode on the first scan of the day. Asked only of a file the walk
// found the user's own, or by root (the kernel refuses it otherwise), so that another's file costs
// no refused open.
constexpr int listedFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;

bool ownsListed(const struct stat& listed)
{
    static const uid_t self = ::geteuid();
    return listed.st_uid == self || self == 0;
}

// What readListed answers for an open that failed with `error`, and for a read that failed.
bool goneOrNoFile(int error)
{
    return error == ENOENT || error == ELOOP || error == ENXIO;
}

bool unreadAsFile(int error)
{
    // A folder; a FIFO or a socket (no reading at an offset), also one whose writer has not written.
    return error == EISDIR || error == ESPIPE || error == EAGAIN || error == EINVAL;
}

} // namespace

bool FileHead::readAt(int folderFd, const char* name, const RegularFile::Opener& opener, Head& head)
{
    head.length = 0;
    head.truncated = false;
    // Only a regular file is opened: a device or a pipe may do something on being opened. A link
    // (ELOOP), anything else (EINVAL) and a file that is gone have no head.
    struct stat st {};
    const OwnedDescriptor fd = opener.openAt(folderFd, name, st);
    if (!fd)
        return errno == ENOENT || errno == ELOOP || errno == EINVAL;
    return readOpenHead(fd.get(), st, head);
}

bool FileHead::readListed(int folderFd, const char* name, const struct stat& listed, Head& head)
{
    head.length = 0;
    head.truncated = false;
    // Not examined again: whatever the name leads to now is read as the walk's file. Another
    // regular file is judged as that one; a FIFO is opened without blocking and reads nothing; a
    // folder is not read (EISDIR); a link is not followed.
    const bool own = ownsListed(listed);
    OwnedDescriptor fd(::openat(folderFd, name, own ? listedFlags | O_NOATIME : listedFlags));
    if (!fd && own && errno == EPERM)
        fd = OwnedDescriptor(::openat(folderFd, name, listedFlags));
    if (!fd)
        return goneOrNoFile(errno);
    if (!readOpenHead(fd.get(), listed, head)) {
        head.length = 0;
        return unreadAsFile(errno);
    }
    return true;
}

FileHead::Head& FileHead::threadHead()
{
    thread_local const std::unique_ptr<Head> head = std::make_unique<Head>();
    return *head;
}

namespace {

// The heads one ring call fills, the calling thread's own.
std::span<FileHead::Head> ringHeads()
{
    thread_local const auto heads = std::make_unique<std::array<FileHead::Head, HeadReadRing::capacity>>();
    return *heads;
}

// What readListed would answer for a file the ring opened and read as it would have; false in
// `answered` where readListed must read it itself (the ring gave up on it, or the open without
// the access time was refused, which readListed retries without).
bool ringAnswer(const HeadReadRing::Result& result, const FileHead::ListedFile& file, FileHead::Head& head,
                bool& answered)
{
    answered = !result.cancelled() && !(result.openError == EPERM && ownsListed(*file.listed));
    head.length = 0;
    head.truncated = false;
    if (!answered)
        return false;
    if (result.openError != 0)
        return goneOrNoFile(result.openError);
    if (result.read < 0)
        return unreadAsFile(int(-result.read));
    settleHead(head, std::size_t(result.read), *file.listed);
    return true;
}

} // namespace

void FileHead::readListedMany(int folderFd, std::span<const ListedFile> files, const HeadVisitor& visit)
{
    // Even a folder's only file goes through the ring: its open, read and close cost two entries
    // to the kernel there (one to hand them over, one to wait), three one at a time.
    readListedMany(folderFd, files, visit, files.empty() ? nullptr : HeadReadRing::forThisThread());
}

void FileHead::readListedMany(int folderFd, std::span<const ListedFile> files, const HeadVisitor& visit,
                              HeadReadRing* ring)
{
    if (!ring) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            Head& head = threadHead();
            const bool read = readListed(folderFd, files[i].name, *files[i].listed, head);
            visit(i, read, head);
        }
        return;
    }
    readListedMany(folderFd, files, visit, [ring](int fd, std::span<const HeadReadRing::Request> requests,
                                                  std::span<HeadReadRing::Result> results) {
        ring->read(fd, requests, results);
    });
}

void FileHead::readListedMany(int folderFd, std::span<const ListedFile> files, const HeadVisitor& visit,
                              const RingCall& call)
{
    const std::span<Head> heads = ringHeads();
    std::array<HeadReadRing::Request, HeadReadRing::capacity> requests;
    std::array<HeadReadRing::Result, HeadReadRing::capacity> results;
    for (std::size_t first = 0; first < files.size(); first += HeadReadRing::capacity) {
        const std::size_t count = std::min(HeadReadRing::capacity, files.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            const ListedFile& file = files[first + i];
            const int flags = ownsListed(*file.listed) ? listedFlags | O_NOATIME : listedFlags;
            requests[i] = {file.name, flags, heads[i].bytes.data(), headBytes};
        }
        call(folderFd, std::span(requests).first(count), std::span(results).first(count));
        for (std::size_t i = 0; i < count; ++i) {
            const ListedFile& file = files[first + i];
            bool answered = false;
            bool read = ringAnswer(results[i], file, heads[i], answered);
            if (!answered)
                read = readListed(folderFd, file.name, *file.listed, heads[i]);
            visit(first + i, read, heads[i]);
        }
    }
}

std::optional<std::string> FileHead::readStart(int folderFd, const char* name, std::size_t limit)
{
    if (folderFd == -1)
        return std::nullopt;
    struct stat st {};
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name, st);
    if (!fd)
        return std::nullopt;
    std::string bytes(std::min<std::size_t>(limit, std::size_t(std::max<off_t>(st.st_size, 0))), '\0');
    const ssize_t read = bytes.empty() ? 0 : ::pread(fd.get(), bytes.data(), bytes.size(), 0);
    if (read < 0)
        return std::nullopt;
    bytes.resize(std::size_t(read));
    return bytes;
}

std::optional<std::string> FileHead::read(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    const OwnedDescriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd)
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    const RegularFile::Opener opener;
    const auto head = std::make_unique<Head>();
    if (!readAt(folderFd.get(), path.c_str() + (slash == std::string::npos ? 0 : slash + 1), opener, *head))
        return std::nullopt;
    return std::string(head->view());
}
