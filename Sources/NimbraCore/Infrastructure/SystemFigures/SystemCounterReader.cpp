/*
 * Reads small kernel text files below the proc and sys roots and turns them into typed counters.
 * Each reading operation fetches its file and hands the text to a static parser, which touches no
 * files and so works on a string from elsewhere. The CPU and memory getters are views on one full
 * parse, so a caller that needs several figures from the same moment should take cpuStat or
 * memoryFigures once. Network counters take a second step after parsing, in which sysfs decides
 * which interfaces stay.
 */
#include "NimbraCore/Infrastructure/SystemFigures/SystemCounterReader.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <net/if.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

using KernelFiles::fields;
using KernelFiles::parseUnsigned;

// Folds the kernel's columns into four sums: iowait joins idle, while irq, softirq and steal join
// system. The line "cpu 100 5 30 800 20 1 2 3" gives user 100, system 30 + 1 + 2 + 3 = 36, idle
// 800 + 20 = 820 and nice 5. One malformed number among these columns rejects the whole line.
std::optional<CpuTicks> parseTicks(const std::vector<std::string_view>& parts)
{
    // user nice system idle [iowait irq softirq steal guest guest_nice]; guest time is already
    // part of user and nice.
    if (parts.size() < 5)
        return std::nullopt;
    // Columns that a shorter line lacks stay 0 and add nothing to the sums.
    std::uint64_t values[8] = {};
    // Starts at 1 because parts[0] is the label, and ends at 8 so that the guest columns are not
    // counted twice.
    for (std::size_t i = 1; i < parts.size() && i <= 8; ++i) {
        const auto value = parseUnsigned(parts[i]);
        if (!value)
            return std::nullopt;
        values[i - 1] = *value;
    }
    return CpuTicks{values[0], values[2] + values[5] + values[6] + values[7], values[3] + values[4], values[1]};
}

// The keys are views into the text, so the text must outlive the map. If a name occurs twice,
// emplace keeps the first value.
std::unordered_map<std::string_view, std::uint64_t> meminfoKilobytes(std::string_view text)
{
    std::unordered_map<std::string_view, std::uint64_t> values;
    KernelFiles::forEachLine(text, [&](std::string_view line) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        const auto parts = fields(line.substr(colon + 1));
        // Accepts a bare number or a number followed by kB. A bare number is stored as it stands,
        // so a looked-up key must be one that the kernel reports in kB.
        if (parts.empty() || (parts.size() == 2 && parts[1] != "kB") || parts.size() > 2)
            return;
        if (const auto value = parseUnsigned(parts[0]))
            values.emplace(line.substr(0, colon), *value);
    });
    return values;
}

std::int64_t kilobytesToBytes(std::uint64_t kilobytes)
{
    return SystemMetricsMath::saturatedProduct(kilobytes, 1024);
}

} // namespace

SystemCounterReader::SystemCounterReader(SystemRoots roots) : roots_(std::move(roots)) {}

SystemCounterReader::CpuStat SystemCounterReader::cpuStat() const
{
    const auto text = KernelFiles::read(roots_.proc.appendingNative("stat"));
    return text ? parseCpuStat(*text) : CpuStat{};
}

std::optional<CpuTicks> SystemCounterReader::cpuTicks() const
{
    return cpuStat().host;
}

SystemCounterReader::MemoryFigures SystemCounterReader::memoryFigures() const
{
    const auto text = KernelFiles::read(roots_.proc.appendingNative("meminfo"));
    return text ? parseMeminfo(*text) : MemoryFigures{};
}

std::optional<MemoryBreakdown> SystemCounterReader::memory() const
{
    return memoryFigures().memory;
}

std::optional<std::int64_t> SystemCounterReader::swapUsedBytes() const
{
    return memoryFigures().swapUsedBytes;
}

std::int64_t SystemCounterReader::memoryTotalBytes() const
{
    return memoryFigures().totalBytes;
}

NetworkCounters SystemCounterReader::networkCounters() const
{
    const auto text = KernelFiles::read(roots_.proc.appendingNative("net/dev"));
    if (!text)
        return {};
    NetworkCounters counters = parseNetDev(*text);
    // The filter runs here and not in parseNetDev, because it needs the sys root, which a static
    // parser does not have.
    counters.removeIf([this](const auto& entry) { return !isPhysicalInterfaceUp(entry.key()); });
    return counters;
}

QList<double> SystemCounterReader::loadAverage() const
{
    const auto text = KernelFiles::read(roots_.proc.appendingNative("loadavg"), 4096);
    return text ? parseLoadAverage(*text) : QList<double>{};
}

double SystemCounterReader::uptime() const
{
    const auto text = KernelFiles::read(roots_.proc.appendingNative("uptime"), 4096);
    // A failed read and an unparsable text both end as 0, so callers cannot tell them apart.
    return text ? parseUptime(*text).value_or(0.0) : 0.0;
}

bool SystemCounterReader::isPhysicalInterfaceUp(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    // The name becomes a single path component below class/net; a slash, "." or ".." would lead to
    // another folder.
    if (utf8.isEmpty() || utf8.contains('/') || utf8 == "." || utf8 == "..")
        return false;
    const FileURL folder = roots_.sys.appendingNative("class/net").appendingNative(utf8.toStdString());
    if (!KernelFiles::exists(folder.appendingNative("device")))
        return false;
    // The flags are hexadecimal text: 1003 has the IFF_UP bit (1) set, 1002 does not. Flags that
    // cannot be read or parsed count as down.
    const auto flags = KernelFiles::read(folder.appendingNative("flags"), 64);
    const auto value = flags ? KernelFiles::parseHexadecimal(*flags) : std::nullopt;
    return value && (*value & IFF_UP);
}

SystemCounterReader::CpuStat SystemCounterReader::parseCpuStat(std::string_view text)
{
    CpuStat stat;
    KernelFiles::forEachLine(text, [&](std::string_view line) {
        if (!line.starts_with("cpu"))
            return;
        const auto parts = fields(line);
        if (parts.empty())
            return;
        // The bare label is the sum over the machine; labels such as cpu0 are single CPUs, so the
        // comparison must be exact and not by prefix.
        if (parts[0] == "cpu") {
            // The number after "cpu" is checked but not kept. With cpu1 offline, cpu2 sits at
            // index 1, so a position in the list is not a CPU number.
            stat.host = parseTicks(parts);
        } else if (const auto ticks = parseTicks(parts); ticks && parseUnsigned(parts[0].substr(3))) {
            stat.cores.append(*ticks);
        }
    });
    return stat;
}

// Used memory is what free(1) reports: MemTotal − MemAvailable, the kernel's own estimate of what a
// new program could not get without swapping. Kernels before 3.14 have no MemAvailable; there it is
// estimated as the free memory plus what the kernel drops on demand (page cache without Shmem,
// buffers, reclaimable slab). SystemMetricsMath::memoryBreakdown splits both into their parts.
SystemCounterReader::MemoryFigures SystemCounterReader::parseMeminfo(std::string_view text)
{
    const auto kb = meminfoKilobytes(text);
    // Tells a missing key from a real 0, which get below merges. The checks for swap and for
    // MemAvailable depend on the difference.
    const auto value = [&](std::string_view key) -> std::optional<std::uint64_t> {
        const auto it = kb.find(key);
        return it == kb.end() ? std::nullopt : std::optional(it->second);
    };
    const auto get = [&](std::string_view key) { return value(key).value_or(0); };
    // Stops at the largest value on overflow, since a wrapped sum would look like almost no
    // available memory.
    const auto sum = [&](std::initializer_list<std::uint64_t> values) {
        std::uint64_t total = 0;
        for (const std::uint64_t each : values) {
            if (__builtin_add_overflow(total, each, &total))
                return std::numeric_limits<std::uint64_t>::max();
        }
        return total;
    };

    MemoryFigures figures;
    figures.totalBytes = kilobytesToBytes(get("MemTotal"));
    // Both keys are needed, otherwise the two swap figures stay none. A total of 2000 kB with 500
    // kB free gives 1500 kB, or 1536000 bytes; a free value above the total gives 0 where the
    // unsigned subtraction would wrap.
    if (const auto swapTotal = value("SwapTotal"), swapFree = value("SwapFree"); swapTotal && swapFree) {
        figures.swapUsedBytes = kilobytesToBytes(*swapTotal > *swapFree ? *swapTotal - *swapFree : 0);
        figures.swapTotalBytes = kilobytesToBytes(*swapTotal);
    }
    // The total and swap figures set above survive this return; only the breakdown is left out.
    if (!value("MemTotal") || !(value("MemAvailable") || value("MemFree")))
        return figures;
    SystemMetricsMath::MeminfoKilobytes counters;
    counters.memTotal = *value("MemTotal");
    counters.memFree = get("MemFree");
    counters.anonPages = get("AnonPages");
    counters.shmem = get("Shmem");
    const std::uint64_t cached = get("Cached");
    // Cached includes Shmem, which cannot simply be dropped: 5000 kB cached with 1200 kB shmem
    // leaves 3800 kB. When shmem is the larger, the result is 0 and does not wrap.
    const std::uint64_t dropped = cached > counters.shmem ? cached - counters.shmem : 0;
    counters.memAvailable = value("MemAvailable") ? get("MemAvailable")
                                                  : sum({counters.memFree, get("Buffers"), get("SReclaimable"), dropped});
    figures.memory = SystemMetricsMath::memoryBreakdown(counters);
    return figures;
}

NetworkCounters SystemCounterReader::parseNetDev(std::string_view text)
{
    NetworkCounters counters;
    KernelFiles::forEachLine(text, [&](std::string_view line) {
        // The heading lines have no colon and fall out here. Splitting at the colon before
        // splitting into fields also handles a counter printed directly after it, as in
        // "eth0:123".
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        const std::string_view name = KernelFiles::trimmed(line.substr(0, colon));
        const auto parts = fields(line.substr(colon + 1));
        // Receive: bytes packets errs drop fifo frame compressed multicast; transmit: bytes ...
        if (name.empty() || parts.size() < 16)
            return;
        const auto received = parseUnsigned(parts[0]);
        // Eight receive columns come first, so index 8 is the transmitted bytes.
        const auto sent = parseUnsigned(parts[8]);
        if (received && sent)
            counters.insert(QString::fromUtf8(name.data(), qsizetype(name.size())), NetworkCounter{*received, *sent});
    });
    return counters;
}

QList<double> SystemCounterReader::parseLoadAverage(std::string_view text)
{
    const auto parts = fields(text);
    if (parts.size() < 3)
        return {};
    QList<double> averages;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = KernelFiles::parseDecimal(parts[i]);
        // One bad number empties the list, so a caller sees three averages or none.
        if (!value)
            return {};
        averages.append(*value);
    }
    return averages;
}

std::optional<double> SystemCounterReader::parseUptime(std::string_view text)
{
    const auto parts = fields(text);
    // The first field is the time since start-up; the fields after it are ignored.
    if (parts.empty())
        return std::nullopt;
    return KernelFiles::parseDecimal(parts[0]);
}
