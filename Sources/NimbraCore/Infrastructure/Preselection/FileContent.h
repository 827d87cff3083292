#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a file's first bytes hold once they are read as their writer meant them: a compressed
// stream's content, and text in whichever common encoding it was written. A file is judged by what
// it holds, so a history packed with xz or a note saved in UTF-16 reads as the text it is, while a
// short file of random bytes (a salt, a key) is no text in any encoding. Pure; any thread.
//
//   packed as     told by                     unpacked with
//   gzip          1f 8b                       zlib
//   xz            fd "7zXZ" 00                liblzma
//   bzip2         "BZh" and a block size      libbz2
//   zstd          28 b5 2f fd                 libzstd
//   lz4 (frame)   04 22 4d 18                 liblz4
//
//   text in       told by
//   UTF-8         no byte that text never holds (NUL, most control bytes) and valid UTF-8 (ASCII too)
//   UTF-16/32     its byte-order mark, or without one the NULs of ASCII letters in every second
//                 (fourth) byte
//   Latin-1 and   mostly ASCII, every other byte a letter or sign of the encoding beside an ASCII
//   its kin       letter: a few accented letters in words, never bytes spread evenly as random
//                 data spreads them
namespace FileContent {

enum class Packing : unsigned char { none, gzip, xz, bzip2, zstd, lz4 };

// The compression the bytes begin with.
[[nodiscard]] Packing packingOf(std::string_view bytes);
// How much of a compressed file is read at most to unpack the start of its content: a bzip2 or
// lz4 stream gives nothing before its first block, which may be this long.
inline constexpr std::size_t packedReadLimit = 1024 * 1024;
// The start of the content of the compressed `packed` (the file's first bytes), at most
// `limit` bytes, into `out`; false where nothing could be unpacked (bytes that are no such stream,
// or a first block longer than what was read).
[[nodiscard]] bool unpack(Packing packing, std::string_view packed, std::size_t limit, std::string& out);

enum class Encoding : unsigned char { none, utf8, utf16le, utf16be, utf32le, utf32be, legacy };

// The encoding of the text the bytes are the start of (`truncated`: the file goes on, so a
// character cut at their end counts as whole); none for bytes that read as no text.
[[nodiscard]] Encoding textEncoding(std::string_view bytes, bool truncated);
// Wide text (UTF-16 or UTF-32) as UTF-8, its byte-order mark left out, into `out`.
void appendAsUtf8(std::string_view bytes, Encoding encoding, std::string& out);

// The name of a packing, for a note ("xz").
[[nodiscard]] const char* name(Packing packing);

} // namespace FileContent
