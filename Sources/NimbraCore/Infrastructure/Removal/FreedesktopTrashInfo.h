#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

// The info/<name>.trashinfo entries that describe the items of a freedesktop Trash folder.
// Blocking; any thread; no state.
namespace FreedesktopTrashInfo {

// Removes info/<entryName>.trashinfo of the Trash folder (the folder holding files/ and info/)
// once files/<entryName> is gone, so that a permanently removed item leaves no description
// behind. The folders are reached from "/" without following a link, and only a regular file is
// removed. Returns 0 when there is nothing left to remove (also when the entry still exists, which
// keeps its description), else the errno of the step that failed.
[[nodiscard]] int removeForGoneEntry(const FileURL& trashFolder, const std::string& entryName);

// Where a trashed item came from and when it was trashed, as its .trashinfo says. Either may be
// missing from a description written by another program.
struct Description {
    std::optional<FileURL> originalPath; // absolute, its exact bytes
    std::optional<QDateTime> deletedAt;  // local time, as the file says
};

// The [Trash Info] group of a .trashinfo text: Path (percent-encoded bytes; a relative path is taken
// below `topDirectory`, the folder that holds the Trash folder) and DeletionDate
// (YYYY-MM-DDThh:mm:ss). None when the text has no such group or neither key is usable.
[[nodiscard]] std::optional<Description> parse(const QByteArray& text, const FileURL& topDirectory);

// The descriptions of files/<name> for each entry name, in order: info/<name>.trashinfo read
// through the Trash folder's info folder (never a link, at most 64 KiB), none where it is missing
// or unreadable. A relative Path is taken below `topDirectory`: the volume's mount point for a
// Trash of a volume, whichever of its two folders it is; none: the folder that holds the Trash
// folder.
[[nodiscard]] std::vector<std::optional<Description>> describe(const FileURL& trashFolder,
                                                               const std::vector<std::string>& entryNames,
                                                               const std::optional<FileURL>& topDirectory = std::nullopt);

} // namespace FreedesktopTrashInfo
