#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <QByteArray>

#include <optional>

// Reads small files of other programs (desktop entries, package records, metadata) whole, through
// a descriptor that never follows a final symbolic link unless asked, with a cap on the size, so
// that a planted link or an oversized file cannot make a scan leave its folder or read without
// bound. Only a regular file is ever opened (RegularFile): never a FIFO or a device node named like
// such a file. Stateless; any thread.
namespace BoundedFileReader {

// The contents of the regular file `name` inside the open folder: none when it cannot be opened,
// is not a regular file, is larger than maxBytes or grows past it while being read, or a read
// fails (reads of 16 KiB; an interrupted read is repeated). error, when given, receives the errno
// of the failure (EFBIG for a file too large, EINVAL for one that is not a regular file, ELOOP for
// a final link that is refused).
[[nodiscard]] std::optional<QByteArray> readAt(int folderFd, const char* name, qint64 maxBytes, int* error = nullptr,
                                               RegularFile::Links links = RegularFile::Links::refused);
// The same for a path; the folders on the way may be links, the file itself only when followed.
[[nodiscard]] std::optional<QByteArray> read(const FileURL& file, qint64 maxBytes, int* error = nullptr,
                                             RegularFile::Links links = RegularFile::Links::refused);

} // namespace BoundedFileReader
