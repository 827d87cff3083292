#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Mounts/SharedExtents.h"

#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <optional>

// What removing an entry gives back to its volume, where that is less than the blocks it occupies:
// a file that has other names (hard links) keeps its data under them, and blocks the file system
// shares with another file (a reflinked copy, a snapshot) stay with that file. A figure offered
// to the user, and the one a finished run reports, count only what goes. Stateless; any thread.
namespace FreedSpace {

// Why a file frees less than it occupies.
enum class Kept { nothing, otherNames, sharedBlocks };

struct File {
    std::int64_t bytes = 0;     // what removing it frees
    std::int64_t occupied = 0;  // the blocks it occupies (st_blocks × 512)
    Kept kept = Kept::nothing;
};

// A non-folder entry by its lstat: one with other names frees nothing; a regular file frees its
// blocks less those `reader` reports shared for the entry `name` of the open folder `dir` (AT_FDCWD
// with a whole path alike; nothing less where the reader cannot tell).
[[nodiscard]] File ofFile(const struct stat& st, int dir, const char* name,
                          const SharedExtents::Reader& reader = SharedExtents::live());
// The same by path (a final link is not followed); a path that cannot be examined frees nothing.
[[nodiscard]] File ofFile(const FileURL& url, const SharedExtents::Reader& reader = SharedExtents::live());

// The sentence that tells why a file frees less than it occupies; none when it frees it all.
[[nodiscard]] std::optional<QString> noteOf(const File& file);
// The sentence of an item whose figure leaves out `heldElsewhere` bytes that other names or other
// files keep, followed, where `estimated`, by the one that says the shared part was estimated from
// a sample of its files; none when that is 0.
[[nodiscard]] std::optional<QString> heldElsewhereNote(std::int64_t heldElsewhere, bool estimated = false);

} // namespace FreedSpace
