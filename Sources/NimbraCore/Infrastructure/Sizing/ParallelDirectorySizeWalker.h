#pragma once

#include "NimbraCore/Models/Files/FileFootprint.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Files/UnreadableFolder.h"
#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"
#include "NimbraCore/Platform/Files/Folders/EntryExamination.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class SizingWorkerPool;

// The allocated size of a folder tree, walked by several threads of a sizing pool (the shared one
// unless given): the blocks of every entry, the folders themselves included, the same bytes as
// `du -s -B1` on a tree within one device. The root may be a symbolic link to a folder and is
// followed; nothing below it is.
// Only entries on the root's device count, so a volume mounted inside the tree adds nothing, and
// neither does a bind mount inside it (see DirectorySizeLister::list).
// A file with several hard links counts once per walk, and only when the walk meets every one of its
// names: one with a name outside the tree keeps its data there, so removing the tree frees none of
// it (heldElsewhere says how much that is). The same file in two walks counts in each. On a file
// system that shares blocks between files (btrfs, XFS: reflinked copies, snapshots), the blocks the
// tree's files share with others are left out too, asked of the first files and of a sample of the
// rest (SharedBlockSampler).
// Whatever cannot be read counts 0; the result is never negative. Blocks the calling thread, which
// takes part in the walk.
namespace ParallelDirectorySizeWalker {
// Polled between folders; once it answers true the walk stops early with a partial total.
using CancelCheck = std::function<bool()>;

// Threads of one walk: active processors raised to 2 and limited to 12.
[[nodiscard]] int workerCount(unsigned processors) noexcept;

// A walk's total with what a sum over several walks needs to count each file once (the files with
// several links it counted, each once, by key), and the folders whose contents it could not count
// (the root among them when it could not be read), by path: two walks of one tree compare equal.
// heldElsewhere: the blocks of files with names outside the tree and the blocks its files share
// with other files, which bytes leaves out; sharedEstimated: the shared ones were worked out from a
// sample of the files.
struct Measurement {
    std::int64_t bytes = 0;
    FileFootprint footprint;
    std::vector<UnreadableFolder> unreadable;
    std::int64_t heldElsewhere = 0;
    bool sharedEstimated = false;

    friend bool operator==(const Measurement&, const Measurement&) = default;
};

[[nodiscard]] Measurement measure(const FileURL& folder, const CancelCheck& isCancelled = {});
[[nodiscard]] Measurement measure(const FileURL& folder, const CancelCheck& isCancelled, SizingWorkerPool& pool);
// measure() of a folder the caller has just examined and found on `device` (as its own lstat or
// stat of it says), on the shared pool: the root is not examined again before it is listed.
[[nodiscard]] Measurement measureOnDevice(const FileURL& folder, std::uint64_t device,
                                          const CancelCheck& isCancelled = {});

// measureOnDevice() with `watch` seeing every entry the walk lists, in its folders' walk order
// (several folders at once), while it measures them.
[[nodiscard]] Measurement measureWatched(const FileURL& folder, std::uint64_t device, ListingWatch& watch,
                                         const CancelCheck& isCancelled = {});

[[nodiscard]] std::int64_t totalAllocatedBytes(const FileURL& folder, const CancelCheck& isCancelled = {});
[[nodiscard]] std::int64_t totalAllocatedBytes(const FileURL& folder, const CancelCheck& isCancelled,
                                               SizingWorkerPool& pool);

// What a walk judges on its way: every entry of the folders in its first `levels` levels (the root
// is level 0, so 1 judges the root's own entries) goes to `refuses`. Called from several threads at
// once.
struct Examination {
    int levels = 0;
    EntryExamination::EntryCheck refuses;
};

// measure() of a folder that the walk also judges, each entry still examined once: none when an
// entry is refused or cannot be examined (one that vanished meanwhile aside), or when a folder of
// the judged levels cannot be opened or read to its end, so only deeper folders are ever named
// unreadable. The root is never followed; the caller gives its device as its own lstat of it found.
// Inside the judged levels, folders on another device and bind mounts are judged too but add
// nothing, as below them.
[[nodiscard]] std::optional<Measurement> measureExamined(const FileURL& folder, std::uint64_t device,
                                                         const Examination& examination, const CancelCheck& isCancelled,
                                                         SizingWorkerPool& pool);
} // namespace ParallelDirectorySizeWalker
