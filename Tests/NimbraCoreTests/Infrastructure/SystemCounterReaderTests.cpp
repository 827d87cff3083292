/*
 * Checks how SystemCounterReader and ProcessorDetailReader turn the kernel's text counters into
 * figures. Some tests read whole fixture trees through their roots, some pass literal text
 * straight to the static parse functions, and the last reads the running machine. Expected values
 * are written as sums of the raw numbers, so the formula behind each figure stays visible. Across
 * the tests one rule holds: input that can't be read gives an absent, empty or zero result, not a
 * partial one.
 */
#include "NimbraCore/Infrastructure/ProcessorDetailReader.h"
#include "NimbraCore/Infrastructure/SystemCounterReader.h"
#include "NimbraCore/Models/SystemMetricsSnapshot.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string_view>

namespace {

// The kernel's "kB" in meminfo means 1024 bytes, while the readers return bytes.
constexpr std::int64_t KiB = 1024;

} // namespace

TEST(SystemCounterReader, ReadsTheLaptopsCountersFromItsTree)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    const SystemCounterReader reader(laptop.roots());

    // stat's cpu line: user, nice, system, idle, iowait, irq, softirq; iowait is idle time and the
    // interrupt times are system time.
    EXPECT_EQ(reader.cpuTicks(), (CpuTicks{1'608'000, 401'440 + 8'048, 9'612'800 + 16'112, 40'000}));
    // One entry per core; the topology test below splits the same laptop's 16 into 8 and 8.
    EXPECT_EQ(ProcessorDetailReader(laptop.roots()).perCoreTicks().size(), 16);

    const auto figures = reader.memoryFigures();
    EXPECT_EQ(figures.totalBytes, 16'102'448 * KiB);
    // Total minus free swap: 524,288 KiB, which is 512 MiB.
    EXPECT_EQ(figures.swapUsedBytes, (2'097'148 - 1'572'860) * KiB);
    ASSERT_TRUE(figures.memory);
    EXPECT_EQ(figures.memory->usedBytes, (16'102'448 - 8'123'004) * KiB);
    // Buffers plus page cache minus shared memory. Linux counts shared memory inside Cached, yet
    // it can't simply be dropped like file pages.
    EXPECT_EQ(figures.memory->cachedBytes, (402'112 + 6'012'444 - 712'440) * KiB);
    EXPECT_EQ(figures.memory->kernelBytes, (912'004 + 31'024 + 81'220 + 14'848) * KiB);

    EXPECT_EQ(reader.networkCounters(), (NetworkCounters{{"wlp0s20f3", {3'921'004'455, 402'113'200}}}))
        << "loopback, the virtual bridge and the unplugged adapter are left out";
    EXPECT_EQ(reader.loadAverage(), (QList<double>{0.52, 0.58, 0.59}));
    EXPECT_DOUBLE_EQ(reader.uptime(), 350'735.47);
}

// /proc/meminfo of a Debian 12 desktop (kernel 6.1, 24 GiB, no swap) as it was read; `free -k`
// at the same moment said used 799852 (3.2 % of the total), where counting processes, shared memory
// and the kernel's unreclaimable part gave 333308 (1.4 %).
constexpr std::string_view savedDebianMeminfo = R"(MemTotal:       24682152 kB
MemFree:        22196264 kB
MemAvailable:   23882300 kB
Buffers:           27252 kB
Cached:          1804728 kB
SwapCached:            0 kB
Active:           890460 kB
Inactive:        1189708 kB
Active(anon):        124 kB
Inactive(anon):   260056 kB
Active(file):     890336 kB
Inactive(file):   929652 kB
Unevictable:       21452 kB
Mlocked:           18248 kB
SwapTotal:             0 kB
SwapFree:              0 kB
Zswap:                 0 kB
Zswapped:              0 kB
Dirty:             74676 kB
Writeback:             0 kB
AnonPages:        270048 kB
Mapped:            29292 kB
Shmem:             12128 kB
KReclaimable:     167060 kB
Slab:             207460 kB
SReclaimable:     167060 kB
SUnreclaim:        40400 kB
KernelStack:        3572 kB
PageTables:         4088 kB
SecPageTables:         0 kB
NFS_Unstable:          0 kB
Bounce:                0 kB
WritebackTmp:          0 kB
CommitLimit:    12341076 kB
Committed_AS:     525264 kB
VmallocTotal:   34359738367 kB
VmallocUsed:       14856 kB
VmallocChunk:          0 kB
Percpu:             3072 kB
AnonHugePages:         0 kB
ShmemHugePages:        0 kB
ShmemPmdMapped:        0 kB
FileHugePages:     24576 kB
FilePmdMapped:         0 kB
Balloon:               0 kB
HugePages_Total:       0
HugePages_Free:        0
HugePages_Rsvd:        0
HugePages_Surp:        0
Hugepagesize:       2048 kB
Hugetlb:               0 kB
DirectMap4k:       32768 kB
DirectMap2M:    25133056 kB
)";

TEST(SystemCounterReader, MemoryIsCountedAsLinuxCountsIt)
{
    const auto figures = SystemCounterReader::parseMeminfo(savedDebianMeminfo);
    EXPECT_EQ(figures.totalBytes, 24'682'152 * KiB);
    EXPECT_EQ(figures.swapUsedBytes, 0);
    ASSERT_TRUE(figures.memory);
    // These parts are not a partition of usedBytes: cachedBytes alone is 1,819,852 KiB, more than
    // the 799,852 in use, because most cache counts as available. In kernelBytes, 207,460 is the
    // whole Slab line, which already holds SReclaimable (167,060) and SUnreclaim (40,400), so
    // neither is added again.
    EXPECT_EQ(*figures.memory, (MemoryBreakdown{
                                   .usedBytes = 799'852 * KiB, // MemTotal − MemAvailable, free's "used"
                                   .appBytes = 270'048 * KiB,  // AnonPages
                                   .cachedBytes = (27'252 + 1'804'728 - 12'128) * KiB,
                                   .sharedBytes = 12'128 * KiB,
                                   .kernelBytes = (207'460 + 3'572 + 4'088 + 3'072) * KiB,
                               }));

    SystemMetricsSnapshot snapshot;
    snapshot.memory = figures.memory;
    snapshot.memoryTotalBytes = figures.totalBytes;
    // 799,852 / 24,682,152 is about 0.0324. A missing fraction becomes 0 and fails the comparison.
    EXPECT_NEAR(snapshot.memoryFraction().value_or(0), 0.0324, 0.0001) << "the tray's and the popover's percent";

    // A kernel older than 3.14 has no MemAvailable: free memory and what the kernel drops on demand
    // count as available.
    const auto old = SystemCounterReader::parseMeminfo("MemTotal: 1000 kB\nMemFree: 300 kB\nBuffers: 50 kB\n"
                                                       "Cached: 250 kB\nShmem: 40 kB\nSReclaimable: 60 kB\n");
    ASSERT_TRUE(old.memory);
    // The 210 is Cached 250 minus Shmem 40, since shared memory is not dropped on demand. That
    // leaves 380 KiB in use.
    EXPECT_EQ(old.memory->usedBytes, (1000 - 300 - 50 - 210 - 60) * KiB);
    // Available memory above the total would give 1000 - 1200 = -200; the result is held at 0.
    EXPECT_EQ(SystemCounterReader::parseMeminfo("MemTotal: 1000 kB\nMemAvailable: 1200 kB\n").memory->usedBytes, 0)
        << "never negative";
}

TEST(SystemCounterReader, MissingOrBrokenFilesGiveNoFigures)
{
    // Each file exists but has one flaw: too few fields, a word in place of a number, or SwapTotal
    // without the SwapFree needed to work out what is used.
    const MachineFixture broken([](const MachineTree& tree) {
        tree.file("proc/stat", "cpu  12 4\nintr 1 2 3\n");
        tree.file("proc/meminfo", "MemTotal: lots kB\nSwapTotal:  100 kB\n");
        tree.file("proc/net/dev", "Inter-|\n face |bytes\n  eth0: 1 2 3\n");
        tree.file("proc/loadavg", "0.50 0.40\n");
        tree.file("proc/uptime", "soon\n");
    });
    // The second roots point to a folder that doesn't exist, so missing files must give the same
    // answers as malformed ones.
    for (const SystemRoots& roots : {broken.roots(), SystemRoots::under(broken.home.url("missing"))}) {
        const SystemCounterReader reader(roots);
        EXPECT_FALSE(reader.cpuTicks());
        EXPECT_FALSE(reader.memory());
        EXPECT_FALSE(reader.swapUsedBytes()) << "unknown swap is none, not 0";
        // Total memory and uptime are plain numbers and say "unknown" with 0, unlike the optional
        // figures around them.
        EXPECT_EQ(reader.memoryTotalBytes(), 0);
        EXPECT_TRUE(reader.networkCounters().isEmpty());
        EXPECT_TRUE(reader.loadAverage().isEmpty()) << "three averages or none";
        EXPECT_EQ(reader.uptime(), 0.0);
        const ProcessorDetailReader processors(roots);
        EXPECT_TRUE(processors.perCoreTicks().isEmpty());
        EXPECT_FALSE(processors.coreTopology());
    }
}

TEST(SystemCounterReader, ParsesTheKernelsTextStrictly)
{
    // The cpufreq line has enough numbers to pass as a core, so only its name can rule it out;
    // cpu1 has a proper name but a field that isn't a number.
    const auto stat = SystemCounterReader::parseCpuStat("cpu  10 1 5 100\ncpu0 10 1 5 100\ncpufreq 1 2 3 4 5\n"
                                                        "cpu1 4 x 2 1\n");
    // The kernel writes user, nice, system, idle, while CpuTicks takes user, system, idle, nice:
    // 10 1 5 100 becomes {10, 5, 100, 1}.
    EXPECT_EQ(stat.host, (CpuTicks{10, 5, 100, 1})) << "an old kernel's four fields";
    EXPECT_EQ(stat.cores.size(), 1) << "a malformed core line and a line that only starts with cpu are left out";

    const auto devices = SystemCounterReader::parseNetDev(
        "h\nh\nwith-long-name: 10 0 0 0 0 0 0 0 20 0 0 0 0 0 0 0\n short: 1 2\nbad: x 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n");
    // Received bytes are the first field after the colon and sent bytes the ninth, here 10 and 20.
    // The short line and the one with a non-number are skipped without losing the good one.
    EXPECT_EQ(devices, (NetworkCounters{{"with-long-name", {10, 20}}}));

    // One negative value rejects the whole list, so a caller never gets two averages.
    EXPECT_EQ(SystemCounterReader::parseLoadAverage("1.00 -2 3\n"), QList<double>{});
    // Only the first number is the uptime; the second is the idle time summed over the cores.
    EXPECT_EQ(SystemCounterReader::parseUptime("12.5 40.0"), 12.5);
}

TEST(ProcessorDetailReader, CountsProcessesAndSplitsHybridCores)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    const ProcessorDetailReader reader(laptop.roots());
    EXPECT_EQ(reader.processCount(), 7) << "numbered folders only, a half-written one included";
    EXPECT_EQ(reader.coreTopology(), (CoreTopology{8, 8}));

    const MachineFixture desktop(MachineTrees::amdDesktop);
    // A processor whose cores are all alike has no topology, rather than one with a zero count.
    EXPECT_FALSE(ProcessorDetailReader(desktop.roots()).coreTopology()) << "one kind of core";
}

TEST(SystemCounterReader, LiveCountersOfThisMachineArePlausible)
{
    // Default-constructed readers use the real system, so the checks below are ranges or
    // comparisons with sysconf, not fixed numbers.
    const SystemCounterReader reader;
    const auto ticks = reader.cpuTicks();
    ASSERT_TRUE(ticks);
    EXPECT_GT(ticks->user + ticks->system + ticks->idle, 0u);
    EXPECT_EQ(ProcessorDetailReader().perCoreTicks().size(), ::sysconf(_SC_NPROCESSORS_ONLN));

    const auto figures = reader.memoryFigures();
    // The cast comes first so that the product is computed in 64 bits. Dividing and multiplying by
    // 4096 rounds down to a multiple of 4096.
    EXPECT_EQ(figures.totalBytes, std::int64_t(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE) / 4096 * 4096)
        << "MemTotal is the installed memory the kernel manages";
    ASSERT_TRUE(figures.memory);
    EXPECT_GT(figures.memory->usedBytes, 0);
    EXPECT_LT(figures.memory->usedBytes, figures.totalBytes);
    // Tests that the figure is present, not that it is above zero; a machine without swap passes
    // with 0.
    EXPECT_TRUE(figures.swapUsedBytes);

    EXPECT_EQ(reader.loadAverage().size(), 3);
    EXPECT_GT(reader.uptime(), 0.0);
    // The test process itself is running, so at least one must be found; an absent count becomes 0
    // and fails.
    EXPECT_GE(ProcessorDetailReader().processCount().value_or(0), 1);
    for (const QString& name : reader.networkCounters().keys())
        EXPECT_NE(name, QStringLiteral("lo"));
}
