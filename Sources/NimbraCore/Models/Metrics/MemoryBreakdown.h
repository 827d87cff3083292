#pragma once

#include <cstdint>

// Physical memory as Linux counts it, in bytes, split so that every figure is a sum of its parts:
//   installed = usedBytes + cachedBytes + freeBytes
//   usedBytes = appBytes + sharedBytes + kernelBytes
// usedBytes is what `free` calls used: installed memory the kernel cannot hand to a new program
// without swapping (MemTotal − MemAvailable). The formulas are in SystemMetricsMath::memoryBreakdown.
struct MemoryBreakdown {
    std::int64_t usedBytes = 0;
    // Private memory of processes (AnonPages).
    std::int64_t appBytes = 0;
    // tmpfs files, shared memory segments and graphics buffers (Shmem); never dropped, so used.
    std::int64_t sharedBytes = 0;
    // The rest of used: the kernel's own memory, drivers' buffers and what the kernel holds back.
    std::int64_t kernelBytes = 0;
    // Caches counted as available (MemAvailable − MemFree): handed back when a program needs memory.
    std::int64_t cachedBytes = 0;
    // Memory that holds nothing (MemFree, at most what is available).
    std::int64_t freeBytes = 0;

    friend bool operator==(const MemoryBreakdown&, const MemoryBreakdown&) = default;
};
