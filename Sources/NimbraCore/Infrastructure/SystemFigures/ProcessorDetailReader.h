#pragma once

#include "NimbraCore/Models/Metrics/CoreTopology.h"
#include "NimbraCore/Models/Metrics/CpuTicks.h"
#include "NimbraCore/Platform/Places/SystemRoots.h"

#include <QList>

#include <cstdint>
#include <optional>

// Per-CPU time, the number of processes and the split into fast and frugal cores, read afresh from
// /proc and /sys on every call. Holds nothing but its roots; any thread, several at once.
class ProcessorDetailReader {
public:
    explicit ProcessorDetailReader(SystemRoots roots = SystemRoots::live());

    // One entry per online CPU in the kernel's order; empty when stat cannot be read. A CPU taken
    // offline drops out, so the list's length changes.
    [[nodiscard]] QList<CpuTicks> perCoreTicks() const;
    // The processes (not threads) that exist now; none when /proc cannot be listed or holds none.
    [[nodiscard]] std::optional<std::int64_t> processCount() const;
    // The counts of fast and frugal CPUs; none on processors with one kind of core.
    [[nodiscard]] std::optional<CoreTopology> coreTopology() const;

private:
    SystemRoots roots_;
};
