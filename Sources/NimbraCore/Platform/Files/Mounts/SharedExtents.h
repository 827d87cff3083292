#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// Blocks that a file shares with other files: copies made with reflinks (`cp --reflink`), files of
// a snapshot and deduplicated data keep one set of blocks for several files, so removing one of
// them frees only the blocks it alone holds. Only file systems that can share blocks are asked
// (btrfs, XFS, bcachefs, OCFS2); on every other one nothing is shared. Stateless; any thread.
namespace SharedExtents {

// Whether the file system that holds the open descriptor can share blocks between files; false
// when it cannot be told.
[[nodiscard]] bool fileSystemMayShare(int fd);
// The same of the file system that holds the path (a final link is followed).
[[nodiscard]] bool fileSystemMayShare(const char* path);

// The bytes of the open regular file's extents that the file system reports as shared with another
// file (FIEMAP_EXTENT_SHARED), never more than the file's length rounded to its extents; 0 on a file
// system that shares nothing; none when the extents cannot be read.
[[nodiscard]] std::optional<std::int64_t> sharedBytes(int fd);

// The shared bytes of the regular file `name` in the open folder `dir` (a link is never followed):
// what the sizing asks of a file. Tests inject their own; none means nothing could be told.
using Reader = std::function<std::optional<std::int64_t>(int dir, const char* name)>;

// The reader of the running system: where the folder's file system (the path's, for AT_FDCWD) can
// share blocks, opens the entry read-only without following a link or blocking and asks
// sharedBytes; elsewhere answers 0 without opening it.
[[nodiscard]] const Reader& live();

} // namespace SharedExtents
