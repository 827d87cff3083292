/*
 * Adds up the sectors that diskstats lists for whole disks and turns them into bytes. read()
 * parses the text into lines, collects the disk names that sysfs backs with a device, and sum()
 * joins the two by name. The counters are running totals, so a rate needs two readings.
 */
#include "NimbraStatusKit/Readers/DiskIOReader.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <algorithm>

namespace {

constexpr std::uint64_t sectorBytes = 512;

// Adds a sector count to a byte total. If the multiplication or the addition overflows, the result
// stays at UINT64_MAX instead of wrapping to a small number. A total of 1024 and 3 sectors give
// 1024 + 1536 = 2560.
std::uint64_t saturatingAdd(std::uint64_t total, std::uint64_t sectors)
{
    std::uint64_t bytes = 0;
    std::uint64_t sum = 0;
    if (__builtin_mul_overflow(sectors, sectorBytes, &bytes) || __builtin_add_overflow(total, bytes, &sum))
        return UINT64_MAX;
    return sum;
}

} // namespace

DiskIOReader::DiskIOReader(SystemRoots roots) : roots_(std::move(roots)) {}

std::optional<DiskIOCounter> DiskIOReader::read() const
{
    const auto text = KernelFiles::read(roots_.proc.appendingNative("diskstats"));
    if (!text)
        return std::nullopt;
    return sum(parse(*text), wholeDisks());
}

std::set<std::string> DiskIOReader::wholeDisks() const
{
    const FileURL block = roots_.sys.appendingNative("block");
    std::set<std::string> disks;
    // A folder that cannot be listed counts as empty; sum() then matches no line and read() gives
    // none.
    for (const std::string& name : KernelFiles::list(block).value_or(std::vector<std::string>{})) {
        if (KernelFiles::exists(block.appendingNative(name + "/device")))
            disks.insert(name);
    }
    return disks;
}

std::vector<DiskIOReader::DiskLine> DiskIOReader::parse(std::string_view text)
{
    std::vector<DiskLine> lines;
    KernelFiles::forEachLine(text, [&](std::string_view line) {
        // major minor name, then reads completed, reads merged, sectors read, time reading, writes
        // completed, writes merged, sectors written, ...
        const auto parts = KernelFiles::fields(line);
        // Index 9 is the highest one used below, so ten fields are enough and longer lines pass.
        if (parts.size() < 10)
            return;
        const auto read = KernelFiles::parseUnsigned(parts[5]);
        const auto written = KernelFiles::parseUnsigned(parts[9]);
        if (read && written)
            lines.push_back({std::string(parts[2]), *read, *written});
    });
    return lines;
}

std::optional<DiskIOCounter> DiskIOReader::sum(const std::vector<DiskLine>& lines, const std::set<std::string>& wholeDisks)
{
    std::optional<DiskIOCounter> total;
    for (const DiskLine& line : lines) {
        // sysfs spells a "/" in a device name as "!".
        std::string sysfsName = line.name;
        std::replace(sysfsName.begin(), sysfsName.end(), '/', '!');
        if (!wholeDisks.contains(sysfsName))
            continue;
        // The total comes into being at the first match, which keeps "no disk matched" apart from
        // a disk listed with no traffic.
        DiskIOCounter& counter = total ? *total : total.emplace();
        counter.bytesRead = saturatingAdd(counter.bytesRead, line.sectorsRead);
        counter.bytesWritten = saturatingAdd(counter.bytesWritten, line.sectorsWritten);
    }
    return total;
}
