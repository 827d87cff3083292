#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <string>

// The info/<name>.trashinfo entries that describe the items of a freedesktop Trash folder.
// Blocking; any thread; no state.
namespace FreedesktopTrashInfo {

// Removes info/<entryName>.trashinfo of the Trash folder (the folder holding files/ and info/)
// once files/<entryName> is gone, so that a permanently removed item leaves no description
// behind. The folders are reached from "/" without following a link, and only a regular file is
// removed. Returns 0 when there is nothing left to remove (also when the entry still exists, which
// keeps its description), else the errno of the step that failed.
[[nodiscard]] int removeForGoneEntry(const FileURL& trashFolder, const std::string& entryName);

} // namespace FreedesktopTrashInfo
