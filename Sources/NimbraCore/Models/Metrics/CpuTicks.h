#pragma once

#include <cstdint>

// Cumulative CPU time of the whole machine or of one logical CPU, in the kernel's clock ticks.
// The kernel keeps these counters in 64 bits; SystemMetricsMath::counterAdvance still accepts a
// counter that wrapped at 32 bits, for kernels that hand out narrower ones.
struct CpuTicks {
    // Time in user mode, guests included.
    std::uint64_t user = 0;
    // Time in the kernel, interrupts and time taken by the hypervisor included.
    std::uint64_t system = 0;
    // Idle time, waiting for input and output included.
    std::uint64_t idle = 0;
    // User time of lowered-priority processes.
    std::uint64_t nice = 0;

    friend bool operator==(const CpuTicks&, const CpuTicks&) = default;
};
