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

} // namespace ExecutableFile
