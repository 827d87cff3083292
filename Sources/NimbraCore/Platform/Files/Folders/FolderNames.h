#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// Name handling shared by the personal-folder walks. Pure functions; any thread.
namespace FolderNames {

// True when every byte is below 0x80: such a name decodes to the same characters.
[[nodiscard]] bool isAscii(std::string_view raw) noexcept;

// A name or path read from the file system as text, decoded the way Qt decodes file names.
[[nodiscard]] QString decoded(std::string_view raw);

// The UTF-8 bytes of the composed (NFC) form of a name or path: comparing two keys byte by byte
// orders them by the Unicode scalar values of their composed forms (case-sensitive, no locale).
[[nodiscard]] std::string textOrderKey(std::string_view raw);
[[nodiscard]] std::string textOrderKey(const FileURL& url);

// The entry names of an open folder ("." and ".." left out) in ascending text order; names equal
// in that order (not valid UTF-8, or differing only in composition) by their bytes. Returns 0, or
// the errno of a failed read, in which case the list is incomplete and must not be used. With
// types, each name's type as the listing reports it (a DT_ value, DT_UNKNOWN where the file system
// does not say), in the same order.
[[nodiscard]] int listSorted(int folderFd, std::vector<std::string>& names, std::vector<unsigned char>* types = nullptr);
// The same for a folder named by its path; a link is never followed (it fails with ELOOP or
// ENOTDIR). Returns 0, or the errno of the failed open or read.
[[nodiscard]] int listSorted(const FileURL& folder, std::vector<std::string>& names);

// The text after the last "." of a name, lower-cased, when that "." is not the first character;
// empty otherwise ("x.DMG" gives "dmg", ".dmg" and "x" give nothing).
[[nodiscard]] QString lowerCaseExtension(std::string_view name);

// The path of the entry `name` inside `folder`, with one "/" between them.
[[nodiscard]] std::string childPath(std::string_view folder, std::string_view name);
// The same, made in `path` (whose memory a caller keeps from one file to the next); `folder` and
// `name` must not lie in it.
void assignChildPath(std::string& path, std::string_view folder, std::string_view name);

// The n-th name of a path counted from its end (0: its own name, 1: its folder's ...), trailing
// slashes left out; empty where the path has no such name.
[[nodiscard]] std::string_view nameFromEnd(std::string_view path, int n);

[[nodiscard]] inline bool isHidden(std::string_view name) noexcept { return name.starts_with('.'); }

} // namespace FolderNames
