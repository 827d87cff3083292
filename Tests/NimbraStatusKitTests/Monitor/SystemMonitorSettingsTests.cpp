/*
 * Checks how a SystemMonitor reads, changes, stores and reloads its settings, and how a change
 * acts on the sampling loop. Settings come from an INI text given to MonitorHarness, which also
 * shows what was written back and how often onUpdate ran. Monitors made with false look at the
 * settings alone; those made with true let the loop run, and the tests wait for a tick or for
 * sleep between changes, so that a wake-up can be put down to one cause.
 */
#include "NimbraStatusKitTests/Monitor/MonitorTestSupport.h"

#include "NimbraStatusKit/Tray/MenuBarItemRenderer.h"
#include "TestSupport/EventLoopWait.h"

#include <gtest/gtest.h>

namespace {

using M = StatusMetric;
using D = DetailSection;
using namespace std::chrono_literals;

TEST(SystemMonitorSettingsTests, StoredSettingsAreReadWithTheirFallbacks)
{
    struct Case {
        const char* ini;
        bool enabled;
        StatusMetricSet metrics;
        DetailSectionSet hidden;
    };
    // A missing list gives the default metrics, while an empty one means none at all. A flag that
    // is no clear yes or no counts as enabled, and an unknown name such as "nothing" is skipped
    // without losing the names beside it.
    const Case cases[] = {
        {"", true, {M::cpu, M::memory, M::disk}, {}},
        {"[General]\nnimbra.menuBar.items=\n", true, {}, {}},
        {"[General]\nnimbra.menuBar.enabled=yes please\n", true, {M::cpu, M::memory, M::disk}, {}},
        {"[General]\nnimbra.menuBar.enabled=false\nnimbra.menuBar.items=\"network,battery\"\n", false,
         {M::network, M::battery}, {}},
        // Written without quotes, the list comes back from the file as a list of texts.
        {"[General]\nnimbra.menuBar.items=cpu,temperature\nnimbra.menuBar.hiddenDetails=diskHealth,nothing\n", true,
         {M::cpu, M::temperature}, {D::diskHealth}},
    };
    for (const Case& c : cases) {
        MonitorHarness harness{QByteArray(c.ini)};
        const auto monitor = harness.make(false);
        EXPECT_EQ(monitor->isMenuBarEnabled(), c.enabled) << c.ini;
        EXPECT_EQ(monitor->menuBarMetrics(), c.metrics) << c.ini;
        EXPECT_EQ(monitor->hiddenDetails(), c.hidden) << c.ini;
        EXPECT_EQ(monitor->hasVisibleMenuBarItems(), c.enabled && !c.metrics.empty()) << c.ini;
    }
}

TEST(SystemMonitorSettingsTests, SettingsAreWrittenOnlyWhenTheyChange)
{
    MonitorHarness harness;
    const auto monitor = harness.make(false);
    int metricsChanged = 0;
    QObject::connect(monitor.get(), &SystemMonitor::menuBarMetricsChanged, [&] { ++metricsChanged; });

    // Each call sets what already holds: cpu is among the defaults, no detail is hidden and the
    // menu bar is on. Nothing may reach the file, so a missing key keeps meaning the default.
    monitor->setMetric(M::cpu, true);
    monitor->setDetail(D::cpuGraph, true);
    monitor->setMenuBarEnabled(true);
    monitor->setLanguage(monitor->language());
    EXPECT_EQ(harness.updates, 0);
    EXPECT_EQ(metricsChanged, 0);
    EXPECT_FALSE(harness.defaults->contains(SystemMonitor::menuBarMetricsKey));
    EXPECT_FALSE(harness.defaults->contains(QLatin1String(AppLanguage::defaultsKey)));

    monitor->setMetric(M::battery, true);
    monitor->setMetric(M::memory, false);
    monitor->setDetail(D::diskHealth, false);
    monitor->setMenuBarEnabled(false);
    monitor->setLanguage(monitor->language() == AppLanguage::english ? AppLanguage::vietnamese : AppLanguage::english);
    // Five changes, one update each. The list is the default cpu, memory, disk with battery added
    // and memory taken out.
    EXPECT_EQ(harness.updates, 5);
    EXPECT_EQ(harness.stored(SystemMonitor::menuBarMetricsKey), "cpu,disk,battery");
    EXPECT_EQ(harness.stored(SystemMonitor::hiddenDetailsKey), "diskHealth");
    EXPECT_EQ(harness.stored(SystemMonitor::menuBarEnabledKey), "false");
    EXPECT_FALSE(monitor->isSampling()) << "a monitor of the main program never samples";
    EXPECT_TRUE(std::all_of(StatusMetrics::allCases.begin(), StatusMetrics::allCases.end(),
                            [&](M m) { return !monitor->menuBarLabel(m); }));
}

TEST(SystemMonitorSettingsTests, HidingTheLastMetricStopsSamplingAndClearsEverything)
{
    MonitorHarness harness{"[General]\nnimbra.menuBar.items=cpu\n"};
    const auto monitor = harness.make(true);
    ASSERT_TRUE(monitor->isSampling());
    ASSERT_TRUE(waitUntil([&] { return monitor->ticksApplied() >= 1; }, patience));
    monitor->setPanelVisible(M::cpu, true);
    ASSERT_TRUE(monitor->snapshot());

    monitor->setMetric(M::cpu, false);
    EXPECT_FALSE(monitor->isSampling());
    EXPECT_FALSE(monitor->snapshot());
    EXPECT_EQ(monitor->history(), MetricHistory{});
    EXPECT_TRUE(monitor->openPanels().empty());
    EXPECT_FALSE(monitor->cpuLabel());
    // The empty text is written rather than the key removed: a removed key would bring the default
    // metrics back at the next start.
    EXPECT_EQ(harness.stored(SystemMonitor::menuBarMetricsKey), "");
    const std::uint64_t ticks = monitor->ticksApplied();
    // A read begun for the panel may still be out when the loop stops; these 100 ms give its
    // result time to arrive and be dropped.
    spinEventLoop(100);
    EXPECT_EQ(monitor->ticksApplied(), ticks) << "nothing is applied after the stop";
}

TEST(SystemMonitorSettingsTests, ShowingAMetricWakesARunningLoopAndStartsAStoppedOne)
{
    MonitorHarness harness{"[General]\nnimbra.menuBar.items=\n"};
    SystemMonitor::Configuration c = harness.configuration(true);
    c.idleInterval = 1h; // the loop sleeps until woken
    const auto monitor = harness.make(std::move(c));
    ASSERT_FALSE(monitor->isSampling());

    monitor->setMetric(M::cpu, true);
    EXPECT_TRUE(monitor->isSampling());
    EXPECT_FALSE(monitor->pendingPanelWakeup()) << "starting the loop is not a wake-up";
    ASSERT_TRUE(waitUntil([&] { return monitor->isSleeping(); }, patience));

    // A running loop is not started a second time; its pause is cut short, so the new metric need
    // not wait out the hour.
    monitor->setMetric(M::memory, true);
    EXPECT_TRUE(monitor->pendingPanelWakeup());
    EXPECT_FALSE(monitor->isSleeping()) << "the pause was cancelled";
    ASSERT_TRUE(waitUntil([&] { return monitor->ticksApplied() >= 2 && monitor->isSleeping(); }, patience));
    EXPECT_TRUE(monitor->memoryLabel());
}

TEST(SystemMonitorSettingsTests, PanelsChangeTheIntervalAndClosingTheDiskPanelForgetsItsHealthRead)
{
    MonitorHarness harness;
    const auto monitor = harness.make(false);
    EXPECT_EQ(monitor->currentSamplingInterval(), 5s);
    monitor->setPanelVisible(M::disk, true);
    EXPECT_EQ(monitor->currentSamplingInterval(), 2s);
    // The snapshot holds no health figures, yet the read counts as done: what matters is the scope
    // that was asked for while the panel is open.
    monitor->apply(SystemMetricsSnapshot{}, SystemMetricsScope::diskHealth, SystemMonitor::Clock::now(), false);
    EXPECT_TRUE(monitor->hasSampledDiskHealth());
    monitor->setPanelVisible(M::disk, false);
    EXPECT_FALSE(monitor->hasSampledDiskHealth());
    EXPECT_EQ(monitor->currentSamplingInterval(), 5s);
    EXPECT_EQ(harness.updates, 1) << "only the apply's commit; panels never call onUpdate";
}

TEST(SystemMonitorSettingsTests, ReloadTakesTheOtherProgramsChangesAndWakesOnlyForNewData)
{
    MonitorHarness harness{"[General]\nnimbra.menuBar.items=cpu,memory\nnimbra.menuBar.hiddenDetails=memoryBreakdown,cpuGpu\n"};
    SystemMonitor::Configuration c = harness.configuration(true);
    c.idleInterval = 1h;
    const auto monitor = harness.make(std::move(c));
    ASSERT_TRUE(waitUntil([&] { return monitor->isSleeping(); }, patience));
    (void)MenuBarItemRenderer::image(M::memory, QString("50%"), 1);
    // A second settings object on the same file plays the other program.
    QSettings other(harness.preferences.path(), QSettings::IniFormat);
    const auto reloadWith = [&](const QString& items, const QString& hidden) {
        other.setValue(SystemMonitor::menuBarMetricsKey, items);
        other.setValue(SystemMonitor::hiddenDetailsKey, hidden);
        other.setValue(AppLanguage::defaultsKey, "vi");
        // The order matters: other writes its values to the file, defaults then reads them in, and
        // only then can the reload see them.
        other.sync();
        harness.defaults->sync();
        monitor->reloadSettingsFromDefaults();
    };

    reloadWith("cpu,memory", "cpuGpu");
    EXPECT_FALSE(monitor->pendingPanelWakeup()) << "the breakdown is read with its metric anyway";
    EXPECT_EQ(monitor->language(), AppLanguage::vietnamese);

    // Taking a metric away needs no new data. Its label and its cached image go at once; the image
    // was drawn above just to have one to drop.
    reloadWith("cpu", "cpuGpu");
    EXPECT_FALSE(monitor->memoryLabel());
    EXPECT_EQ(MenuBarItemRenderer::cachedImageCount(M::memory), 0);
    EXPECT_FALSE(monitor->pendingPanelWakeup());

    reloadWith("cpu", "");
    EXPECT_TRUE(monitor->pendingPanelWakeup()) << "the GPU is sampled with the CPU metric";
    // The loop must sleep again first, so that the wake-up checked next belongs to the network
    // metric.
    ASSERT_TRUE(waitUntil([&] { return monitor->isSleeping(); }, patience));

    reloadWith("cpu,network", "");
    EXPECT_TRUE(monitor->pendingPanelWakeup());

    other.setValue(SystemMonitor::menuBarEnabledKey, false);
    reloadWith("cpu,network", "");
    EXPECT_FALSE(monitor->isSampling());
}

} // namespace
