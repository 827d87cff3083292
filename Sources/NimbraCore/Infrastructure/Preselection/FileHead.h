#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a file's first bytes say it is, for a file whose name says nothing: a document or drawing
// saved without its extension, the history a shell or interpreter keeps, or a database. Stateless;
// any thread.
//
//   a document or drawing    a zip whose first member, "mimetype", names an OpenDocument file,
//                            an OpenRaster or Krita painting or an EPUB book; an Office Open XML
//                            zip ([Content_Types].xml first); a gzip stream of a Xournal or
//                            Xournal++ notebook or of an SVG a drawing editor wrote; such an SVG,
//                            or a flat OpenDocument file, as plain text
//   command history          libedit's "_HiStOrY_V2_" (sqlite3, mysql, python); zsh's extended
//                            lines (": 1700000000:0;ls"); bash's time stamps ("#1700000000"); fish's
//                            "- cmd: "
//   a database               SQLite's "SQLite format 3"
namespace FileHead {

// How much of a file is read.
inline constexpr std::size_t headBytes = 4096;

enum class Kind { nothing, document, commandHistory, database };

// What the beginning of a file (up to headBytes) says it is.
[[nodiscard]] Kind kind(std::string_view head);
// Whether an SVG's beginning shows a drawing editor wrote it (an icon a program fetched does not).
[[nodiscard]] bool isEditorDrawing(std::string_view head);
// Whether a log's beginning (of its first gzip member's content where `compressed`) reads as text
// and as the lines of a conversation (ConversationLines), as App Logs reads a log.
[[nodiscard]] bool isConversation(std::string_view head, bool compressed);

// The first headBytes of the regular file at `path` (fewer for a shorter file): opened without
// following a link and without blocking; nothing but a regular file is ever opened. None when it
// cannot be opened or read (it was not judged); empty for an empty file, anything that is no
// regular file (now) and a file that is gone.
[[nodiscard]] std::optional<std::string> read(const std::string& path);

} // namespace FileHead
