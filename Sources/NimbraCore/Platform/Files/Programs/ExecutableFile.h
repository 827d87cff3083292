#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

// What tells a program from any other file that may be run: a regular file whose mode lets it run
// and whose first bytes begin an ELF file (an AppImage is one) or a "#!" script. A document with
// its execute bits set (a copy from a FAT disk) is none. Only reads; any thread.
namespace ExecutableFile {

// Whether the file (a final link followed) is such a program. False for anything but a regular
// file, which is never opened (RegularFile), and for a file that cannot be read.
[[nodiscard]] bool isProgram(const FileURL& file);
// The same for the entry `name` of the open folder, a final link never followed.
[[nodiscard]] bool isProgramAt(int folderFd, const char* name);
// Whether the entry `name` of the open folder (a regular file, a final link never followed) may be
// a program, whatever its mode: one isProgramAt says is, a "#!" script, an ELF executable (its
// header says so, or a shared object that names an interpreter, as a position-independent program
// does; a plain library does not), a Java archive ("*.jar"), a Windows program ("*.exe") or a
// source file of an interpreter's language ("*.py", "*.pl", "*.rb", "*.js", "*.sh" ...).
[[nodiscard]] bool mayBeProgramAt(int folderFd, const char* name);

} // namespace ExecutableFile
