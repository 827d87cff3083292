#pragma once

#include "NimbraCore/Models/Metrics/CpuBreakdown.h"
#include "NimbraCore/Models/Metrics/CpuTicks.h"
#include "NimbraCore/Models/Metrics/DiskIOCounter.h"
#include "NimbraCore/Models/Metrics/MemoryBreakdown.h"
#include "NimbraCore/Models/Metrics/NetworkCounter.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

using NetworkCounters = QHash<QString, NetworkCounter>;

// The pure formulas of the sampler: counters in, figures out; nothing here reads the system.
namespace SystemMetricsMath {

struct Rates {
    std::int64_t first = 0;
    std::int64_t second = 0;
    friend bool operator==(const Rates&, const Rates&) = default;
};

// How far a cumulative counter moved forward from one reading to the next. A counter that fits 32
// bits and crossed 2^32 by less than half that range has wrapped (kernels with narrow counters);
// any other step backwards is a reset (a re-created device, a counter that jitters) and counts as
// no movement, so that neither gives a negative or an enormous difference.
[[nodiscard]] std::uint64_t counterAdvance(std::uint64_t earlier, std::uint64_t later) noexcept;

// The memory counters of /proc/meminfo that the breakdown needs, in kB. memAvailable is the
// kernel's own estimate where it gives one (from 3.14), else the reader's.
struct MeminfoKilobytes {
    std::uint64_t memTotal = 0;
    std::uint64_t memFree = 0;
    std::uint64_t memAvailable = 0;
    std::uint64_t anonPages = 0;
    std::uint64_t shmem = 0;
};

// Byte figures that add up (MemoryBreakdown): used = MemTotal − MemAvailable, split into
// applications (AnonPages), shared memory (Shmem) and the kernel with its reserves (the rest);
// what is available is split into free (MemFree) and cache (the rest). Each part is limited to
// what is left of its whole, so counters read a moment apart never make a part negative. Every
// figure saturates at the largest signed 64-bit value.
[[nodiscard]] MemoryBreakdown memoryBreakdown(const MeminfoKilobytes& counters) noexcept;

// Shares of the time between two readings; nice counts as user time, idle only in the total. None
// when the counters did not move.
[[nodiscard]] std::optional<CpuBreakdown> cpuBreakdown(const CpuTicks& from, const CpuTicks& to) noexcept;

// Usage of each CPU (busy share, at most 1; 0 for a CPU whose counters did not move); empty when
// the two lists differ in length.
[[nodiscard]] QList<double> coreUsage(const QList<CpuTicks>& from, const QList<CpuTicks>& to);

// (received, sent) bytes per second summed over the interfaces present in both readings, rounded
// half away from zero. None when the interval is not above 0.
[[nodiscard]] std::optional<Rates> networkRates(const NetworkCounters& from, const NetworkCounters& to, double interval);

// (read, written) bytes per second, rounded half away from zero. None when the interval is not
// above 0 or either counter went backwards (a reset, or a disk that went away).
[[nodiscard]] std::optional<Rates> diskRates(const DiskIOCounter& from, const DiskIOCounter& to, double interval);

// count × size, saturated at the largest signed 64-bit value.
[[nodiscard]] std::int64_t saturatedProduct(std::uint64_t count, std::uint64_t size) noexcept;

// A count per second as a signed 64-bit rate, rounded half away from zero and saturated.
[[nodiscard]] std::int64_t roundedRate(std::uint64_t amount, double interval) noexcept;

} // namespace SystemMetricsMath
