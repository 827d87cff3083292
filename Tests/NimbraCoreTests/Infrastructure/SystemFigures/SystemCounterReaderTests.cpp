/*
 * Checks how the text of /proc and /sys becomes figures, in two ways: whole readers run on machine
 * trees made of files, and the static parse functions run on literal strings. The tree tests
 * follow a figure from its SystemRoots path to the getter; the string tests pin down which number
 * forms are accepted and how memory is split. A figure that can't be had comes back as an empty
 * optional, an empty list or 0, depending on the getter. The last test reads the running machine,
 * so it compares with sysconf or checks bounds instead of fixed values.
 */
#include "NimbraCore/Infrastructure/SystemFigures/ProcessorDetailReader.h"
#include "NimbraCore/Infrastructure/SystemFigures/SystemCounterReader.h"
#include "NimbraCore/Models/Metrics/SystemMetricsSnapshot.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The kernel labels meminfo amounts kB but counts units of 1024 bytes, while the figures are in
// bytes. The 64-bit type matters: 16'102'448 * 1024 is 16'488'906'752, which a 32-bit int can't
// hold.
constexpr std::int64_t KiB = 1024;

} // namespace

TEST(SystemCounterReader, ReadsTheLaptopsCountersFromItsTree)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    // CpuTicks holds user, system, idle and nice in that order, which is not the order of the
    // file. The sums expected below come to 1'608'000, 409'488, 9'628'912 and 40'000.
    const SystemCounterReader reader(laptop.roots());

    // stat's cpu line: user, nice, system, idle, iowait, irq, softirq; iowait is idle time and the
    // interrupt times are system time.
    EXPECT_EQ(reader.cpuTicks(), (CpuTicks{1'608'000, 401'440 + 8'048, 9'612'800 + 16'112, 40'000}));
    EXPECT_EQ(ProcessorDetailReader(laptop.roots()).perCoreTicks().size(), 16);

    // One call gives the total, swap and the breakdown together. In kB, used is 7'979'444, of
    // which the kernel gets the 1'033'904 left after applications and shared memory; cached is
    // 6'248'884, and used, cached and free add up to the total of 16'102'448.
    const auto figures = reader.memoryFigures();
    EXPECT_EQ(figures.totalBytes, 16'102'448 * KiB);
    // Used swap is derived as total less free: 524'288 kB, or 512 MiB.
    EXPECT_EQ(figures.swapUsedBytes, (2'097'148 - 1'572'860) * KiB);
    EXPECT_EQ(figures.swapTotalBytes, 2'097'148 * KiB);
    // The breakdown is optional, so the test has to end here when it is empty; the next line
    // dereferences it.
    ASSERT_TRUE(figures.memory);
    EXPECT_EQ(*figures.memory, (MemoryBreakdown{
                                   .usedBytes = (16'102'448 - 8'123'004) * KiB,
                                   .appBytes = 6'233'100 * KiB,
                                   .sharedBytes = 712'440 * KiB,
                                   .kernelBytes = (16'102'448 - 8'123'004 - 6'233'100 - 712'440) * KiB,
                                   .cachedBytes = (8'123'004 - 1'874'120) * KiB,
                                   .freeBytes = 1'874'120 * KiB,
                               }));

    // Each interface maps to its received bytes first and its sent bytes second. Comparing the
    // whole map also fails on an interface that should have been filtered out.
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

namespace {

// Installed memory is used, cache and free; used is applications, shared memory and the kernel.
void expectPartsAddUp(const MemoryBreakdown& memory, std::int64_t totalBytes, const std::string& name)
{
    // Adds the case's name to each failure reported from this function, which would otherwise show
    // the same lines for every caller.
    SCOPED_TRACE(name);
    EXPECT_EQ(memory.usedBytes + memory.cachedBytes + memory.freeBytes, totalBytes);
    EXPECT_EQ(memory.appBytes + memory.sharedBytes + memory.kernelBytes, memory.usedBytes);
    // The sums alone would accept a negative part that another one cancels out, such as -50 beside
    // a part that is 50 too large.
    for (const std::int64_t part : {memory.appBytes, memory.sharedBytes, memory.kernelBytes, memory.cachedBytes, memory.freeBytes})
        EXPECT_GE(part, 0);
}

} // namespace

TEST(SystemCounterReader, MemoryIsCountedAsLinuxCountsIt)
{
    // Parses the saved text directly, without a tree. Cached memory comes out as 1'686'036 kB and
    // not as the file's own Cached of 1'804'728, because it is derived from MemAvailable; the
    // kernel's share is the remaining 517'676 kB.
    const auto figures = SystemCounterReader::parseMeminfo(savedDebianMeminfo);
    EXPECT_EQ(figures.totalBytes, 24'682'152 * KiB);
    EXPECT_EQ(figures.swapUsedBytes, 0);
    EXPECT_EQ(figures.swapTotalBytes, 0) << "this machine has no swap";
    ASSERT_TRUE(figures.memory);
    EXPECT_EQ(*figures.memory, (MemoryBreakdown{
                                   .usedBytes = 799'852 * KiB, // MemTotal − MemAvailable, free's "used"
                                   .appBytes = 270'048 * KiB,  // AnonPages
                                   .sharedBytes = 12'128 * KiB, // Shmem
                                   // The rest: 40 MB of unreclaimable slab, stacks, page tables and
                                   // per-CPU areas, and the reserves MemAvailable leaves out.
                                   .kernelBytes = (799'852 - 270'048 - 12'128) * KiB,
                                   .cachedBytes = (23'882'300 - 22'196'264) * KiB, // MemAvailable − MemFree
                                   .freeBytes = 22'196'264 * KiB,
                               }));
    expectPartsAddUp(*figures.memory, figures.totalBytes, "saved meminfo");

    // The fraction is worked out from the two fields set here: 799'852 / 24'682'152 is about
    // 0.0324. An empty fraction becomes 0 in the check below and fails it.
    SystemMetricsSnapshot snapshot;
    snapshot.memory = figures.memory;
    snapshot.memoryTotalBytes = figures.totalBytes;
    EXPECT_NEAR(snapshot.memoryFraction().value_or(0), 0.0324, 0.0001) << "the tray's and the popover's percent";
}

TEST(SystemCounterReader, MemoryPartsAddUpWhateverTheCounters)
{
    // Expected values stand in the order used, applications, shared, kernel, cached, free. In the
    // first case available is 300 + 50 + (250 - 40) + 60 = 620, so used is 380 and cached 320. In
    // the second, free is cut from 500 to the 450 available. In the third, used is 300:
    // applications take 280 first, shared memory is cut from 50 to the 20 left, and the kernel
    // gets 0. In the last, available is cut to the installed 1000, which leaves nothing used.
    const struct {
        const char* name;
        const char* meminfo;
        MemoryBreakdown expected;
    } cases[] = {
        // A kernel older than 3.14 has no MemAvailable: free memory and what the kernel drops on
        // demand (buffers, the page cache without Shmem, reclaimable slab) count as available.
        {"no MemAvailable",
         "MemTotal: 1000 kB\nMemFree: 300 kB\nBuffers: 50 kB\nCached: 250 kB\nShmem: 40 kB\nSReclaimable: 60 kB\n"
         "AnonPages: 200 kB\n",
         {380 * KiB, 200 * KiB, 40 * KiB, 140 * KiB, 320 * KiB, 300 * KiB}},
        // Reserves larger than the caches: the free memory the kernel keeps back is used.
        {"more free than available", "MemTotal: 1000 kB\nMemFree: 500 kB\nMemAvailable: 450 kB\nAnonPages: 400 kB\n",
         {550 * KiB, 400 * KiB, 0, 150 * KiB, 0, 450 * KiB}},
        // Counters read a moment apart: the parts are cut to what is left of used.
        {"parts beyond used", "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 700 kB\nAnonPages: 280 kB\nShmem: 50 kB\n",
         {300 * KiB, 280 * KiB, 20 * KiB, 0, 600 * KiB, 100 * KiB}},
        {"more available than installed", "MemTotal: 1000 kB\nMemFree: 900 kB\nMemAvailable: 1200 kB\n",
         {0, 0, 0, 0, 100 * KiB, 900 * KiB}},
    };
    for (const auto& c : cases) {
        const auto figures = SystemCounterReader::parseMeminfo(c.meminfo);
        ASSERT_TRUE(figures.memory) << c.name;
        EXPECT_EQ(*figures.memory, c.expected) << c.name;
        // Checks the sums apart from the expected values, so a new case whose numbers were worked
        // out wrongly is noticed too.
        expectPartsAddUp(*figures.memory, figures.totalBytes, c.name);
    }
}

TEST(SystemCounterReader, MissingOrBrokenFilesGiveNoFigures)
{
    // Each file fails in its own way: too few CPU fields, a total that is no number, swap with a
    // total but no free amount, a short interface line, two averages where three are needed, and
    // an uptime that is a word.
    const MachineFixture broken([](const MachineTree& tree) {
        tree.file("proc/stat", "cpu  12 4\nintr 1 2 3\n");
        tree.file("proc/meminfo", "MemTotal: lots kB\nSwapTotal:  100 kB\n");
        tree.file("proc/net/dev", "Inter-|\n face |bytes\n  eth0: 1 2 3\n");
        tree.file("proc/loadavg", "0.50 0.40\n");
        tree.file("proc/uptime", "soon\n");
    });
    // Whole files in number forms the kernel never writes: as unknown as the broken ones.
    const MachineFixture foreign([](const MachineTree& tree) {
        // A leading plus sign is accepted by many number parsers, which is why it is used here;
        // the text is otherwise complete. In meminfo the plus on SwapFree alone must be enough to
        // make used swap unknown, though SwapTotal is readable.
        tree.file("proc/stat", "cpu  +12 4 5 6\ncpu0 +12 4 5 6\n");
        tree.file("proc/meminfo", "MemTotal: +1000 kB\nMemFree: 500 kB\nSwapTotal: 100 kB\nSwapFree: +50 kB\n");
        tree.file("proc/loadavg", "0.50 0.40 inf 1/2 3\n");
        tree.file("proc/uptime", "inf 0.00\n");
    });
    // The third set of roots points to a folder that doesn't exist, so a missing tree has to give
    // the same results as unreadable text.
    for (const SystemRoots& roots : {broken.roots(), foreign.roots(), SystemRoots::under(broken.home.url("missing"))}) {
        const SystemCounterReader reader(roots);
        EXPECT_FALSE(reader.cpuTicks());
        EXPECT_FALSE(reader.memory());
        // Zero is a real answer, given for a machine whose SwapTotal is 0 as in the saved Debian
        // text, so an unreadable value must stay distinguishable from it.
        EXPECT_FALSE(reader.swapUsedBytes()) << "unknown swap is none, not 0";
        // The total and the uptime are plain numbers here, so 0 is their value for unknown.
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
    // With only four fields there is no iowait or interrupt time to add, so idle stays 100 and
    // system 5. The bad cpu1 line costs only its own entry: the host's ticks and cpu0 are kept.
    const auto stat = SystemCounterReader::parseCpuStat("cpu  10 1 5 100\ncpu0 10 1 5 100\ncpufreq 1 2 3 4 5\n"
                                                        "cpu1 4 x 2 1\n");
    EXPECT_EQ(stat.host, (CpuTicks{10, 5, 100, 1})) << "an old kernel's four fields";
    EXPECT_EQ(stat.cores.size(), 1) << "a malformed core line and a line that only starts with cpu are left out";

    // The first two lines are headers and are skipped whatever they say. Received bytes are the
    // first number after the colon and sent bytes the ninth, hence 10 and 20; the short line and
    // the one with a letter are dropped without losing the good one.
    const auto devices = SystemCounterReader::parseNetDev(
        "h\nh\nwith-long-name: 10 0 0 0 0 0 0 0 20 0 0 0 0 0 0 0\n short: 1 2\nbad: x 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n");
    EXPECT_EQ(devices, (NetworkCounters{{"with-long-name", {10, 20}}}));

    // One negative average discards all three, so the list is never partly filled.
    EXPECT_EQ(SystemCounterReader::parseLoadAverage("1.00 -2 3\n"), QList<double>{});
    EXPECT_EQ(SystemCounterReader::parseUptime("12.5 40.0"), 12.5);
}

TEST(SystemCounterReader, AFieldInAFormTheKernelNeverWritesGivesNoFigure)
{
    using Reads = bool (*)(std::string_view);
    // Each case pairs a text that must be read with variants that differ from it in the form of a
    // number. The lambdas capture nothing and so convert to the plain function pointer; each
    // reduces a parser's result to whether it gave a figure.
    const struct {
        const char* what;
        Reads reads;
        std::string_view asWritten;
        std::vector<std::string_view> foreign;
    } cases[] = {
        {"stat", [](std::string_view t) { return SystemCounterReader::parseCpuStat(t).host.has_value(); },
         "cpu  10 1 5 100 2 0 0 0 0 0\n",
         {"cpu  +10 1 5 100 2 0 0 0 0 0\n", "cpu  10 1 -5 100 2 0 0 0 0 0\n", "cpu  10 1 5 1e2 2 0 0 0 0 0\n"}},
        {"a core's stat", [](std::string_view t) { return !SystemCounterReader::parseCpuStat(t).cores.isEmpty(); },
         "cpu0 10 1 5 100\n", {"cpu+0 10 1 5 100\n", "cpu0 10 +1 5 100\n"}},
        {"meminfo", [](std::string_view t) { return SystemCounterReader::parseMeminfo(t).memory.has_value(); },
         "MemTotal: 1000 kB\nMemAvailable: 400 kB\n",
         {"MemTotal: +1000 kB\nMemAvailable: 400 kB\n", "MemTotal: 1000 kB\nMemAvailable: 4e2 kB\n"}},
        {"swap", [](std::string_view t) { return SystemCounterReader::parseMeminfo(t).swapUsedBytes.has_value(); },
         "SwapTotal: 100 kB\nSwapFree: 50 kB\n", {"SwapTotal: 100 kB\nSwapFree: +50 kB\n"}},
        {"net/dev", [](std::string_view t) { return !SystemCounterReader::parseNetDev(t).isEmpty(); },
         "eth0: 10 0 0 0 0 0 0 0 20 0 0 0 0 0 0 0\n",
         {"eth0: +10 0 0 0 0 0 0 0 20 0 0 0 0 0 0 0\n", "eth0: 10 0 0 0 0 0 0 0 -20 0 0 0 0 0 0 0\n"}},
        {"loadavg", [](std::string_view t) { return !SystemCounterReader::parseLoadAverage(t).isEmpty(); },
         "0.52 0.58 0.59 2/1234 56789\n",
         {"+0.52 0.58 0.59 2/1234 56789\n", "0.52 inf 0.59 2/1234 56789\n", "0.52 0.58 5e-1 2/1234 56789\n",
          "0.52 0.58 nan 2/1234 56789\n"}},
        {"uptime", [](std::string_view t) { return SystemCounterReader::parseUptime(t).has_value(); },
         "350735.47 2340388.90\n",
         {"inf 2340388.90\n", "nan 0.00\n", "+350735.47 0.00\n", "3.5e5 0.00\n", "350735 0.00\n", "0x1p4 0.00\n"}},
    };
    for (const auto& c : cases) {
        // This is the control: without it, a parser that refused everything would pass the checks
        // on the foreign forms.
        EXPECT_TRUE(c.reads(c.asWritten)) << c.what << " as the kernel writes it";
        for (const std::string_view text : c.foreign)
            EXPECT_FALSE(c.reads(text)) << c.what << ": " << text;
    }
}

TEST(ProcessorDetailReader, CountsProcessesAndSplitsHybridCores)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    const ProcessorDetailReader reader(laptop.roots());
    // The count comes from the folder names, so a process whose files can't be fully read still
    // counts.
    EXPECT_EQ(reader.processCount(), 7) << "numbered folders only, a half-written one included";
    EXPECT_EQ(reader.coreTopology(), (CoreTopology{8, 8}));

    const MachineFixture desktop(MachineTrees::amdDesktop);
    // With a single kind of core the reader gives no topology at all, rather than a split with a
    // zero in it.
    EXPECT_FALSE(ProcessorDetailReader(desktop.roots()).coreTopology()) << "one kind of core";
}

TEST(SystemCounterReader, LiveCountersOfThisMachineArePlausible)
{
    // Without arguments the reader uses its default roots, those of the running system.
    const SystemCounterReader reader;
    const auto ticks = reader.cpuTicks();
    ASSERT_TRUE(ticks);
    EXPECT_GT(ticks->user + ticks->system + ticks->idle, 0u);
    // The kernel lists only online CPUs in /proc/stat, so the comparison is with the online count
    // and not the configured one.
    EXPECT_EQ(ProcessorDetailReader().perCoreTicks().size(), ::sysconf(_SC_NPROCESSORS_ONLN));

    const auto figures = reader.memoryFigures();
    // The cast makes the product 64-bit even where long has 32 bits. Dividing and multiplying by
    // 4096 cuts to whole 4 KiB units, which changes nothing when the page size is a multiple of
    // 4096.
    EXPECT_EQ(figures.totalBytes, std::int64_t(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE) / 4096 * 4096)
        << "MemTotal is the installed memory the kernel manages";
    ASSERT_TRUE(figures.memory);
    EXPECT_GT(figures.memory->usedBytes, 0);
    EXPECT_LT(figures.memory->usedBytes, figures.totalBytes);
    // Only presence is checked, because a machine without swap rightly reports 0.
    EXPECT_TRUE(figures.swapUsedBytes);

    EXPECT_EQ(reader.loadAverage().size(), 3);
    EXPECT_GT(reader.uptime(), 0.0);
    // At least this test's own process exists; an unknown count becomes 0 and fails.
    EXPECT_GE(ProcessorDetailReader().processCount().value_or(0), 1);
    // A machine with no other interface gives an empty map, and then the loop checks nothing.
    for (const QString& name : reader.networkCounters().keys())
        EXPECT_NE(name, QStringLiteral("lo"));
}
