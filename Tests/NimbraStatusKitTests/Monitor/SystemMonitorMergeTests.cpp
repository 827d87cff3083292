/*
 * Checks how the monitor joins a new sample with the one before it. A sample comes with a scope
 * that says which parts were read: those are taken as they are, the others are carried over from
 * the committed snapshot while a menu bar item or an open popover still wants them. The tests
 * commit a fully filled snapshot, change items, panels or hidden sections, and look at the merge,
 * the stored snapshot and the history.
 */
#include "NimbraStatusKitTests/Monitor/MonitorTestSupport.h"

#include <gtest/gtest.h>

namespace {

using M = StatusMetric;
using D = DetailSection;
using S = SystemMetricsScope;

// Sets just the capacity, which is enough to tell a carried-over health from a missing one.
BatteryHealth health(std::int64_t capacity)
{
    BatteryHealth::Fields fields;
    fields.maximumCapacityPercent = capacity;
    return BatteryHealth(fields);
}

// A previous sample with every part filled, committed to a monitor showing `metrics`.
class SystemMonitorMergeTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nearly every part gets a value unlike its default, so a part that was carried over
        // cannot be mistaken for one left empty.
        previous.cpu = CpuBreakdown{0.2, 0.1};
        previous.coreUsage = {0.5, 0.25};
        previous.processCount = 300;
        previous.loadAverage = {1, 2, 3};
        previous.gpu = GpuStatus(0.4);
        previous.fans = {FanStatus(0, 1200)};
        previous.memory = MemoryBreakdown{1, 2, 3, 4, 5};
        previous.swapUsedBytes = 99;
        previous.disk = VolumeSpaceSnapshot{1000, 500, 0};
        previous.ssdHealth = SsdHealth(SsdHealth::Fields{});
        previous.diskReadPerSecond = 10;
        previous.diskWritePerSecond = 20;
        previous.networkReceivedPerSecond = 30;
        previous.networkSentPerSecond = 40;
        previous.activeInterfaces = {"eth0"};
        previous.temperatures = {{"CPU", 50}};
        previous.battery = BatteryStatus(0.5, false, false, 90, health(88));
    }

    std::unique_ptr<SystemMonitor> monitorShowing(const QByteArray& items, const QByteArray& hidden = {})
    {
        // The lists are quoted because QSettings reads an unquoted INI value with commas as a
        // string list, and its toString would then be empty.
        harness = std::make_unique<MonitorHarness>("[General]\nnimbra.menuBar.items=\"" + items
                                                   + "\"\nnimbra.menuBar.hiddenDetails=\"" + hidden + "\"\n");
        // Sampling stays off, so the snapshot changes through the calls of the test alone. The
        // monitor's update callback points into the harness, which is why the harness is a member
        // of the fixture and outlives the monitor each test holds.
        auto monitor = harness->make(false);
        monitor->commitSnapshot(previous);
        return monitor;
    }

    SystemMetricsSnapshot previous;
    std::unique_ptr<MonitorHarness> harness;
};

TEST_F(SystemMonitorMergeTests, TheFirstSampleIsTakenAsItIs)
{
    // A harness of its own, since monitorShowing would commit a previous snapshot. With nothing to
    // carry over, even an empty scope returns the sample unchanged.
    MonitorHarness fresh;
    const auto monitor = fresh.make(false);
    SystemMetricsSnapshot partial;
    partial.uptime = 5;
    EXPECT_EQ(monitor->mergedSnapshot(partial, S()), partial);
}

TEST_F(SystemMonitorMergeTests, UnreadPartsLiveOnOnlyWhileSomebodyWantsThem)
{
    const auto monitor = monitorShowing("cpu,memory,disk,network,temperature,battery");
    SystemMetricsSnapshot empty;
    empty.uptime = 77;
    // The empty scope says that no part was read, so the parts come from the previous sample. The
    // uptime has no such rule and is the new 77.
    SystemMetricsSnapshot merged = monitor->mergedSnapshot(empty, S());
    EXPECT_EQ(merged.cpu, previous.cpu);
    EXPECT_EQ(merged.coreUsage, previous.coreUsage);
    EXPECT_EQ(merged.gpu, previous.gpu);
    EXPECT_EQ(merged.memory, previous.memory);
    EXPECT_EQ(merged.disk, previous.disk);
    EXPECT_EQ(merged.diskReadPerSecond, previous.diskReadPerSecond);
    EXPECT_EQ(merged.activeInterfaces, previous.activeInterfaces);
    EXPECT_EQ(merged.temperatures, previous.temperatures);
    EXPECT_EQ(merged.battery, previous.battery);
    EXPECT_EQ(merged.uptime, 77);
    // Parts only a popover shows need the popover open.
    EXPECT_FALSE(merged.processCount);
    EXPECT_TRUE(merged.fans.isEmpty());
    EXPECT_FALSE(merged.swapUsedBytes);
    EXPECT_FALSE(merged.ssdHealth);

    // An open panel is the second reason to keep a part. Process count, fans, swap and disk health
    // depend on it and come back with the same empty sample.
    monitor->setPanelVisible(M::cpu, true);
    monitor->setPanelVisible(M::memory, true);
    monitor->setPanelVisible(M::disk, true);
    merged = monitor->mergedSnapshot(empty, S());
    EXPECT_EQ(merged.processCount, previous.processCount);
    EXPECT_EQ(merged.fans, previous.fans);
    EXPECT_EQ(merged.swapUsedBytes, previous.swapUsedBytes);
    EXPECT_EQ(merged.ssdHealth, previous.ssdHealth);

    // A part the sample did read replaces the previous one, also when empty.
    SystemMetricsSnapshot readTemperatures = empty;
    // The scope decides, not the content. With S::allTemperatures the new list wins, and with
    // S::cpu a missing cpu value replaces the previous one instead of being filled in.
    readTemperatures.temperatures = {{"CPU", 70}, {"GPU", 60}};
    EXPECT_EQ(monitor->mergedSnapshot(readTemperatures, S::allTemperatures).temperatures, readTemperatures.temperatures);
    EXPECT_TRUE(monitor->mergedSnapshot(empty, S::cpu).cpu == std::nullopt);
}

TEST_F(SystemMonitorMergeTests, HiddenSectionsAndRemovedMetricsDropTheirParts)
{
    // CPU and disk have items, but three of their sections are hidden. The cpu figure stays while
    // cores, GPU and disk rates go, so an item does not keep its hidden sections alive.
    const auto monitor = monitorShowing("cpu,disk", "cpuCores,cpuGpu,diskActivity");
    const SystemMetricsSnapshot merged = monitor->mergedSnapshot(SystemMetricsSnapshot{}, S());
    EXPECT_EQ(merged.cpu, previous.cpu);
    EXPECT_TRUE(merged.coreUsage.isEmpty());
    EXPECT_FALSE(merged.gpu);
    EXPECT_FALSE(merged.diskReadPerSecond);
    EXPECT_FALSE(merged.memory) << "memory has no item and no open popover";
    EXPECT_FALSE(merged.battery);

    // Removing the item leaves the committed cpu value in place and merely stops the merge from
    // carrying it over. That is why opening the panel can bring it back below.
    monitor->setMetric(M::cpu, false);
    EXPECT_FALSE(monitor->mergedSnapshot(SystemMetricsSnapshot{}, S()).cpu);
    monitor->setPanelVisible(M::cpu, true);
    EXPECT_EQ(monitor->mergedSnapshot(SystemMetricsSnapshot{}, S()).cpu, previous.cpu) << "its popover is open";
}

TEST_F(SystemMonitorMergeTests, BatteryHealthCarriesOverOnlyIntoAHealthlessReadOfTheOpenPanel)
{
    const auto monitor = monitorShowing("battery");
    SystemMetricsSnapshot fresh;
    // Built without health, as a quick battery read would deliver it.
    fresh.battery = BatteryStatus(0.6, true, true, 30);
    // The whole status is kept when the sample did not read the battery at all.
    EXPECT_EQ(monitor->mergedSnapshot(fresh, S::batteryHealth).battery, previous.battery);

    EXPECT_EQ(monitor->mergedSnapshot(fresh, S::battery).battery, fresh.battery) << "panel closed: no health";
    // With the panel open the two sources are mixed: fraction 0.6, charging state and 30 minutes
    // come from the new read, the health with its 88 from the previous one.
    monitor->setPanelVisible(M::battery, true);
    const auto merged = monitor->mergedSnapshot(fresh, S::battery).battery;
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->fraction(), 0.6);
    EXPECT_TRUE(merged->isCharging());
    EXPECT_EQ(merged->minutesRemaining(), 30);
    EXPECT_EQ(merged->health(), previous.battery->health());
    monitor->setDetail(D::batteryHealth, false);
    EXPECT_EQ(monitor->mergedSnapshot(fresh, S::battery).battery, fresh.battery);
    EXPECT_FALSE(monitor->snapshot()->battery->health()) << "hiding the section took the health out at once";
}

TEST_F(SystemMonitorMergeTests, HidingASectionDropsItsDataAtOnce)
{
    const auto monitor = monitorShowing("cpu,disk,memory");
    // Adds one point to each named series. commitSnapshot adds none, so the cpu series has exactly
    // one point at the end.
    monitor->appendHistoryValues({.cpu = 0.5, .gpu = 0.3, .memory = 0.2, .diskRead = 1, .diskWrite = 2});
    // Counted from here, so that calls of onUpdate during the setup do not matter. The five
    // setDetail calls below must add five, also the two that leave the swap figure as it was.
    const int updates = harness->updates;

    monitor->setDetail(D::cpuGpu, false);
    EXPECT_FALSE(monitor->snapshot()->gpu);
    EXPECT_TRUE(monitor->history().gpu.isEmpty());
    monitor->setDetail(D::diskActivity, false);
    EXPECT_FALSE(monitor->snapshot()->diskReadPerSecond);
    EXPECT_TRUE(monitor->history().diskWrite.isEmpty());
    monitor->setDetail(D::cpuCores, false);
    EXPECT_TRUE(monitor->snapshot()->coreUsage.isEmpty());
    monitor->setDetail(D::memorySwap, false);
    monitor->setDetail(D::memoryBreakdown, false);
    EXPECT_EQ(monitor->snapshot()->swapUsedBytes, previous.swapUsedBytes) << "nothing changes at once";
    EXPECT_EQ(monitor->history().cpu.size(), 1);
    EXPECT_EQ(harness->updates, updates + 5);
}

TEST_F(SystemMonitorMergeTests, RemovingAMetricWithItsPanelOpenKeepsItsHistory)
{
    const auto monitor = monitorShowing("cpu,disk");
    // Uses apply because it also sets the disk label and adds a history point. Together with the
    // append on the next line this makes the two points expected below.
    monitor->apply(previous, S::diskCapacity | S::diskHealth, SystemMonitor::Clock::now(), true);
    monitor->appendHistoryValues({.diskRead = 1, .diskWrite = 2});
    ASSERT_TRUE(monitor->diskLabel());
    // The panel has to be open before the metric is removed. The label and the mark for sampled
    // disk health go with the item, while the history stays because the open panel still draws on
    // it.
    monitor->setPanelVisible(M::disk, true);
    monitor->setMetric(M::disk, false);
    EXPECT_FALSE(monitor->diskLabel());
    EXPECT_FALSE(monitor->hasSampledDiskHealth());
    EXPECT_EQ(monitor->history().diskRead.size(), 2);
    monitor->setPanelVisible(M::disk, false);
    // The counterpart: cpu has no open panel, so removing its item clears its history.
    monitor->setMetric(M::cpu, false);
    EXPECT_TRUE(monitor->history().cpu.isEmpty());
}

} // namespace
