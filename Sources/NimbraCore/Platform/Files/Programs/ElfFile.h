#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What an ELF file names of the files it needs, as the dynamic loader reads its dynamic section:
// the libraries it needs (DT_NEEDED: "libffmpeg.so") and the folders it looks for them in first
// (DT_RUNPATH or DT_RPATH: "$ORIGIN/lib"). Little-endian files of 32 or 64 bits; a file of another
// kind, one cut short or one whose dynamic section does not read within bounds names nothing.
// Only reads; any thread.
namespace ElfFile {

struct Links {
    std::vector<std::string> needed;
    std::vector<std::string> searchFolders; // each folder of the run paths, as written
    friend bool operator==(const Links&, const Links&) = default;
};

// What the entry `name` of the open folder (a regular file, a final link never followed) names;
// none for a file that is no ELF file this reading follows, and with `programsOnly`, for one that
// names no interpreter (a library, whose string table may be large).
[[nodiscard]] std::optional<Links> linksAt(int folderFd, const char* name, bool programsOnly = false);

// Whether the entry is an ELF shared library: a shared object that names no interpreter, which
// the loader maps into a program and never runs on its own.
[[nodiscard]] bool isSharedLibraryAt(int folderFd, const char* name);

// Which of `names` the open ELF file holds as strings of its own, as a program names the helpers
// beside it that it starts or loads ("%s/kitten", dlopen's "libssl.so.1.1", Qt's u"Updater"):
// in its loaded segments (never its debugging data), written whole in ASCII or UTF-16 (little
// endian), ending in a NUL and following a NUL or a "/". A file whose loaded segments are larger
// than `mostBytes`, or that is no ELF file this reading follows, names none. Reads with pread from
// the descriptor's file, as much as its loaded segments hold.
[[nodiscard]] std::vector<std::string> namedStrings(int fd, const std::vector<std::string>& names, std::uint64_t mostBytes);

} // namespace ElfFile
