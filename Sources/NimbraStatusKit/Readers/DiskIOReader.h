#pragma once

#include "NimbraCore/Models/Metrics/DiskIOCounter.h"
#include "NimbraCore/Platform/Places/SystemRoots.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Bytes read from and written to the machine's physical disks since start-up, from the kernel's
// disk statistics (/proc/diskstats). Only whole physical disks count: a disk with a device behind
// it in sysfs (block/<name>/device). Partitions, loop, RAM and compressed-RAM disks, device-mapper
// and software-RAID volumes are left out, since their traffic already shows on the disks below them.
// Stateless; any thread.
class DiskIOReader {
public:
    struct DiskLine {
        std::string name;
        std::uint64_t sectorsRead = 0;
        std::uint64_t sectorsWritten = 0;
    };

    explicit DiskIOReader(SystemRoots roots = SystemRoots::live());

    // None when the statistics cannot be read or no physical disk is listed.
    [[nodiscard]] std::optional<DiskIOCounter> read() const;

    // The lines of diskstats; malformed lines are skipped.
    [[nodiscard]] static std::vector<DiskLine> parse(std::string_view text);
    // The sum over the listed whole disks (a sector is 512 bytes whatever the disk's own size);
    // none when no line names one of them.
    [[nodiscard]] static std::optional<DiskIOCounter> sum(const std::vector<DiskLine>& lines,
                                                          const std::set<std::string>& wholeDisks);

private:
    [[nodiscard]] std::set<std::string> wholeDisks() const;

    SystemRoots roots_;
};
