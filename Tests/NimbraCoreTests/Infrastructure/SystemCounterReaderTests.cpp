#include "NimbraCore/Infrastructure/ProcessorDetailReader.h"
#include "NimbraCore/Infrastructure/SystemCounterReader.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr std::int64_t KiB = 1024;

} // namespace

TEST(SystemCounterReader, ReadsTheLaptopsCountersFromItsTree)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    const SystemCounterReader reader(laptop.roots());

    // stat's cpu line: user, nice, system, idle, iowait, irq, softirq; iowait is idle time and the
    // interrupt times are system time.
    EXPECT_EQ(reader.cpuTicks(), (CpuTicks{1'608'000, 401'440 + 8'048, 9'612'800 + 16'112, 40'000}));
    EXPECT_EQ(ProcessorDetailReader(laptop.roots()).perCoreTicks().size(), 16);

    const auto figures = reader.memoryFigures();
    EXPECT_EQ(figures.totalBytes, 16'102'448 * KiB);
    EXPECT_EQ(figures.swapUsedBytes, (2'097'148 - 1'572'860) * KiB);
    ASSERT_TRUE(figures.memory);
    EXPECT_EQ(figures.memory->appBytes, (6'233'100 + 712'440) * KiB) << "anonymous and shared memory";
    EXPECT_EQ(figures.memory->cachedBytes, (6'012'444 - 712'440 + 402'112 + 601'332) * KiB)
        << "page cache without shared memory, buffers, reclaimable slab";
    EXPECT_EQ(figures.memory->wiredBytes, (310'672 + 31'024 + 81'220 + 14'848) * KiB);
    EXPECT_EQ(figures.memory->compressedBytes, 40'960 * KiB);

    EXPECT_EQ(reader.networkCounters(), (NetworkCounters{{"wlp0s20f3", {3'921'004'455, 402'113'200}}}))
        << "loopback, the virtual bridge and the unplugged adapter are left out";
    EXPECT_EQ(reader.loadAverage(), (QList<double>{0.52, 0.58, 0.59}));
    EXPECT_DOUBLE_EQ(reader.uptime(), 350'735.47);
}

TEST(SystemCounterReader, CompressedMemoryIncludesCompressedRamDisks)
{
    const MachineFixture machine(MachineTrees::bareMachine);
    machine.tree.blockDevice("zram0", "");
    machine.tree.file("sys/block/zram0/mm_stat", "419430400 104857600 110100480 0 110100480 1022 0 12 0\n");
    const auto memory = SystemCounterReader(machine.roots()).memory();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->compressedBytes, 110'100'480);
}

TEST(SystemCounterReader, MissingOrBrokenFilesGiveNoFigures)
{
    const MachineFixture broken([](const MachineTree& tree) {
        tree.file("proc/stat", "cpu  12 4\nintr 1 2 3\n");
        tree.file("proc/meminfo", "MemTotal: lots kB\nSwapTotal:  100 kB\n");
        tree.file("proc/net/dev", "Inter-|\n face |bytes\n  eth0: 1 2 3\n");
        tree.file("proc/loadavg", "0.50 0.40\n");
        tree.file("proc/uptime", "soon\n");
    });
    for (const SystemRoots& roots : {broken.roots(), SystemRoots::under(broken.home.url("missing"))}) {
        const SystemCounterReader reader(roots);
        EXPECT_FALSE(reader.cpuTicks());
        EXPECT_FALSE(reader.memory());
        EXPECT_FALSE(reader.swapUsedBytes()) << "unknown swap is none, not 0";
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
    const auto stat = SystemCounterReader::parseCpuStat("cpu  10 1 5 100\ncpu0 10 1 5 100\ncpufreq 1 2 3 4 5\n"
                                                        "cpu1 4 x 2 1\n");
    EXPECT_EQ(stat.host, (CpuTicks{10, 5, 100, 1})) << "an old kernel's four fields";
    EXPECT_EQ(stat.cores.size(), 1) << "a malformed core line and a line that only starts with cpu are left out";

    const auto devices = SystemCounterReader::parseNetDev(
        "h\nh\nwith-long-name: 10 0 0 0 0 0 0 0 20 0 0 0 0 0 0 0\n short: 1 2\nbad: x 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n");
    EXPECT_EQ(devices, (NetworkCounters{{"with-long-name", {10, 20}}}));

    EXPECT_EQ(SystemCounterReader::parseLoadAverage("1.00 -2 3\n"), QList<double>{});
    EXPECT_EQ(SystemCounterReader::parseUptime("12.5 40.0"), 12.5);
}

TEST(ProcessorDetailReader, CountsProcessesAndSplitsHybridCores)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    const ProcessorDetailReader reader(laptop.roots());
    EXPECT_EQ(reader.processCount(), 7) << "numbered folders only, a half-written one included";
    EXPECT_EQ(reader.coreTopology(), (CoreTopology{8, 8}));

    const MachineFixture desktop(MachineTrees::amdDesktop);
    EXPECT_FALSE(ProcessorDetailReader(desktop.roots()).coreTopology()) << "one kind of core";
}

TEST(SystemCounterReader, LiveCountersOfThisMachineArePlausible)
{
    const SystemCounterReader reader;
    const auto ticks = reader.cpuTicks();
    ASSERT_TRUE(ticks);
    EXPECT_GT(ticks->user + ticks->system + ticks->idle, 0u);
    EXPECT_EQ(ProcessorDetailReader().perCoreTicks().size(), ::sysconf(_SC_NPROCESSORS_ONLN));

    const auto figures = reader.memoryFigures();
    EXPECT_EQ(figures.totalBytes, std::int64_t(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE) / 4096 * 4096)
        << "MemTotal is the installed memory the kernel manages";
    ASSERT_TRUE(figures.memory);
    EXPECT_GT(figures.memory->usedBytes(), 0);
    EXPECT_LT(figures.memory->usedBytes(), figures.totalBytes);
    EXPECT_TRUE(figures.swapUsedBytes);

    EXPECT_EQ(reader.loadAverage().size(), 3);
    EXPECT_GT(reader.uptime(), 0.0);
    EXPECT_GE(ProcessorDetailReader().processCount().value_or(0), 1);
    for (const QString& name : reader.networkCounters().keys())
        EXPECT_NE(name, QStringLiteral("lo"));
}
