#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <cstdint>
#include <functional>

class SizingWorkerPool;

// The allocated size of a folder tree, walked by several threads of a sizing pool (the shared one
// unless given). The root may be a symbolic link to a folder and is followed; nothing below it is.
// Only entries on the root's device count, so a volume mounted inside the tree adds nothing.
// A file with several hard links counts once per walk; the same file in two walks counts in each.
// Whatever cannot be read counts 0; the result is never negative. Blocks the calling thread, which
// takes part in the walk.
namespace ParallelDirectorySizeWalker {
// Polled between folders; once it answers true the walk stops early with a partial total.
using CancelCheck = std::function<bool()>;

// Threads of one walk: active processors raised to 2 and limited to 12.
[[nodiscard]] int workerCount(unsigned processors) noexcept;

[[nodiscard]] std::int64_t totalAllocatedBytes(const FileURL& folder, const CancelCheck& isCancelled = {});
[[nodiscard]] std::int64_t totalAllocatedBytes(const FileURL& folder, const CancelCheck& isCancelled,
                                               SizingWorkerPool& pool);
} // namespace ParallelDirectorySizeWalker
