/*
 * Checks how growing counters become shares and rates: first the arithmetic on pairs of readings,
 * then the sampler that keeps the earlier reading of each pair. A sample reads what its scope
 * names, compares it with the stored baseline and replaces that baseline, so the order of the
 * calls decides what each one can report. SamplerMachine rewrites the stat, uptime and network
 * files between samples, while disk counters and other sensor values are handed in by the caller.
 * Time comes from the uptime file, so the fixture tests never have to wait.
 */
#include "NimbraCore/Infrastructure/SystemFigures/SystemMetricsMath.h"
#include "NimbraCore/Infrastructure/SystemFigures/SystemMetricsSampler.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <cmath>

namespace {

using Scope = SystemMetricsScope;
using SystemMetricsMath::Rates;

// A small machine whose counters a test moves on between samples.
class SamplerMachine {
public:
    // Writes the three changing files once, so that a sampler has a first state at uptime 1000;
    // the remaining files come from the bare machine.
    SamplerMachine() : machine_(MachineTrees::bareMachine) { advance(0, 1000.0, 0); }

    // Stat counters `ticks` further on, the clock at `uptime`, eth0 having received `received` bytes.
    void advance(std::uint64_t ticks, double uptime, std::uint64_t received, int cpus = 2) const
    {
        // The arguments are positions counted from the start, not steps from the last call:
        // advance(500, ...) followed by advance(600, ...) moves the counters by 100. The method
        // can be const because it changes files, not members.
        machine_.tree.file("proc/stat", MachineTree::procStat(cpus, 3000 + ticks));
        machine_.tree.file("proc/uptime", std::to_string(uptime) + " 0.00\n");
        // The sent counter, the ninth number, stays at 500, so a measured sending rate is 0.
        machine_.tree.file("proc/net/dev", "h\nh\n  eth0: " + std::to_string(received)
                                               + " 0 0 0 0 0 0 0 500 0 0 0 0 0 0 0\n");
    }

    // Gives a new sampler without baselines that reads the same files, so later calls to advance()
    // show up in its next sample. The volume query is replaced by fixed numbers, and its third
    // value is 50 only when purgeable space was asked for.
    [[nodiscard]] SystemMetricsSampler sampler() const
    {
        const SystemRoots roots = machine_.roots();
        return SystemMetricsSampler({SystemCounterReader(roots), ProcessorDetailReader(roots), [](bool purgeable) {
                                         return std::optional(VolumeSpaceSnapshot{1000, 250, purgeable ? 50 : 0});
                                     }});
    }

private:
    MachineFixture machine_;
};

// Disk counters reach the sampler through the sensors and not through the tree; nullopt stands for
// a sample without them.
HardwareSensors withDisk(std::optional<DiskIOCounter> counter)
{
    HardwareSensors sensors;
    sensors.diskIO = counter;
    return sensors;
}

} // namespace

TEST(SystemMetricsMath, CounterAdvanceCountsWrapsButNeverResets)
{
    // The wrap counts 6 steps up to 2^32 and 10 beyond it, which makes 16. Read as wraps, 1000 to
    // 995 would be 4'294'967'291 and 1'000'000'000 to 1'000 would be 3'294'968'296, both too far
    // to believe, so they count as 0. An earlier value above 2^32 can't come from a 32-bit
    // counter.
    struct Case {
        std::uint64_t earlier, later, expected;
        const char* why;
    };
    const Case cases[] = {
        {100, 160, 60, "forward"},
        {4'294'967'290, 10, 16, "a 32-bit counter that wrapped"},
        {1000, 995, 0, "a counter that jittered backwards"},
        {4'000'000'000, 5'000'000'000, 1'000'000'000, "a 64-bit counter past 2^32"},
        {9'000'000'000, 1'000, 0, "a 64-bit counter that was reset"},
        {1'000'000'000, 1'000, 0, "too far for a wrap between two readings"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemMetricsMath::counterAdvance(c.earlier, c.later), c.expected) << c.why;
}

TEST(SystemMetricsMath, CpuSharesFromTicks)
{
    // In the order user, system, idle, nice the ticks advance by 60, 20, 60 and 10, which is 150
    // in all. User and nice together give 70 of them.
    const auto shares = SystemMetricsMath::cpuBreakdown({100, 50, 800, 50}, {160, 70, 860, 60});
    ASSERT_TRUE(shares);
    EXPECT_DOUBLE_EQ(shares->user, 70.0 / 150.0) << "nice counts as user time";
    EXPECT_DOUBLE_EQ(shares->system, 20.0 / 150.0);
    EXPECT_FALSE(SystemMetricsMath::cpuBreakdown({1, 2, 3, 4}, {1, 2, 3, 4})) << "no time passed";
    EXPECT_FALSE(SystemMetricsMath::cpuBreakdown({10, 10, 10, 10}, {5, 5, 5, 5})) << "counters that went back";

    // The first core was busy for 20 of 40 ticks. The second saw no ticks pass and gets 0.0
    // instead of being left out, so positions in the list still match the cores.
    EXPECT_EQ(SystemMetricsMath::coreUsage({{0, 0, 0, 0}, {5, 5, 5, 5}}, {{10, 10, 20, 0}, {5, 5, 5, 5}}),
              (QList<double>{0.5, 0.0}));
    // Lists of different length can't be paired core by core, so the result is empty.
    EXPECT_TRUE(SystemMetricsMath::coreUsage({{}, {}}, {{}}).isEmpty()) << "a CPU went offline";
}

TEST(SystemMetricsMath, RatesRoundHalfAwayFromZeroAndNeverGoNegative)
{
    const NetworkCounters before{{"eth0", {1'000'000, 10}}, {"wlan0", {500, 0}}};
    const NetworkCounters after{{"eth0", {3'000'000, 15}}, {"wlan0", {100, 0}}, {"usb0", {9'999'999, 9}}};
    // Over 2 seconds eth0 received 2'000'000 bytes and sent 5. Without an earlier reading, the
    // 9'999'999 bytes of usb0 may be from long before the interval and would show as a false peak.
    EXPECT_EQ(SystemMetricsMath::networkRates(before, after, 2.0), (Rates{1'000'000, 3}))
        << "2.5 bytes per second rounds to 3; a reset interface and a new one add nothing";
    // An interval of zero or NaN gives no rates, since dividing by it would give no usable number.
    EXPECT_FALSE(SystemMetricsMath::networkRates(before, after, 0.0));
    EXPECT_FALSE(SystemMetricsMath::networkRates(before, after, std::nan("")));

    // 3000 bytes in 2 seconds are 1500 per second, and 1 byte in 2 seconds is 0.5, rounded up to
    // 1.
    EXPECT_EQ(SystemMetricsMath::diskRates({1000, 1000}, {4000, 1001}, 2.0), (Rates{1500, 1}));
    EXPECT_FALSE(SystemMetricsMath::diskRates({10'000, 0}, {5'000, 0}, 2.0)) << "a reset gives no rate at all";
    EXPECT_FALSE(SystemMetricsMath::diskRates({0, 0}, {1, 1}, -1.0));
    // The quotient is beyond the range of a signed 64-bit number and is held at its maximum
    // instead of overflowing.
    EXPECT_EQ(SystemMetricsMath::roundedRate(UINT64_MAX, 0.5), INT64_MAX);
}

TEST(SystemMetricsMath, MemoryBreakdownSaturates)
{
    SystemMetricsMath::MeminfoKilobytes counters;
    // These kilobyte counts don't fit into 64 bits once multiplied by 1024, so total, available
    // and free all become INT64_MAX bytes. Used is then 0, and applications and shared memory are
    // cut to 0 with it.
    counters.memTotal = UINT64_MAX;
    counters.memFree = UINT64_MAX / 2;
    counters.memAvailable = UINT64_MAX / 2;
    counters.anonPages = UINT64_MAX;
    counters.shmem = 20;
    const auto memory = SystemMetricsMath::memoryBreakdown(counters);
    EXPECT_EQ(memory, (MemoryBreakdown{0, 0, 0, 0, 0, INT64_MAX})) << "every count saturates before it is split";

    // Now 10 kB, or 10'240 bytes, are available, and everything else counts as used.
    counters.memAvailable = 10;
    counters.memFree = 10;
    const auto full = SystemMetricsMath::memoryBreakdown(counters);
    EXPECT_EQ(full.usedBytes, INT64_MAX - 10 * 1024);
    EXPECT_EQ(full.appBytes, full.usedBytes) << "applications are cut to what is used";
}

TEST(SystemMetricsSampler, FirstSampleHasFiguresButNoSharesOrRates)
{
    const SamplerMachine machine;
    auto sampler = machine.sampler();
    // This sample only stores baselines for the figures that need two readings; those that
    // describe a moment are there at once.
    const auto first = sampler.sample(withDisk(DiskIOCounter{1000, 1000}), Scope::all);
    EXPECT_FALSE(first.cpu);
    EXPECT_TRUE(first.coreUsage.isEmpty());
    EXPECT_FALSE(first.networkReceivedPerSecond);
    EXPECT_FALSE(first.diskReadPerSecond);
    EXPECT_TRUE(first.memory);
    // Swap is known to be 0 here, which differs from an empty value.
    EXPECT_EQ(first.swapUsedBytes, 0);
    EXPECT_EQ(first.disk, (VolumeSpaceSnapshot{1000, 250, 50}));
    EXPECT_EQ(first.loadAverage.size(), 3);
    EXPECT_EQ(first.processCount, 7);
    EXPECT_EQ(first.activeInterfaces, QStringList{"eth0"});
    EXPECT_DOUBLE_EQ(first.uptime, 1000.0);

    // Two seconds pass and 2'000'000 bytes arrive, so the rate is 1'000'000. The disk counters
    // handed in below move by 4000 and 2000, which gives 2000 and 1000 per second.
    machine.advance(1000, 1002.0, 2'000'000);
    const auto second = sampler.sample(withDisk(DiskIOCounter{5000, 3000}), Scope::all);
    ASSERT_TRUE(second.cpu);
    EXPECT_GT(second.cpu->busy(), 0.0);
    EXPECT_EQ(second.coreUsage.size(), 2);
    EXPECT_EQ(second.networkReceivedPerSecond, 1'000'000);
    EXPECT_EQ(second.networkSentPerSecond, 0);
    EXPECT_EQ(second.diskReadPerSecond, 2000);
    EXPECT_EQ(second.diskWritePerSecond, 1000);
}

TEST(SystemMetricsSampler, OnlyTheScopeIsReadAndOnlyRetainedBaselinesSurvive)
{
    const SamplerMachine machine;
    auto sampler = machine.sampler();
    (void)sampler.sample({}, Scope::cpu | Scope::network);

    machine.advance(500, 1001.0, 1000);
    // The third argument names what is not read now but keeps its baseline. The network baseline
    // therefore stays at uptime 1000 with 0 bytes received.
    const auto cpuOnly = sampler.sample({}, Scope::cpu, Scope::network);
    EXPECT_TRUE(cpuOnly.cpu);
    EXPECT_FALSE(cpuOnly.networkReceivedPerSecond);
    EXPECT_TRUE(cpuOnly.activeInterfaces.isEmpty());
    EXPECT_FALSE(cpuOnly.memory);
    EXPECT_FALSE(cpuOnly.disk);
    EXPECT_GT(cpuOnly.memoryTotalBytes, 0) << "installed memory is always read";
    EXPECT_TRUE(sampler.lastNetwork()) << "retained";

    machine.advance(600, 1002.0, 3000);
    // 3000 bytes over the 2 seconds since the first sample give 1500. Had the sample in between
    // moved the baseline, the result would be 2000 bytes in 1 second.
    EXPECT_EQ(sampler.sample({}, Scope::network).networkReceivedPerSecond, 1500)
        << "the retained baseline gives a rate at once";
    EXPECT_FALSE(sampler.lastTicks()) << "cpu was not retained";

    (void)sampler.sample({}, Scope::memory);
    // A sample that neither reads nor retains the network drops its baseline.
    EXPECT_FALSE(sampler.lastNetwork());
    machine.advance(700, 1003.0, 4000);
    EXPECT_FALSE(sampler.sample({}, Scope::network).networkReceivedPerSecond) << "a dropped baseline starts again";
}

TEST(SystemMetricsSampler, CoreCountChangesAndDiskResetsGiveNoFigures)
{
    const SamplerMachine machine;
    auto sampler = machine.sampler();
    const Scope scope = Scope::perCoreCpu | Scope::diskIO;
    // Replaces the default two CPUs with ten before the first sample.
    machine.advance(0, 1000.0, 0, 10);
    (void)sampler.sample(withDisk(DiskIOCounter{10'000, 0}), scope);

    machine.advance(100, 1001.0, 0, 8);
    // Both comparisons fail, yet this sample becomes the new baseline. The next one can then
    // measure again: 7'000 - 5'000 in one second.
    const auto offline = sampler.sample(withDisk(DiskIOCounter{5'000, 0}), scope);
    EXPECT_TRUE(offline.coreUsage.isEmpty()) << "two CPUs went offline";
    EXPECT_FALSE(offline.diskReadPerSecond) << "the disk counter went back";

    machine.advance(200, 1002.0, 0, 8);
    const auto settled = sampler.sample(withDisk(DiskIOCounter{7'000, 0}), scope);
    EXPECT_EQ(settled.coreUsage.size(), 8);
    EXPECT_EQ(settled.diskReadPerSecond, 2'000) << "measured from the value after the reset";

    (void)sampler.sample(withDisk(std::nullopt), scope);
    machine.advance(300, 1003.0, 0, 8);
    EXPECT_FALSE(sampler.sample(withDisk(DiskIOCounter{9'000, 0}), scope).diskReadPerSecond)
        << "a sample without disk counters leaves no baseline";

    // The files weren't advanced, so the uptime is still 1003 although the disk counter moved by
    // 500.
    EXPECT_FALSE(sampler.sample(withDisk(DiskIOCounter{9'500, 0}), scope).diskReadPerSecond)
        << "the same uptime: no interval";
}

TEST(SystemMetricsSampler, SensorValuesPassOnlyForTheirScope)
{
    const SamplerMachine machine;
    auto sampler = machine.sampler();
    // All five values are set, so what is empty in the first result was held back by the scope and
    // wasn't missing from the input.
    HardwareSensors sensors;
    sensors.battery = BatteryStatus(0.5, false, false);
    sensors.gpu = GpuStatus(0.3);
    sensors.fans = {FanStatus(0, 1200)};
    sensors.temperatures = {{"CPU Package id 0", 50}};
    sensors.ssdHealth = SsdHealth(SsdHealth::Fields{});

    const auto none = sampler.sample(sensors, Scope::memory);
    EXPECT_FALSE(none.battery || none.gpu || none.ssdHealth);
    EXPECT_TRUE(none.fans.isEmpty() && none.temperatures.isEmpty());

    const auto all = sampler.sample(sensors, Scope::batteryHealth | Scope::gpu | Scope::fans | Scope::temperature
                                                 | Scope::diskHealth);
    EXPECT_EQ(all.battery, sensors.battery);
    EXPECT_EQ(all.gpu, sensors.gpu);
    EXPECT_EQ(all.fans, sensors.fans);
    EXPECT_EQ(all.temperatures, sensors.temperatures);
    EXPECT_EQ(all.ssdHealth, sensors.ssdHealth);
}

TEST(SystemMetricsSampler, LiveSamplesMeasureThisMachine)
{
    SystemMetricsSampler sampler;
    (void)sampler.sample({}, Scope::all);
    std::optional<SystemMetricsSnapshot> later;
    // The kernel's clock ticks advance every few milliseconds; wait for a sample that saw them move.
    const QDeadlineTimer deadline(30'000);
    // Each pass replaces the baseline, and a pass in which no tick went by has no CPU share, so
    // the loop repeats without sleeping. The deadline ends it if the counters never move, and the
    // assertion then fails.
    while (!(later && later->cpu) && !deadline.hasExpired())
        later = sampler.sample({}, Scope::cpu | Scope::perCoreCpu | Scope::memory, Scope::all);
    ASSERT_TRUE(later && later->cpu);
    EXPECT_GE(later->cpu->busy(), 0.0);
    EXPECT_LE(later->cpu->busy(), 1.0);
    for (const double core : later->coreUsage)
        EXPECT_TRUE(core >= 0.0 && core <= 1.0);
    ASSERT_TRUE(later->memoryFraction());
    EXPECT_GT(*later->memoryFraction(), 0.0);
}
