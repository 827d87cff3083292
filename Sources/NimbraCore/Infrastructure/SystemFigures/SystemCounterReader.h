#pragma once

#include "NimbraCore/Infrastructure/SystemFigures/SystemMetricsMath.h"
#include "NimbraCore/Models/Metrics/CpuTicks.h"
#include "NimbraCore/Models/Metrics/MemoryBreakdown.h"
#include "NimbraCore/Platform/Places/SystemRoots.h"

#include <QList>

#include <cstdint>
#include <optional>
#include <string_view>

// The machine's cumulative counters, read afresh from /proc (and /sys for the network interfaces)
// on every call: CPU time, memory, swap, network bytes, load and uptime. Holds nothing but its
// roots, so copies may run on any thread at the same time. A source that cannot be read gives
// none, an empty list or 0 as each operation says; nothing throws.
class SystemCounterReader {
public:
    struct MemoryFigures {
        std::optional<MemoryBreakdown> memory;
        // Installed memory; 0 when unknown.
        std::int64_t totalBytes = 0;
        std::optional<std::int64_t> swapUsedBytes;
        // The swap there is; 0 on a machine without any.
        std::optional<std::int64_t> swapTotalBytes;
        friend bool operator==(const MemoryFigures&, const MemoryFigures&) = default;
    };

    struct CpuStat {
        std::optional<CpuTicks> host;
        // One per online CPU, in the kernel's order.
        QList<CpuTicks> cores;
    };

    explicit SystemCounterReader(SystemRoots roots = SystemRoots::live());

    // The whole machine's CPU time from stat.
    [[nodiscard]] std::optional<CpuTicks> cpuTicks() const;
    [[nodiscard]] std::optional<MemoryBreakdown> memory() const;
    // Swap in use; 0 without swap, none when meminfo cannot be read.
    [[nodiscard]] std::optional<std::int64_t> swapUsedBytes() const;
    [[nodiscard]] std::int64_t memoryTotalBytes() const;
    // The three memory figures from one reading of meminfo.
    [[nodiscard]] MemoryFigures memoryFigures() const;
    // The byte counters of the physical interfaces that are up (those with a device behind them in
    // sysfs: loopback, bridges, tunnels and virtual links are left out); empty when unreadable.
    [[nodiscard]] NetworkCounters networkCounters() const;
    // The 1-, 5- and 15-minute load averages, or empty.
    [[nodiscard]] QList<double> loadAverage() const;
    // Seconds since start-up; 0 when unreadable or not in the kernel's form (no interval, so no rate,
    // is then computed).
    [[nodiscard]] double uptime() const;
    [[nodiscard]] CpuStat cpuStat() const;

    [[nodiscard]] const SystemRoots& roots() const noexcept { return roots_; }

    // Parsers of the files' text, for tests and the other readers.
    [[nodiscard]] static CpuStat parseCpuStat(std::string_view text);
    [[nodiscard]] static MemoryFigures parseMeminfo(std::string_view text);
    [[nodiscard]] static NetworkCounters parseNetDev(std::string_view text);
    [[nodiscard]] static QList<double> parseLoadAverage(std::string_view text);
    [[nodiscard]] static std::optional<double> parseUptime(std::string_view text);

private:
    [[nodiscard]] bool isPhysicalInterfaceUp(const QString& name) const;

    SystemRoots roots_;
};
