/*
 * Pins the small records that carry live readings: which inputs they limit, which they keep raw,
 * and when a derived figure is absent rather than zero. Sensor readings and battery reports feed
 * into the snapshot, whose getters compute fractions and a temperature summary on demand. Equality
 * has to reach nested and optional records, since a difference there must make two snapshots
 * unequal. The byte text test changes the process-wide default locale and has to put it back.
 */
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraCore/Models/Metrics/CpuBreakdown.h"
#include "NimbraCore/Models/Hardware/HardwareSensors.h"
#include "NimbraCore/Models/Metrics/SystemMetricsScope.h"
#include "NimbraCore/Models/Metrics/SystemMetricsSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// NaN compares false with everything, so a plain range check can let it through; the tests feed it
// in to hold each limit to a definite result.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t GiB = 1024LL * 1024 * 1024;

} // namespace

// The numeric value of each member is fixed, so inserting one in the middle and shifting the
// others fails here.
TEST(SystemMetricsScope, MembersHaveFixedBitsAndCombine)
{
    using S = SystemMetricsScope;
    const std::pair<S, std::uint32_t> members[] = {
        {S::cpu, 0x1},           {S::perCoreCpu, 0x2},   {S::cpuSystemInfo, 0x4},      {S::memory, 0x8},
        {S::memorySwap, 0x10},   {S::diskCapacity, 0x20}, {S::diskPurgeable, 0x40},    {S::diskIO, 0x80},
        {S::network, 0x100},     {S::temperature, 0x200}, {S::allTemperatures, 0x400}, {S::battery, 0x800},
        {S::gpu, 0x1000},        {S::fans, 0x2000},       {S::diskHealth, 0x4000},     {S::batteryHealth, 0x8000},
    };
    // Collecting the bits shows that S::all is exactly the listed members: sixteen single bits
    // make 0xFFFF. A new member has to be added to this table and to S::all together.
    std::uint32_t union_ = 0;
    for (const auto& [member, bit] : members) {
        EXPECT_EQ(member.rawValue(), bit);
        EXPECT_TRUE(S::all.contains(member)) << bit;
        union_ |= bit;
    }
    EXPECT_EQ(S::all.rawValue(), union_);
    EXPECT_EQ(S::all.rawValue(), 0xFFFFu);

    const S cpuAndNetwork = S::cpu | S::network;
    EXPECT_EQ(cpuAndNetwork.rawValue(), 0x101u);
    EXPECT_EQ(cpuAndNetwork, S(0x101));
    EXPECT_TRUE(cpuAndNetwork.contains(S::network));
    // contains() needs every requested bit, so a missing gpu makes it false; intersects() is
    // satisfied by network alone.
    EXPECT_FALSE(cpuAndNetwork.contains(S::network | S::gpu));
    EXPECT_TRUE(cpuAndNetwork.intersects(S::network | S::gpu));
    EXPECT_EQ((cpuAndNetwork & S::network), S::network);

    EXPECT_EQ(S().rawValue(), 0u);
    EXPECT_TRUE(S().isEmpty());
    EXPECT_FALSE(S().contains(S::cpu));
    // S::all covers the defined bits only, so an undefined bit such as 0x10000 is not part of it.
    EXPECT_FALSE(S::all.contains(S(0x10000)));
}

TEST(CpuBreakdown, BusyIsCappedAndIdleNeverNegative)
{
    struct Row {
        double user, system, busy, idle;
    };
    // User plus system is capped at 1: 0.7 + 0.5 is 1.2, which gives busy 1.0 and idle 0.0 rather
    // than -0.2.
    const Row rows[] = {
        {0.7, 0.5, 1.0, 0.0},
        {0.25, 0.25, 0.5, 0.5},
        {0.6, 0.4, 1.0, 0.0},
        {0.0, 0.0, 0.0, 1.0},
    };
    for (const auto& r : rows) {
        const CpuBreakdown cpu{r.user, r.system};
        EXPECT_DOUBLE_EQ(cpu.busy(), r.busy) << r.user << '+' << r.system;
        EXPECT_DOUBLE_EQ(cpu.idle(), r.idle) << r.user << '+' << r.system;
    }
    // A NaN share must read as no idle time instead of spreading into the result.
    EXPECT_EQ((CpuBreakdown{notANumber, 0.1}).idle(), 0.0);
}

TEST(SystemMetricsSnapshot, DerivedFractions)
{
    SystemMetricsSnapshot s;
    // Nothing has been measured yet, so the getters return an empty value; 0 would look like a
    // real reading.
    EXPECT_FALSE(s.cpuUsage());
    EXPECT_FALSE(s.memoryFraction());
    EXPECT_FALSE(s.diskUsedFraction());

    s.cpu = CpuBreakdown{0.7, 0.5};
    EXPECT_EQ(s.cpuUsage(), 1.0);

    // The used figure alone decides; the page cache is not used memory.
    s.memory = MemoryBreakdown{4 * GiB, 2 * GiB, GiB, GiB, 8 * GiB, 4 * GiB};
    // 4 of 16 GiB gives 0.25. With a total of 2 GiB the ratio would be 2 and is capped at 1.0, and
    // a total of 0 or below gives no fraction.
    s.memoryTotalBytes = 16 * GiB;
    EXPECT_EQ(s.memoryFraction(), 0.25);
    s.memoryTotalBytes = 2 * GiB;
    EXPECT_EQ(s.memoryFraction(), 1.0);
    s.memoryTotalBytes = 0;
    EXPECT_FALSE(s.memoryFraction());
    s.memoryTotalBytes = -1;
    EXPECT_FALSE(s.memoryFraction());

    struct Row {
        std::int64_t total, free;
        std::optional<double> used;
    };
    // Used is total minus free, over total: (1000 - 250) / 1000 is 0.75. Free space above the
    // total would make it negative, so 1500 free gives 0.0. A total of 0 or below gives no value.
    const Row disks[] = {{1000, 250, 0.75}, {1000, 1500, 0.0}, {1000, 0, 1.0}, {0, 0, std::nullopt}, {-5, 0, std::nullopt}};
    for (const auto& d : disks) {
        s.disk = VolumeSpaceSnapshot{d.total, d.free, 100};
        EXPECT_EQ(s.diskUsedFraction(), d.used) << d.total << '/' << d.free;
    }
}

// Only the main figures are limited: utilization and battery fraction to 0 to 1, and fan speed to
// 0 or more, with NaN becoming 0. Renderer and tiler load, minutes remaining and a fan's minimum
// keep whatever was passed in.
TEST(LiveMetricRecords, ConstructorsNormaliseOnlyTheLimitedFields)
{
    const GpuStatus high(1.4, 1.4, -0.3);
    EXPECT_EQ(high.utilization(), 1.0);
    EXPECT_EQ(high.rendererUtilization(), 1.4);
    EXPECT_EQ(high.tilerUtilization(), -0.3);
    EXPECT_EQ(GpuStatus(-0.2).utilization(), 0.0);
    EXPECT_EQ(GpuStatus(notANumber).utilization(), 0.0);

    EXPECT_EQ(BatteryStatus(1.3, false, true).fraction(), 1.0);
    EXPECT_EQ(BatteryStatus(-0.1, false, true).fraction(), 0.0);
    EXPECT_EQ(BatteryStatus(notANumber, false, true).fraction(), 0.0);
    EXPECT_EQ(BatteryStatus(0.42, true, true, -7).minutesRemaining(), -7);

    EXPECT_EQ(FanStatus(0, -5).rpm(), 0.0);
    EXPECT_EQ(FanStatus(0, notANumber).rpm(), 0.0);
    EXPECT_EQ(FanStatus(0, 1200, -10.0, 6000.0).minimumRPM(), -10.0);
}

TEST(FanStatus, FractionOfTheMaximum)
{
    struct Row {
        double rpm;
        std::optional<double> minimum, maximum, fraction;
    };
    // The fraction is speed over maximum, capped at 1. The minimum plays no part: 3000 of 6000 is
    // 0.5 even with a minimum of 5000. A maximum that is missing, NaN, 0 or negative gives no
    // fraction.
    const Row rows[] = {
        {3000, std::nullopt, 6000.0, 0.5},
        {7000, std::nullopt, 6000.0, 1.0},
        {3000, 5000.0, 6000.0, 0.5},
        {3000, std::nullopt, 0.0, std::nullopt},
        {3000, std::nullopt, -100.0, std::nullopt},
        {3000, std::nullopt, notANumber, std::nullopt},
        {3000, 1000.0, std::nullopt, std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FanStatus(1, r.rpm, r.minimum, r.maximum).fraction(), r.fraction) << r.rpm;
}

TEST(TemperatureSummary, HottestPlausibleReadingPerKind)
{
    // The 130.0 reading is dropped before the hottest is chosen; otherwise it would beat the CPU's
    // 45.0. Of the two CPU cores, 45.0 wins over 44.0, and names match whatever their case.
    const QList<TemperatureReading> readings = {
        {"PMU tdie", 130.0}, {"cpu core 1", 45.0}, {"GPU cluster", 52.0}, {"NAND CH0", 38.0}, {"Battery", 31.0},
        {"CPU core 2", 44.0},
    };
    const auto summary = TemperatureSummary::summarize(readings);
    EXPECT_EQ(summary, (TemperatureSummary{45.0, 52.0, 38.0, 31.0}));

    // A name with both "gpu" and "cpu" in it supplies the GPU figure, "ACC MTR" counts as a CPU
    // sensor, and "SSD" fills the same slot as "NAND" above. With no battery sensor, that slot
    // stays empty.
    const auto shared = TemperatureSummary::summarize({{"gpu-cpu bridge", 60.0}, {"SSD", 41.0}, {"ACC MTR 3", 70.0}});
    EXPECT_EQ(shared, (TemperatureSummary{70.0, 60.0, 41.0, std::nullopt}));

    EXPECT_EQ(TemperatureSummary::summarize({}), TemperatureSummary{});
    EXPECT_EQ(TemperatureSummary::summarize({{"ambient", 30.0}}), TemperatureSummary{});

    SystemMetricsSnapshot s;
    s.temperatures = readings;
    EXPECT_EQ(s.temperatureSummary(), summary);
}

TEST(TemperatureSummary, ValidKeepsOpenRangeInOrder)
{
    // Both ends are excluded, so 1.0 and 130.0 go while 1.5 and 129.9 stay. NaN is dropped too,
    // and the survivors keep their input order.
    const QList<TemperatureReading> readings = {{"a", 1.0}, {"b", 1.5}, {"c", 129.9}, {"d", 130.0},
                                                {"e", notANumber}, {"f", -4.0}, {"g", 20.0}};
    const QList<TemperatureReading> expected = {{"b", 1.5}, {"c", 129.9}, {"g", 20.0}};
    EXPECT_EQ(TemperatureSummary::valid(readings), expected);

    for (const char* name : {"Tdie", "acc MTR", "cpu", "eCPU 0"})
        EXPECT_TRUE(TemperatureSummary::isCpuSensorName(QString::fromLatin1(name))) << name;
    // The space in "acc mtr" is part of the match, so "accmtr" is not a CPU sensor.
    for (const char* name : {"gpu", "accmtr", "c p u", ""})
        EXPECT_FALSE(TemperatureSummary::isCpuSensorName(QString::fromLatin1(name))) << name;
}

TEST(BatteryStatus, MergingWithThePowerReport)
{
    const BatteryStatus bare(0.6, true, true, 42);
    EXPECT_EQ(bare.merging(std::nullopt), bare);

    // With no health record to merge into, one is built from the report alone, while charge, power
    // state and minutes stay as they were.
    const auto fromReport = bare.merging(SystemProfilerBatteryInfo(87, BatteryCondition::fair, 812));
    ASSERT_TRUE(fromReport.health());
    BatteryHealth::Fields expected;
    expected.condition = BatteryCondition::fair;
    expected.maximumCapacityPercent = 87;
    expected.capacitySource = BatteryHealthSource::macOS;
    expected.cycleCount = 812;
    EXPECT_EQ(fromReport.health()->fields(), expected);
    EXPECT_EQ(fromReport, BatteryStatus(0.6, true, true, 42, BatteryHealth(expected)));

    // A report that knows nothing still yields a health record, credited to macOS, with the
    // capacity left empty.
    const auto unknown = bare.merging(SystemProfilerBatteryInfo(std::nullopt, BatteryCondition::unknown, std::nullopt));
    ASSERT_TRUE(unknown.health());
    EXPECT_EQ(unknown.health()->condition(), BatteryCondition::unknown);
    EXPECT_FALSE(unknown.health()->maximumCapacityPercent());
    EXPECT_EQ(unknown.health()->capacitySource(), BatteryHealthSource::macOS);

    BatteryHealth::Fields registry;
    registry.condition = BatteryCondition::normal;
    registry.maximumCapacityPercent = 92;
    registry.cycleCount = 300;
    registry.voltageMillivolts = 12'000;
    const BatteryStatus withHealth(0.6, false, false, std::nullopt, BatteryHealth(registry));
    EXPECT_EQ(withHealth.merging(std::nullopt), withHealth);
    // An existing health record follows the rules of BatteryHealth::merging: capacity becomes 87,
    // but the count of 300 is kept over 812.
    const auto merged = withHealth.merging(SystemProfilerBatteryInfo(87, BatteryCondition::unknown, 812));
    EXPECT_EQ(merged.health(), BatteryHealth(registry).merging(SystemProfilerBatteryInfo(87, BatteryCondition::unknown, 812)));
    EXPECT_EQ(merged.health()->maximumCapacityPercent(), 87);
    EXPECT_EQ(merged.health()->cycleCount(), 300);
    EXPECT_EQ(merged.fraction(), 0.6);
    EXPECT_FALSE(merged.isPluggedIn());
}

TEST(LiveMetricRecords, EqualityReachesNestedRecords)
{
    HardwareSensors a{BatteryStatus(0.5, false, true), GpuStatus(0.3), {FanStatus(0, 1200, 1000.0, 5000.0)},
                      {{"cpu", 50.0}}, DiskIOCounter{1, 2}, SsdHealth({})};
    HardwareSensors b = a;
    EXPECT_EQ(a, b);
    b.ssdHealth = SsdHealth({.mediaErrors = 1});
    EXPECT_NE(a, b);
    b = a;
    // A health record full of defaults is not the same as having none.
    b.battery = BatteryStatus(0.5, false, true, std::nullopt, BatteryHealth({}));
    EXPECT_NE(a, b);

    SystemMetricsSnapshot s;
    s.battery = a.battery;
    SystemMetricsSnapshot t = s;
    EXPECT_EQ(s, t);
    t.loadAverage = {1.0, 0.5, 0.25};
    EXPECT_NE(s, t);
    t = s;
    t.fans = {FanStatus(0, 1200)};
    EXPECT_NE(s, t);
}

TEST(ByteText, UsesTheDefaultLocale)
{
    // A default-constructed QLocale captures the current default, which is restored at the end
    // because it is shared by the whole process and would affect later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(byteText(0), QStringLiteral("0 KB"));
    EXPECT_EQ(byteText(1'234'567'890), QStringLiteral("1.23 GB"));
    EXPECT_EQ(byteText(999'999), QStringLiteral("1 MB"));
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
    EXPECT_EQ(byteText(0), QStringLiteral("0 KB"));
    EXPECT_EQ(byteText(1'250'000), QStringLiteral("1,3 MB"));
    QLocale::setDefault(saved);
}
