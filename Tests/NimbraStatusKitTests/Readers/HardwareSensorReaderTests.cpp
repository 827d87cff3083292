#include "NimbraCore/Infrastructure/SystemFigures/SystemProfilerBatteryCache.h"
#include "NimbraStatusKit/Readers/HardwareHealthReader.h"
#include "NimbraStatusKit/Readers/HardwareSensorReader.h"
#include "NimbraStatusKit/Readers/SsdHealthReader.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

namespace {

using Scope = SystemMetricsScope;

// Readers that only note what they were asked.
struct ReaderLog {
    QStringList calls;

    HardwareSensorReader::Readers readers()
    {
        return {
            [this](bool health) { calls << (health ? "battery+health" : "battery"); return std::optional(BatteryStatus(1, false, true)); },
            [this] { calls << "gpu"; return std::optional(GpuStatus(0.5)); },
            [this] { calls << "fans"; return QList<FanStatus>{FanStatus(0, 900)}; },
            [this](bool cpuOnly) { calls << (cpuOnly ? "cpu temperatures" : "all temperatures"); return QList<TemperatureReading>{}; },
            [this] { calls << "disk"; return std::optional(DiskIOCounter{1, 2}); },
            [this] { calls << "ssd"; return std::optional<SsdHealth>(); },
        };
    }
};

SsdHealth::Fields drive()
{
    SsdHealth::Fields fields;
    fields.model = QStringLiteral("Drive");
    return fields;
}

} // namespace

TEST(HardwareSensorReader, RunsExactlyTheReadersTheScopeAsksFor)
{
    struct Case {
        Scope scope;
        QStringList calls;
    };
    const Case cases[] = {
        {Scope{}, {}},
        {Scope::batteryHealth, {"battery+health"}},
        {Scope::battery, {"battery"}},
        {Scope::temperature, {"cpu temperatures"}},
        {Scope::temperature | Scope::allTemperatures, {"all temperatures"}},
        {Scope::cpu | Scope::memory | Scope::network | Scope::diskCapacity, {}},
        {Scope::all, {"battery+health", "gpu", "fans", "all temperatures", "disk", "ssd"}},
    };
    for (const Case& c : cases) {
        ReaderLog log;
        const auto sensors = HardwareSensorReader(log.readers()).read(c.scope);
        EXPECT_EQ(log.calls, c.calls) << c.scope.rawValue();
        if (c.calls.isEmpty()) {
            EXPECT_EQ(sensors, HardwareSensors{});
        }
    }
}

TEST(HardwareSensorReader, ReadsEachMachineKind)
{
    const auto readAll = [](const MachineFixture& machine) {
        auto readers = HardwareSensorReader::Readers::forRoots(machine.roots());
        readers.ssdHealth = [] { return std::optional<SsdHealth>(); };
        return HardwareSensorReader(std::move(readers)).read();
    };
    const MachineFixture laptop(MachineTrees::intelLaptop);
    const auto onLaptop = readAll(laptop);
    EXPECT_TRUE(onLaptop.battery && onLaptop.battery->health());
    EXPECT_FALSE(onLaptop.gpu);
    EXPECT_EQ(onLaptop.fans.size(), 1);
    EXPECT_EQ(onLaptop.temperatures.size(), 13);
    EXPECT_TRUE(onLaptop.diskIO);

    const MachineFixture desktop(MachineTrees::amdDesktop);
    const auto onDesktop = readAll(desktop);
    EXPECT_FALSE(onDesktop.battery);
    EXPECT_TRUE(onDesktop.gpu);
    EXPECT_EQ(onDesktop.fans.size(), 4);

    const MachineFixture bare(MachineTrees::bareMachine);
    const auto onBare = readAll(bare);
    EXPECT_FALSE(onBare.battery || onBare.gpu || onBare.ssdHealth);
    EXPECT_TRUE(onBare.fans.isEmpty() && onBare.temperatures.isEmpty());
    EXPECT_TRUE(onBare.diskIO) << "the virtual disk still counts";
}

TEST(HardwareHealthReader, MergesThePowerServicesStatementIntoTheBattery)
{
    int profileReads = 0;
    SystemProfilerBatteryCache cache(std::chrono::seconds(600), std::chrono::seconds(30));
    const auto now = SystemProfilerBatteryCache::Clock::now();
    HardwareHealthReader::Sources sources{
        [] { return std::optional(SsdHealth(drive())); },
        [] {
            BatteryHealth::Fields registers;
            registers.maximumCapacityPercent = 93;
            registers.condition = BatteryCondition::normal;
            return std::optional(BatteryStatus(0.5, false, false, 120, BatteryHealth(registers)));
        },
        [&](bool force) {
            return cache.current(force, now, [&] {
                ++profileReads;
                return std::optional(SystemProfilerBatteryInfo(88, BatteryCondition::unknown, 400));
            });
        },
    };
    const auto snapshot = HardwareHealthReader::read(false, sources);
    ASSERT_TRUE(snapshot.battery && snapshot.battery->health());
    EXPECT_EQ(snapshot.battery->health()->maximumCapacityPercent(), 88);
    EXPECT_EQ(snapshot.battery->health()->capacitySource(), BatteryHealthSource::macOS);
    EXPECT_EQ(snapshot.battery->health()->condition(), BatteryCondition::normal) << "the service states none";
    EXPECT_EQ(snapshot.ssd, SsdHealth(drive()));
    EXPECT_TRUE(snapshot.updatedAt.isValid());

    (void)HardwareHealthReader::read(false, sources);
    EXPECT_EQ(profileReads, 1) << "the cached statement is reused";
    (void)HardwareHealthReader::read(true, sources);
    EXPECT_EQ(profileReads, 2) << "a forced refresh asks again";
}

TEST(HardwareHealthReader, WithoutABatteryOrAfterAStopTheServiceIsNotAsked)
{
    int profileReads = 0;
    HardwareHealthReader::Sources sources{
        [] { return std::optional<SsdHealth>(); },
        [] { return std::optional<BatteryStatus>(); },
        [&](bool) {
            ++profileReads;
            return std::optional<SystemProfilerBatteryInfo>();
        },
    };
    auto snapshot = HardwareHealthReader::read(false, sources);
    EXPECT_FALSE(snapshot.battery || snapshot.ssd);
    EXPECT_EQ(profileReads, 0);

    sources.readBattery = [] { return std::optional(BatteryStatus(0.9, true, true)); };
    std::stop_source stop;
    stop.request_stop();
    snapshot = HardwareHealthReader::read(true, sources, stop.get_token());
    EXPECT_EQ(snapshot.battery, BatteryStatus(0.9, true, true)) << "the battery as read";
    EXPECT_EQ(profileReads, 0);
}

// The helper reads the hardware every few seconds for days: no path may keep a descriptor open.
TEST(HardwareReaders, ReadingEveryMachineAThousandTimesKeepsNoDescriptorOpen)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    const MachineFixture desktop(MachineTrees::amdDesktop);
    const MachineFixture bare(MachineTrees::bareMachine);
    const MachineFixture broken([](const MachineTree& tree) {
        MachineTrees::intelLaptop(tree);
        const std::string battery = "sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0";
        tree.file(battery + "/capacity", "");
        tree.file(battery + "/energy_now", "x");
        tree.file("sys/devices/platform/coretemp.0/hwmon/hwmon3/temp1_input", "");
        tree.remove("sys/devices/platform/coretemp.0/hwmon/hwmon3/name");
        tree.file("proc/diskstats", "259 0 nvme0n1 1");
        tree.link("sys/class/drm/card1", "../../nowhere");
        tree.file("sys/class/nvme/nvme0/transport", "");
    });

    const auto readAll = [](const MachineFixture& machine) {
        auto ssd = SsdHealthReader::Options::live();
        ssd.roots = machine.roots();
        ssd.runner = [](const ProcessRunOptions&, std::stop_token) { return ProcessOutput{2, {}, {}}; };
        ssd.smartctlCandidates = {FileURL::fromPath("/bin/true")};
        auto readers = HardwareSensorReader::Readers::forRoots(machine.roots());
        readers.ssdHealth = [reader = SsdHealthReader(ssd)] { return reader.read(); };
        const HardwareSensorReader sensors(std::move(readers));
        const Scope cpuTemperatures(Scope::all.rawValue() & ~Scope::allTemperatures.rawValue());
        for (int i = 0; i < 1000; ++i)
            (void)sensors.read(i % 2 ? Scope::all : cpuTemperatures);
    };

    readAll(laptop);
    const int before = openDescriptorCount();
    for (const MachineFixture* machine : {&laptop, &desktop, &bare, &broken})
        readAll(*machine);
    EXPECT_LE(openDescriptorCount(), before);
}
