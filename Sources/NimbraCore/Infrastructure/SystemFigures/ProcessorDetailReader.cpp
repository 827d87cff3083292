/*
 * Gets per-CPU ticks from SystemCounterReader's parse of stat, counts processes by listing the
 * proc folder and tallies the P and E cores that CpuCoreKinds finds under the sys root.
 */
#include "NimbraCore/Infrastructure/SystemFigures/ProcessorDetailReader.h"

#include "NimbraCore/Infrastructure/SystemFigures/SystemCounterReader.h"
#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Processes/CpuCoreKinds.h"

#include <fcntl.h>

#include <algorithm>

ProcessorDetailReader::ProcessorDetailReader(SystemRoots roots) : roots_(std::move(roots)) {}

QList<CpuTicks> ProcessorDetailReader::perCoreTicks() const
{
    return SystemCounterReader(roots_).cpuStat().cores;
}

std::optional<std::int64_t> ProcessorDetailReader::processCount() const
{
    const OwnedDescriptor folder(::open(roots_.proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return std::nullopt;
    std::int64_t count = 0;
    char buffer[32768];
    const int error = forEachDirectoryEntry(folder.get(), buffer, sizeof buffer, [&](std::string_view name, unsigned char) {
        // Only names that parse as a process id count; proc's other entries, such as "stat" or
        // "meminfo", are passed over.
        if (KernelFiles::parseProcessId(name))
            ++count;
    });
    // A listing that broke off gives none, so a partial count never passes for a drop in
    // processes.
    if (error != 0 || count < 1)
        return std::nullopt;
    return count;
}

std::optional<CoreTopology> ProcessorDetailReader::coreTopology() const
{
    const auto kinds = CpuCoreKinds::read(roots_.sys);
    CoreTopology topology;
    for (const auto& [id, type] : kinds) {
        if (type == QLatin1String("P"))
            ++topology.performance;
        else if (type == QLatin1String("E"))
            ++topology.efficiency;
        else
            return std::nullopt;
    }
    // Also covers an empty map: 8 P cores with 0 E cores, or no entries, give none.
    if (topology.performance == 0 || topology.efficiency == 0)
        return std::nullopt;
    return topology;
}
