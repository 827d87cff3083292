#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QStringView>

// What tells a self-contained application image (an AppImage) from any other file: the header
// every such image carries, an ELF header whose bytes 8 to 10 read "AI" followed by the image type
// (1 or 2). Its name only says what a file claims to be: a text file may be named so too. Only
// reads; any thread.
namespace AppImageFile {

// "*.AppImage" in any letter case, with something before the ending.
[[nodiscard]] bool hasAppImageName(QStringView name);

// Whether the regular file `name` of the open folder begins as an AppImage. False for a link (never
// followed), anything but a regular file (never opened: a FIFO's writer is not woken, a device node
// sees no open) and a file that cannot be opened or read.
[[nodiscard]] bool hasAppImageHeader(int folderFd, const char* name);

// The same for the regular file at the path itself (a final link is not followed).
[[nodiscard]] bool hasAppImageHeader(const FileURL& file);

} // namespace AppImageFile
