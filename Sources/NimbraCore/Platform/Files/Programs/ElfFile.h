#pragma once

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

} // namespace ElfFile
