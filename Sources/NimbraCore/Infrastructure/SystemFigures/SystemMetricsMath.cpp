/*
 * Turns pairs of cumulative readings into shares and rates, and one set of memory counters into
 * parts that add up. Differences of CPU and network counters go through counterAdvance, which
 * absorbs wraps and resets, while disk counters are compared directly and a step backwards voids
 * the result. Byte sums and products saturate instead of wrapping, and roundedRate is the last
 * step of both rate functions. No state is kept, so the caller must pass the earlier reading
 * first.
 */
#include "NimbraCore/Infrastructure/SystemFigures/SystemMetricsMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::uint64_t signedMax = std::uint64_t(std::numeric_limits<std::int64_t>::max());
constexpr std::uint64_t range32 = std::uint64_t(1) << 32;

std::uint64_t saturatedSum(std::uint64_t a, std::uint64_t b) noexcept
{
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

} // namespace

namespace SystemMetricsMath {

std::int64_t saturatedProduct(std::uint64_t count, std::uint64_t size) noexcept
{
    std::uint64_t product = 0;
    // Two limits apply: the product may overflow 64 bits, or fit them and still exceed the signed
    // maximum.
    if (__builtin_mul_overflow(count, size, &product) || product > signedMax)
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(product);
}

std::uint64_t counterAdvance(std::uint64_t earlier, std::uint64_t later) noexcept
{
    if (later >= earlier)
        return later - earlier;
    // From 4294967000 to 500 the counter wrapped and moved 296 + 500 = 796. From 1000 to 10 a wrap
    // would mean 4294966306, more than half the range, so it is taken as a reset and gives 0.
    if (earlier < range32) {
        const std::uint64_t wrapped = range32 - earlier + later;
        if (wrapped < range32 / 2)
            return wrapped;
    }
    return 0;
}

// With total 1000, available 600, anonymous 250, shmem 100 and free 200 (all in kB), used is 400
// and splits into 250 apps, 100 shared and 50 kernel; the available 600 splits into 200 free and
// 400 cached.
MemoryBreakdown memoryBreakdown(const MeminfoKilobytes& counters) noexcept
{
    // Each count saturates on its own; the parts are taken from the saturated wholes, so they still
    // add up.
    const auto bytes = [](std::uint64_t kilobytes) { return std::uint64_t(saturatedProduct(kilobytes, 1024)); };
    const std::uint64_t total = bytes(counters.memTotal);
    // Limited to the total so that the unsigned subtraction below cannot wrap.
    const std::uint64_t available = std::min(bytes(counters.memAvailable), total);
    const std::uint64_t used = total - available;
    // Anonymous and shmem pages are never counted as available, so both lie within used. What used
    // holds besides them is the kernel's: unreclaimable slab, stacks, page tables, per-CPU areas,
    // drivers' pages, and the low-watermark reserves and the part of the caches that MemAvailable
    // leaves out.
    const std::uint64_t apps = std::min(bytes(counters.anonPages), used);
    // Apps are taken first and shared gets at most what they leave, which keeps the kernel's
    // remainder at 0 or more.
    const std::uint64_t shared = std::min(bytes(counters.shmem), used - apps);
    // MemAvailable is free memory plus the page cache and reclaimable slab the kernel can drop.
    const std::uint64_t free = std::min(bytes(counters.memFree), available);
    MemoryBreakdown memory;
    memory.usedBytes = std::int64_t(used);
    memory.appBytes = std::int64_t(apps);
    memory.sharedBytes = std::int64_t(shared);
    memory.kernelBytes = std::int64_t(used - apps - shared);
    memory.cachedBytes = std::int64_t(available - free);
    memory.freeBytes = std::int64_t(free);
    return memory;
}

std::optional<CpuBreakdown> cpuBreakdown(const CpuTicks& from, const CpuTicks& to) noexcept
{
    const std::uint64_t user = counterAdvance(from.user, to.user);
    const std::uint64_t system = counterAdvance(from.system, to.system);
    const std::uint64_t idle = counterAdvance(from.idle, to.idle);
    const std::uint64_t nice = counterAdvance(from.nice, to.nice);
    // Added as doubles, so that large advances cannot wrap an integer sum.
    const double total = double(user) + double(system) + double(idle) + double(nice);
    if (total == 0)
        return std::nullopt;
    // Advances of user 30, nice 10, system 20 and idle 140 total 200, giving shares of 0.2 and
    // 0.1.
    return CpuBreakdown{(double(user) + double(nice)) / total, double(system) / total};
}

QList<double> coreUsage(const QList<CpuTicks>& from, const QList<CpuTicks>& to)
{
    QList<double> usage;
    // Entries are paired by position, so after a change in length they might belong to different
    // CPUs.
    if (from.size() != to.size())
        return usage;
    usage.reserve(to.size());
    for (qsizetype i = 0; i < to.size(); ++i) {
        const auto breakdown = cpuBreakdown(from[i], to[i]);
        usage.append(breakdown ? breakdown->busy() : 0.0);
    }
    return usage;
}

std::int64_t roundedRate(std::uint64_t amount, double interval) noexcept
{
    const double rate = std::round(double(amount) / interval);
    // The limit lies just below 2^63, so the cast cannot overflow. The negated form also catches
    // NaN, which compares false with everything.
    if (!(rate < 9.2e18))
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(rate);
}

std::optional<Rates> networkRates(const NetworkCounters& from, const NetworkCounters& to, double interval)
{
    // Written as a negation so that a NaN interval is refused too.
    if (!(interval > 0))
        return std::nullopt;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    for (auto it = to.cbegin(); it != to.cend(); ++it) {
        const auto earlier = from.constFind(it.key());
        // An interface that has just appeared adds nothing; its whole count so far would otherwise
        // show up as a burst of traffic.
        if (earlier == from.cend())
            continue;
        received = saturatedSum(received, counterAdvance(earlier->received, it->received));
        sent = saturatedSum(sent, counterAdvance(earlier->sent, it->sent));
    }
    return Rates{roundedRate(received, interval), roundedRate(sent, interval)};
}

std::optional<Rates> diskRates(const DiskIOCounter& from, const DiskIOCounter& to, double interval)
{
    // Checking the direction here keeps the unsigned subtractions below from wrapping.
    if (!(interval > 0) || to.bytesRead < from.bytesRead || to.bytesWritten < from.bytesWritten)
        return std::nullopt;
    return Rates{roundedRate(to.bytesRead - from.bytesRead, interval),
                 roundedRate(to.bytesWritten - from.bytesWritten, interval)};
}

} // namespace SystemMetricsMath
