#pragma once

#include <cstdint>

// Physical memory as Linux counts it, in bytes. usedBytes is what `free` calls used: installed
// memory the kernel cannot hand to a new program without swapping (MemTotal − MemAvailable). The
// other four say what fills memory, each a quantity the kernel reports; they do not add up to
// usedBytes, because most of the page cache is available and so not used.
struct MemoryBreakdown {
    std::int64_t usedBytes = 0;
    // Private memory of processes (AnonPages).
    std::int64_t appBytes = 0;
    // File data the kernel keeps in memory (Buffers and Cached without Shmem); given back on demand.
    std::int64_t cachedBytes = 0;
    // tmpfs files, shared memory segments and graphics buffers (Shmem); swappable, never dropped.
    std::int64_t sharedBytes = 0;
    // The kernel's own memory: slab caches, kernel stacks, page tables and per-CPU areas.
    std::int64_t kernelBytes = 0;

    friend bool operator==(const MemoryBreakdown&, const MemoryBreakdown&) = default;
};
