/*
 * Checks which readers a SystemMonitor tick asks for and what becomes of the values they return.
 * The first three tests run no loop: they pass chosen times to samplingScope and hand results to
 * apply, so seconds can pass without waiting. The last three let the loop run, wait with waitUntil
 * until it sleeps or a read stands at the gate, and only then act and check. Menu bar items, open
 * panels, hidden details and the time of the last read decide the scope together.
 */
#include "NimbraStatusKitTests/Monitor/MonitorTestSupport.h"

#include "TestSupport/EventLoopWait.h"
#include "TestSupport/ThreadGate.h"

#include <gtest/gtest.h>

namespace {

using M = StatusMetric;
using S = SystemMetricsScope;
using namespace std::chrono_literals;
using Clock = SystemMonitor::Clock;

std::unique_ptr<SystemMonitor> idleMonitor(MonitorHarness& harness) { return harness.make(false); }

TEST(SystemMonitorSamplingTests, ATickReadsWhatIsVisibleAndDue)
{
    MonitorHarness harness{"[General]\nnimbra.menuBar.items=\"cpu,memory,disk,network,temperature,battery\"\n"};
    const auto monitor = idleMonitor(harness);
    const Clock::time_point t0 = Clock::now();
    const S items = S::cpu | S::perCoreCpu | S::gpu | S::memory | S::network | S::temperature | S::diskCapacity
        | S::diskIO | S::battery;
    // Nothing was applied yet, so the slow readers are due at once. The cpu item also brings in
    // the per-core and GPU readers, as no detail is hidden.
    EXPECT_EQ(monitor->samplingScope(t0, false), items);

    // An empty snapshot is enough: the next due time counts from the scope read at t0, not from
    // the values that came back.
    monitor->apply(SystemMetricsSnapshot{}, items, t0, true);
    const S fast = S::cpu | S::perCoreCpu | S::gpu | S::memory | S::network | S::diskIO;
    EXPECT_EQ(monitor->samplingScope(t0 + 9s, false), fast) << "the slow readers are not due yet";
    // The limit is inclusive: temperature is out at 9 s and in at exactly 10 s, while capacity and
    // battery still wait and are back by 30 s.
    EXPECT_EQ(monitor->samplingScope(t0 + 10s, false), fast | S::temperature);
    EXPECT_EQ(monitor->samplingScope(t0 + 30s, false), items);

    // An open panel overrides the pauses. At 1 s temperature, capacity and battery would still
    // wait for their turn, yet they are read, together with parts that no menu bar item needs,
    // such as fans, swap and health.
    monitor->setPanelVisible(M::cpu, true);
    monitor->setPanelVisible(M::disk, true);
    monitor->setPanelVisible(M::temperature, true);
    monitor->setPanelVisible(M::battery, true);
    monitor->setPanelVisible(M::memory, true);
    EXPECT_EQ(monitor->samplingScope(t0 + 1s, false),
              fast | S::cpuSystemInfo | S::fans | S::memorySwap | S::diskCapacity | S::diskPurgeable | S::diskHealth
                  | S::temperature | S::allTemperatures | S::battery | S::batteryHealth);

    monitor->setDetail(DetailSection::cpuCores, false);
    monitor->setDetail(DetailSection::cpuFans, false);
    monitor->setDetail(DetailSection::diskActivity, false);
    monitor->setDetail(DetailSection::batteryHealth, false);
    const S scope = monitor->samplingScope(t0 + 1s, false);
    EXPECT_FALSE(scope.intersects(S::perCoreCpu | S::fans | S::diskIO | S::batteryHealth));
    EXPECT_EQ(monitor->baselineRetentionScope(), S::cpu | S::network);
}

TEST(SystemMonitorSamplingTests, AWakeUpRightAfterARegularTickReusesTheFastValues)
{
    MonitorHarness harness{"[General]\nnimbra.menuBar.items=\"cpu,disk\"\n"};
    const auto monitor = idleMonitor(harness);
    const Clock::time_point t0 = Clock::now();
    SystemMetricsSnapshot sample;
    sample.cpu = CpuBreakdown{0.1, 0.1};
    sample.disk = VolumeSpaceSnapshot{100, 50, 0};
    monitor->apply(sample, S::cpu | S::diskCapacity, t0, true);
    const std::size_t points = monitor->history().cpu.size();

    // The second argument marks a tick caused by a wake-up. Such a tick leaves out a value that is
    // 0.3 s old but reads it again at 0.6 s; a value never read cannot be reused, whatever the
    // time.
    const S early = monitor->samplingScope(t0 + 300ms, true);
    EXPECT_FALSE(early.contains(S::cpu)) << "the breakdown of 0.3 s ago is used again";
    EXPECT_TRUE(early.contains(S::perCoreCpu)) << "no per-core figures yet, so they are read";
    EXPECT_TRUE(early.contains(S::diskIO));
    EXPECT_TRUE(monitor->samplingScope(t0 + 600ms, true).contains(S::cpu));
    EXPECT_TRUE(monitor->samplingScope(t0 + 300ms, false).contains(S::cpu)) << "regular ticks always read";

    // The false says that this is no regular tick. early lacks the cpu scope, so the breakdown in
    // the sample must not become a second point for the same reading.
    monitor->apply(sample, early, t0 + 300ms, false);
    EXPECT_EQ(monitor->history().cpu.size(), points) << "a reuse tick adds no point";
    EXPECT_EQ(monitor->lastRegularSampleAt(), t0);
}

TEST(SystemMonitorSamplingTests, AFreshlyShownGraphGetsItsFirstPointFromAnyTickThatReadIt)
{
    MonitorHarness harness{"[General]\nnimbra.menuBar.items=\"cpu,disk\"\n"};
    const auto monitor = idleMonitor(harness);
    SystemMetricsSnapshot sample;
    sample.gpu = GpuStatus(0.25);
    sample.diskReadPerSecond = 5;
    sample.diskWritePerSecond = 6;
    // Even a tick that is not regular may fill an empty series, or a newly shown graph would stay
    // blank until the next regular one.
    monitor->apply(sample, S::gpu | S::diskIO, Clock::now(), false);
    EXPECT_EQ(monitor->history().gpu, QList<double>{0.25});
    EXPECT_EQ(monitor->history().diskRead, QList<double>{5});
    monitor->apply(sample, S::gpu | S::diskIO, Clock::now(), false);
    EXPECT_EQ(monitor->history().gpu.size(), 1) << "once the series has a point, only regular ticks add";
    EXPECT_TRUE(monitor->history().cpu.isEmpty());
}

TEST(SystemMonitorSamplingTests, TheLoopSamplesSleepsAndWakesForAnOpenedPanel)
{
    MonitorHarness harness{"[General]\nnimbra.menuBar.items=\"memory\"\n"};
    SystemMonitor::Configuration c = harness.configuration(true);
    // With pauses of an hour no second tick comes by itself, so the exact tick counts below can
    // only come from the start and from the wake-up.
    c.idleInterval = 1h;
    c.interval = 1h;
    const auto monitor = harness.make(std::move(c));
    ASSERT_TRUE(waitUntil([&] { return monitor->isSleeping(); }, patience));
    EXPECT_EQ(monitor->ticksApplied(), 1u);
    EXPECT_TRUE(monitor->memoryLabel());
    EXPECT_EQ(monitor->history().memory.size(), 1);
    const int updates = harness.updates;

    monitor->setPanelVisible(M::memory, true);
    EXPECT_FALSE(monitor->isSleeping());
    ASSERT_TRUE(waitUntil([&] { return monitor->ticksApplied() == 2 && monitor->isSleeping(); }, patience));
    EXPECT_EQ(harness.updates, updates + 1);

    const std::uint64_t generation = monitor->samplingGeneration();
    monitor->setPanelVisible(M::memory, true);
    EXPECT_TRUE(monitor->isSleeping()) << "a panel already open does not wake the loop again";
    monitor->stop();
    EXPECT_GT(monitor->samplingGeneration(), generation);
    EXPECT_FALSE(monitor->isSampling());
    EXPECT_FALSE(monitor->memoryLabel());
}

TEST(SystemMonitorSamplingTests, AReadThatOutlivesItsLoopIsDropped)
{
    MonitorHarness harness{"[General]\nnimbra.menuBar.items=\"cpu\"\n"};
    auto gate = std::make_shared<ThreadGate>();
    SystemMonitor::Configuration c = harness.configuration(true);
    // The gate holds the reading thread, not the test's, which goes on to restart the loop
    // meanwhile. It is shared because the function keeps its own hold on it.
    c.readScopedSensors = [gate](SystemMetricsScope) {
        gate->wait();
        return HardwareSensors{};
    };
    const auto monitor = harness.make(std::move(c));
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }, patience));

    monitor->setMenuBarEnabled(false);
    monitor->setMenuBarEnabled(true); // a new loop starts while the old read is still out
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 2; }, patience));
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return monitor->isSleeping(); }, patience));
    // Gives the old read's result time to come in; without this the count could be right only
    // because that result was still on its way.
    spinEventLoop(100);
    EXPECT_EQ(monitor->ticksApplied(), 1u) << "only the new loop's tick was applied";
}

TEST(SystemMonitorSamplingTests, APanelClosedDuringTheReadDropsItsHealthFigures)
{
    MonitorHarness harness{"[General]\nnimbra.menuBar.items=\"disk,battery\"\n"};
    auto gate = std::make_shared<ThreadGate>();
    SystemMonitor::Configuration c = harness.configuration(true);
    c.idleInterval = 1h;
    c.interval = 1h;
    c.readScopedSensors = [gate](SystemMetricsScope scope) {
        HardwareSensors sensors;
        // Only a read with disk health stops at the gate, so the first tick, with no panel open,
        // gets through and the loop can fall asleep.
        if (scope.contains(S::diskHealth)) {
            gate->wait();
            sensors.ssdHealth = SsdHealth(SsdHealth::Fields{});
        }
        if (scope.intersects(S::battery | S::batteryHealth))
            sensors.battery = BatteryStatus(0.5, false, false, std::nullopt, BatteryHealth(BatteryHealth::Fields{}));
        return sensors;
    };
    auto profileReads = std::make_shared<std::atomic<int>>(0);
    c.readBatteryProfile = [profileReads] {
        ++*profileReads;
        return std::optional(SystemProfilerBatteryInfo(91, BatteryCondition::normal, 12));
    };
    const auto monitor = harness.make(std::move(c));
    ASSERT_TRUE(waitUntil([&] { return monitor->isSleeping(); }, patience));
    monitor->setPanelVisible(M::battery, true);
    monitor->setPanelVisible(M::disk, true);
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }, patience));
    monitor->setPanelVisible(M::disk, false);
    gate->open();
    // Two panels were opened, which may give one further tick or two, so the count has only a
    // lower bound.
    ASSERT_TRUE(waitUntil([&] { return monitor->ticksApplied() >= 2 && monitor->isSleeping(); }, patience));
    EXPECT_FALSE(monitor->snapshot()->ssdHealth);
    EXPECT_FALSE(monitor->hasSampledDiskHealth());
    ASSERT_TRUE(monitor->snapshot()->battery && monitor->snapshot()->battery->health());
    EXPECT_EQ(monitor->snapshot()->battery->health()->maximumCapacityPercent(), 91) << "the power report was merged";
    EXPECT_GE(profileReads->load(), 1);
}

} // namespace
