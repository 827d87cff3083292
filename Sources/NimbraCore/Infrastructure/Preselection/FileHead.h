#pragma once

#include "NimbraCore/Infrastructure/Preselection/FileContent.h"
#include "NimbraCore/Infrastructure/Preselection/TypedLines.h"
#include "NimbraCore/Platform/Files/Reading/HeadReadRing.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What a file's first bytes say it is, whatever its name: a document or drawing, the history a
// shell or interpreter keeps (TypedLines), the user's conversations (ConversationLines), a
// database, or a picture. Stateless; any thread.
//
//   a document or drawing    a zip whose first member, "mimetype", names an OpenDocument file,
//                            an OpenRaster or Krita painting or an EPUB book; an Office Open XML
//                            zip ([Content_Types].xml first); a gzip stream of a Xournal or
//                            Xournal++ notebook or of an SVG a drawing editor wrote; such an SVG,
//                            a flat OpenDocument file or a note of a note-taking program (Tomboy's
//                            and Gnote's <note> XML), as plain text
//   command history          text that reads as typed at a prompt (TypedLines)
//   conversations            text (also inflated from gzip) whose lines read as a chat or mail
//   a database               SQLite's "SQLite format 3"
//   a picture                PNG, JPEG, GIF, WebP
//
// A compressed stream is judged by what it holds, and text in whichever common encoding it is
// written (FileContent). A file is judged by its first magicBytes, which tell a binary file by its
// magic number, and, only where they begin a text, a zip, a compressed stream or an SQLite database
// or its journal, by its first headBytes (both taken from one read).
namespace FileHead {

inline constexpr std::size_t magicBytes = 128;
inline constexpr std::size_t headBytes = 4096;

enum class Kind { nothing, document, commandHistory, conversation, database, picture };

struct Finding {
    Kind kind = Kind::nothing;
    bool text = false;         // what the file holds (unpacked, in UTF-8) reads as text
    std::string_view sample;   // a line that shows what was found (typed, of a conversation)
    std::string_view detail;   // a zipped document's type
    // What the file holds as judged: its head, or the start of a compressed stream's content, as
    // UTF-8 where it is wide text; `contentTruncated`, it goes on.
    std::string_view content;
    bool contentTruncated = false;
    FileContent::Packing packing = FileContent::Packing::none; // the compression the file begins with
    bool unpacked = false; // a compressed stream whose content's start could be unpacked
};

// Where a judgement puts what it unpacked or turned into UTF-8; the finding's views point into it.
struct Decoded {
    std::string unpacked;
    std::string wide;
};

// What the beginning of a file says it is, and what it holds: a compressed stream (FileContent) is
// judged by the start of its content, and text is read in any common encoding. `truncated`: the
// file goes on. `typedLines`: the user's commands, when the text is asked whether it was typed at
// a prompt (none for a file of program code). Views in the finding point into `head` or `decoded`.
// The same as decode, then judgeText.
[[nodiscard]] Finding judge(std::string_view head, bool truncated, std::optional<TypedLines::Commands> typedLines,
                            Decoded& decoded);
// The first of judge's two steps: what the bytes are by their magic (a database, a picture, a
// zipped document), or whether they are text, and what the file holds (unpacked, in UTF-8); text
// is not yet asked what it says (its kind is nothing).
[[nodiscard]] Finding decode(std::string_view head, bool truncated, Decoded& decoded);
// The second: what the text of a decoded finding says it holds, by its lines (a document's markup,
// lines typed at a prompt, a conversation), the first that shows decides. Costs most of judge's
// time: the judge asks it only of a file no writer vouches for.
void judgeText(Finding& finding, std::optional<TypedLines::Commands> typedLines);
// Whether the bytes are all zero, as in a file preallocated and never written.
[[nodiscard]] bool isBlank(std::string_view bytes);
// Whether an SVG's beginning shows a drawing editor wrote it (an icon a program fetched does not).
[[nodiscard]] bool isEditorDrawing(std::string_view head);

// The head of one regular file, read into a buffer of the caller's.
struct Head {
    std::array<char, headBytes> bytes;
    std::size_t length = 0;
    bool truncated = false; // the file holds more than was read
    [[nodiscard]] std::string_view view() const { return {bytes.data(), length}; }
};

// Reads the beginning of the regular file `name` in the open folder, as much as the above says,
// opened through `opener` (made on the calling thread) without following a link and without
// blocking; nothing but a regular file is ever opened. False when it cannot be opened or read (it
// was not judged); true and empty for anything that is no regular file (now) and a file that is
// gone.
[[nodiscard]] bool readAt(int folderFd, const char* name, const RegularFile::Opener& opener, Head& head);

// Reads, as readAt does, the regular file `name` of the open folder that a walk has just examined
// (`listed`, its lstat), for a walk that reads very many files: opened at once, without following a
// link and without blocking, in a third of the calls readAt makes. What the name leads to is not
// examined again: an entry swapped meanwhile for a FIFO is opened without blocking and reads
// nothing, a folder is not read (no device node can be made by whoever owns the folder).
[[nodiscard]] bool readListed(int folderFd, const char* name, const struct stat& listed, Head& head);

// A file of one open folder that a walk has just examined: its name (NUL-terminated) and lstat.
struct ListedFile {
    const char* name = nullptr;
    const struct stat* listed = nullptr;
};
// Called for each file read by readListedMany: its index, what readListed would return, its head
// (valid during the call).
using HeadVisitor = std::function<void(std::size_t index, bool read, const Head& head)>;
// readListed for many files of one open folder, in order. Where the system offers it they are
// opened and read together (the calling thread's HeadReadRing), a few dozen with one call to the
// kernel; each file is read as readListed reads it, and one that could not be read that way is
// read by readListed.
void readListedMany(int folderFd, std::span<const ListedFile> files, const HeadVisitor& visit);
// readListedMany through `ring` (made on the calling thread), or one at a time where it is null. A
// file the ring gave up on (its call passed the ring's deadline, or it had nothing to read at once)
// was not read: it is read by readListed, never taken for an empty file.
void readListedMany(int folderFd, std::span<const ListedFile> files, const HeadVisitor& visit, HeadReadRing* ring);
// One call of a ring, as HeadReadRing::read makes it: a test stands in the kernel's answers.
using RingCall = std::function<void(int folderFd, std::span<const HeadReadRing::Request> requests,
                                    std::span<HeadReadRing::Result> results)>;
// readListedMany with each call of the ring made by `call`.
void readListedMany(int folderFd, std::span<const ListedFile> files, const HeadVisitor& visit, const RingCall& call);
// A head buffer of the calling thread's own, for one file read at a time.
[[nodiscard]] Head& threadHead();

// The first bytes of the regular file `name` of the open folder, up to `limit` (fewer for a shorter
// file), opened as RegularFile opens files (never a link, a FIFO or a device). None where no folder
// is open (-1), or where the file cannot be opened or read.
[[nodiscard]] std::optional<std::string> readStart(int folderFd, const char* name, std::size_t limit);

// The first headBytes of the regular file at `path` (fewer for a shorter file), as readAt reads
// them. None when it cannot be opened or read; empty as readAt says.
[[nodiscard]] std::optional<std::string> read(const std::string& path);

} // namespace FileHead
