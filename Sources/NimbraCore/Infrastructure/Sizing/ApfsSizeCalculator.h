#pragma once

#include "NimbraCore/Infrastructure/Sizing/ParallelDirectorySizeWalker.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <cstdint>
#include <optional>
#include <sys/stat.h>
#include <vector>

// Declared only: the engines that include this header measure synchronously, and the future's
// header costs every one of them a large parse. Callers of the async measurement include <QFuture>.
template <typename T>
class QFuture;

// Allocated sizes already read for one file. The larger-scope value wins when both are present.
struct AllocatedSizeValues {
    std::optional<std::int64_t> totalFileAllocatedSize;
    std::optional<std::int64_t> fileAllocatedSize;
};

// The space an item occupies on disk (allocated bytes, never its logical length), for every engine.
// Symbolic links are never followed (except that a folder walk's root may be one), hard links count
// once per measurement, and nothing on another device than the measured item counts. Nothing here
// fails: whatever cannot be read counts 0, and no result is negative. The blocking operations may
// be called from any thread, concurrently; they run on the calling thread with help from the
// shared sizing pool.
namespace ApfsSizeCalculator {
using CancelCheck = ParallelDirectorySizeWalker::CancelCheck;

// measureAllocatedBytes on a thread of the shared sizing pool. A started measurement always runs to
// its end; the future then holds the value.
[[nodiscard]] QFuture<std::int64_t> measureAllocatedBytesAsync(const FileURL& url);

// By what the path names itself (never its link target): a folder the walk of its tree, folders
// included, anything else (a file, a link, a socket) its own blocks, a missing path 0: what removing
// it frees, as `du -s -B1` counts it, less the files other names keep and the blocks shared with
// other files (FreedSpace). isCancelled, when given, may end a folder walk early with a
// partial total.
[[nodiscard]] std::int64_t measureAllocatedBytes(const FileURL& url, const CancelCheck& isCancelled = {});

// What the item holds, the files that also have names elsewhere (hard links) and the blocks it
// shares with other files included: the size of an installation whose removal by its own tool
// takes those other names too (a Flatpak deploy, whose files are hard links into the
// installation's repository, which the uninstall prunes). Each file counts once.
[[nodiscard]] std::int64_t measureHeldBytes(const FileURL& url, const CancelCheck& isCancelled = {});

// measureAllocatedBytes with what a sum over several items needs to count each file once, and the
// folders in it whose contents are missing from the size (the item itself when it is a folder that
// cannot be read), sorted by path.
using Measurement = ParallelDirectorySizeWalker::Measurement;
[[nodiscard]] Measurement measure(const FileURL& url, const CancelCheck& isCancelled = {});
// The measurement of an item that is not a folder, from its lstat: what removing it frees
// (FreedSpace: nothing when it has other names, its blocks less those shared with another file),
// with what stays in heldElsewhere; no footprint, as such a file adds nothing another item could
// count again.
[[nodiscard]] Measurement measureFile(const FileURL& url, const struct stat& st);
// Several measured entries offered as one item: each file once in the bytes and the footprint, and
// the unreadable folders of all, sorted by path.
[[nodiscard]] Measurement together(const std::vector<Measurement>& parts);
[[nodiscard]] std::int64_t measureSingleFileAllocatedBytes(const FileURL& url);
// The folder walk without the type check: a link to a folder measures the folder it points to.
[[nodiscard]] std::int64_t measureDirectoryAllocatedBytes(const FileURL& url, const CancelCheck& isCancelled = {});
// The size rule of one file: the values when present, otherwise st_blocks × 512 of lstat, 0 when
// that fails.
[[nodiscard]] std::int64_t allocatedBytes(const FileURL& url, const std::optional<AllocatedSizeValues>& values);
// The size rule of a file already examined: st_blocks × 512, never negative.
[[nodiscard]] std::int64_t allocatedBytes(const struct stat& st);

// Whether an item that measured `bytes` holds nothing to clean: 0 bytes, a symbolic link (what it
// points to lies elsewhere), or a folder that measures no more than its own blocks (an empty folder
// occupies a block or so). The first form takes the item's lstat; the second reads it, and a path
// that cannot be examined holds nothing.
[[nodiscard]] bool holdsNothing(const struct stat& st, std::int64_t bytes);
[[nodiscard]] bool holdsNothing(const FileURL& url, std::int64_t bytes);
} // namespace ApfsSizeCalculator
