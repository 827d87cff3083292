#pragma once

#include "NimbraStatusKit/Popover/MetricPopoverViewController.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>
#include <vector>

// Samples of the kind a laptop gives, for the popover tests and pictures.
namespace PopoverFixtures {

inline SsdHealth ssd(std::int64_t percentageUsed = 3, std::uint64_t mediaErrors = 0, std::uint8_t criticalWarning = 0)
{
    SsdHealth::Fields f;
    f.model = QStringLiteral("Samsung SSD 980 PRO 1TB");
    f.firmwareRevision = QStringLiteral("5B2QGXA7");
    f.isInternal = true;
    f.criticalWarning = criticalWarning;
    f.temperatureCelsius = 38;
    f.availableSparePercent = 100;
    f.availableSpareThresholdPercent = 10;
    f.percentageUsed = percentageUsed;
    f.bytesRead = 48'300'000'000'000;
    f.bytesWritten = 31'700'000'000'000;
    f.powerCycles = 1'204;
    f.powerOnHours = 5'873;
    f.unsafeShutdowns = 41;
    f.mediaErrors = mediaErrors;
    return SsdHealth(f);
}

inline BatteryHealth batteryHealth(BatteryHealthSource source = BatteryHealthSource::ioKit, std::int64_t amperage = -1250)
{
    BatteryHealth::Fields f;
    f.condition = BatteryCondition::normal;
    f.maximumCapacityPercent = 88;
    f.capacitySource = source;
    f.cycleCount = 412;
    f.designCycleCount = 1000;
    f.maxCapacityMah = 4'620;
    f.designCapacityMah = 5'250;
    f.temperatureCelsius = 31.4;
    f.voltageMillivolts = 12'000;
    f.amperageMilliamps = amperage;
    f.adapterWatts = 65;
    return BatteryHealth(f);
}

inline SystemMetricsSnapshot laptop()
{
    SystemMetricsSnapshot s;
    s.cpu = CpuBreakdown{0.31, 0.11};
    s.coreUsage = {0.82, 0.64, 0.41, 0.33, 0.12, 0.08, 0.05, 0.0, 0.21, 0.17};
    s.processCount = 412;
    // What a Linux driver reports: no renderer or tiler shares.
    s.gpu = GpuStatus(0.27, std::nullopt, std::nullopt, 1'610'000'000, QStringLiteral("Intel Iris Xe Graphics"), 96);
    s.fans = {FanStatus(0, 2140, 1200, 5700), FanStatus(1, 0, 1200, 5700)};
    s.temperatures = {{"CPU Package id 0", 61.4}, {"CPU Core 0", 58}, {"CPU Core 1", 63}, {"SSD Composite", 41},
                      {"iwlwifi_1", 44}, {"Battery", 31}, {"acpitz", 52}, {"pch_cannonlake", 55},
                      {"CPU Core 2", 60}, {"CPU Core 3", 57}, {"GPU edge", 49}};
    s.diskReadPerSecond = 4'200'000;
    s.diskWritePerSecond = 870'000;
    s.memory = MemoryBreakdown{.usedBytes = 8'700'000'000,
                               .appBytes = 6'100'000'000,
                               .sharedBytes = 700'000'000,
                               .kernelBytes = 1'900'000'000,
                               .cachedBytes = 5'300'000'000,
                               .freeBytes = 2'000'000'000};
    s.memoryTotalBytes = 16'000'000'000;
    s.swapUsedBytes = 512'000'000;
    s.networkReceivedPerSecond = 1'540'000;
    s.networkSentPerSecond = 20'000;
    s.activeInterfaces = {QStringLiteral("wlp0s20f3"), QStringLiteral("tailscale0")};
    s.disk = VolumeSpaceSnapshot{994'662'584'320, 287'104'000'000, 0};
    s.ssdHealth = ssd();
    s.battery = BatteryStatus(0.85, false, false, 254, batteryHealth());
    s.uptime = 273'840;
    s.loadAverage = {1.52, 1.23, 0.98};
    return s;
}

// A history that climbs and falls, 60 points per series.
inline void fillHistory(SystemMonitor& monitor)
{
    for (int i = 0; i < 60; ++i) {
        const double wave = 0.5 + 0.4 * std::sin(i / 6.0);
        monitor.appendHistoryValues({.cpu = wave * 0.6, .gpu = wave * 0.4, .memory = 0.55 + wave * 0.1,
                                     .download = wave * 2e6, .upload = wave * 3e5, .diskRead = (i % 7) * 6e5,
                                     .diskWrite = (i % 5) * 2e5});
    }
}

struct TopProcessCalls {
    std::atomic<int> reads{0};
};

// A hybrid processor of ten CPUs and a process list that answers at once.
inline MetricPopoverViewController::Sources sources(std::shared_ptr<TopProcessCalls> calls = {})
{
    MetricPopoverViewController::Sources s;
    s.topology = CoreTopology{4, 6};
    s.kinds = {CoreKind::performance, CoreKind::performance, CoreKind::performance, CoreKind::performance,
               CoreKind::efficiency,  CoreKind::efficiency,  CoreKind::efficiency,  CoreKind::efficiency,
               CoreKind::efficiency,  CoreKind::efficiency};
    s.topProcesses = [calls](TopProcessReader::Order order, int limit, std::stop_token) {
        if (calls)
            ++calls->reads;
        std::vector<TopProcess> list = {{2211, "firefox-esr", 23.4, 1'210'000'000},
                                        {1540, "gnome-shell", 12.34, 402'000'000},
                                        {3102, "code", 7.9, 988'000'000},
                                        {998, "Xwayland", 3.1, 96'000'000},
                                        {4410, "pipewire-pulse", 0.04, 21'000'000}};
        if (order == TopProcessReader::Order::memory)
            std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.residentBytes > b.residentBytes; });
        list.resize(std::min<std::size_t>(list.size(), static_cast<std::size_t>(limit)));
        return list;
    };
    return s;
}

// A popover in one of the states a user meets, for the pictures and the language walk.
struct Scene {
    StatusMetric metric;
    // None: before the first sample.
    std::optional<SystemMetricsSnapshot> sample;
    // Names the picture.
    QString name;
    // The preferences file, for hidden sections.
    QByteArray ini;
    bool hasGraphicsCard = true;
    DiskKind diskKind = DiskKind::solidState; // the sample laptop's NVMe drive
};

// Every popover with a sample and before the first one, and the states with their own texts.
inline std::vector<Scene> scenes()
{
    SystemMetricsSnapshot charging = laptop();
    charging.battery = BatteryStatus(0.64, true, true, 48, batteryHealth(BatteryHealthSource::macOS, 2100));
    SystemMetricsSnapshot worn = laptop();
    worn.ssdHealth = ssd(86, 3, 0x1);
    worn.gpu.reset();
    worn.fans.clear();
    std::vector<Scene> list;
    for (StatusMetric metric : StatusMetrics::allCases) {
        list.push_back({metric, laptop(), rawValue(metric), {}});
        list.push_back({metric, std::nullopt, rawValue(metric) + QStringLiteral("-waiting"), {}});
    }
    list.push_back({StatusMetric::battery, charging, QStringLiteral("battery-charging"), {}});
    list.push_back({StatusMetric::disk, worn, QStringLiteral("disk-worn"), {}});
    // A spinning disk without a health log, on ext4 with the blocks it keeps for root.
    SystemMetricsSnapshot spinning = laptop();
    spinning.ssdHealth.reset();
    spinning.disk = VolumeSpaceSnapshot{268'000'000'000, 42'000'000'000, 0, 166'000'000'000};
    list.push_back({StatusMetric::disk, spinning, QStringLiteral("disk-spinning"), {}, true, DiskKind::other});
    // A fast link both ways: the headline steps down rather than being cut.
    SystemMetricsSnapshot fast = laptop();
    fast.networkReceivedPerSecond = 123'440'000;
    fast.networkSentPerSecond = 567'800'000;
    list.push_back({StatusMetric::network, fast, QStringLiteral("network-fast"), {}});
    list.push_back({StatusMetric::cpu, worn, QStringLiteral("cpu-nogpu-nofans"), {}});
    list.push_back({StatusMetric::cpu, worn, QStringLiteral("cpu-nocard"), {}, false});
    list.push_back({StatusMetric::cpu, laptop(), QStringLiteral("cpu-trimmed"),
                    "[General]\nnimbra.menuBar.hiddenDetails=\"cpuGraph,cpuSystemInfo,cpuProcesses\"\n"});
    return list;
}

} // namespace PopoverFixtures
