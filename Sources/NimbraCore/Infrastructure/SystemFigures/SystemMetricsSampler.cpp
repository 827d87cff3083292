/*
 * Builds a snapshot in steps: figures that need no history come first, then CPU, network and disk
 * figures are set against the previous readings, and the sensors' values are copied in. Each
 * baseline step follows the same path: compute from the old reading, then replace it with the new
 * one. A member outside the scope keeps its baseline only if it is being retained. Network and
 * disk baselines carry their own uptime, because either may have been skipped in samples where the
 * other was taken.
 */
#include "NimbraCore/Infrastructure/SystemFigures/SystemMetricsSampler.h"

#include "NimbraCore/Infrastructure/SystemFigures/VolumeSpaceMonitor.h"

#include <QDir>

#include <algorithm>
#include <exception>

namespace {

using Scope = SystemMetricsScope;

} // namespace

SystemMetricsSampler::Sources SystemMetricsSampler::Sources::live()
{
    Sources sources{SystemCounterReader(), ProcessorDetailReader(), {}};
    // Turns an exception from the volume query into none, so that an unreadable home volume costs
    // the sample only its disk figure.
    sources.homeVolume = [](bool includePurgeable) -> std::optional<VolumeSpaceSnapshot> {
        try {
            return VolumeSpaceMonitor::snapshot(FileURL::fromPath(QDir::homePath()), includePurgeable);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    return sources;
}

SystemMetricsSampler::SystemMetricsSampler() : SystemMetricsSampler(Sources::live()) {}

// Copies of a sampler share these constant sources through the pointer, while each copy has its
// own baselines.
SystemMetricsSampler::SystemMetricsSampler(Sources sources)
    : sources_(std::make_shared<const Sources>(std::move(sources)))
{
}

SystemMetricsSnapshot SystemMetricsSampler::sample(const HardwareSensors& sensors, SystemMetricsScope scope,
                                                   SystemMetricsScope retaining)
{
    // One uptime stamps every rate of this sample.
    const double uptime = sources_->counters.uptime();
    SystemMetricsSnapshot snapshot = baseSnapshot(*sources_, sensors, scope, uptime);
    sampleCpu(snapshot, scope, retaining);
    if (scope.contains(Scope::cpuSystemInfo))
        snapshot.processCount = sources_->processors.processCount();
    sampleNetwork(snapshot, uptime, scope, retaining);
    sampleDisk(snapshot, sensors.diskIO, uptime, scope, retaining);
    if (scope.contains(Scope::gpu))
        snapshot.gpu = sensors.gpu;
    if (scope.contains(Scope::fans))
        snapshot.fans = sensors.fans;
    if (scope.contains(Scope::diskHealth))
        snapshot.ssdHealth = sensors.ssdHealth;
    // Either member asks for the same list, so one of them is enough.
    if (scope.intersects(Scope::temperature | Scope::allTemperatures))
        snapshot.temperatures = sensors.temperatures;
    return snapshot;
}

SystemMetricsSnapshot SystemMetricsSampler::baseSnapshot(const Sources& sources, const HardwareSensors& sensors,
                                                         SystemMetricsScope scope, double uptime)
{
    // Installed memory is always part of a sample, so meminfo is read once for all three figures.
    const auto memory = sources.counters.memoryFigures();
    SystemMetricsSnapshot snapshot;
    snapshot.memoryTotalBytes = memory.totalBytes;
    if (scope.contains(Scope::memory))
        snapshot.memory = memory.memory;
    if (scope.contains(Scope::memorySwap)) {
        snapshot.swapUsedBytes = memory.swapUsedBytes;
        snapshot.swapTotalBytes = memory.swapTotalBytes;
    }
    // The function may be unset in hand-made sources, and calling an empty std::function throws.
    if (scope.contains(Scope::diskCapacity) && sources.homeVolume)
        snapshot.disk = sources.homeVolume(scope.contains(Scope::diskPurgeable));
    if (scope.intersects(Scope::battery | Scope::batteryHealth))
        snapshot.battery = sensors.battery;
    if (scope.contains(Scope::cpuSystemInfo))
        snapshot.loadAverage = sources.counters.loadAverage();
    // Set whatever the scope says, like the installed memory.
    snapshot.uptime = uptime;
    return snapshot;
}

void SystemMetricsSampler::sampleCpu(SystemMetricsSnapshot& snapshot, SystemMetricsScope scope,
                                     SystemMetricsScope retaining)
{
    const bool host = scope.contains(Scope::cpu);
    const bool cores = scope.contains(Scope::perCoreCpu);
    // Both figures come from one reading of stat, which the kernel builds afresh on every open.
    const auto stat = host || cores ? sources_->counters.cpuStat() : SystemCounterReader::CpuStat{};
    if (host) {
        // If the host line is missing, the old baseline stays, and the next good reading gives a
        // share over the longer span.
        if (stat.host) {
            if (lastTicks_)
                snapshot.cpu = SystemMetricsMath::cpuBreakdown(*lastTicks_, *stat.host);
            // Must follow the computation; stored earlier, the reading would be compared with
            // itself and give no share.
            lastTicks_ = stat.host;
        }
    } else if (!retaining.contains(Scope::cpu)) {
        lastTicks_.reset();
    }
    if (cores) {
        // On the first sample, or when a CPU goes offline and 8 entries become 7, usage is left
        // out. The new list still becomes the baseline, so the next sample of the same length has
        // usage again.
        if (stat.cores.size() == lastCoreTicks_.size())
            snapshot.coreUsage = SystemMetricsMath::coreUsage(lastCoreTicks_, stat.cores);
        lastCoreTicks_ = stat.cores;
    } else if (!retaining.contains(Scope::perCoreCpu)) {
        lastCoreTicks_.clear();
    }
}

void SystemMetricsSampler::sampleNetwork(SystemMetricsSnapshot& snapshot, double uptime, SystemMetricsScope scope,
                                         SystemMetricsScope retaining)
{
    if (!scope.contains(Scope::network)) {
        // A retained baseline keeps its old uptime, so the next rate is an average over the whole
        // gap. The reading and its uptime are dropped together because a rate needs both.
        if (!retaining.contains(Scope::network)) {
            lastNetwork_.reset();
            lastNetworkUptime_.reset();
        }
        return;
    }
    NetworkCounters reading = sources_->counters.networkCounters();
    snapshot.activeInterfaces = reading.keys();
    // The keys of a QHash come in no fixed order; sorting keeps the list stable between samples.
    std::sort(snapshot.activeInterfaces.begin(), snapshot.activeInterfaces.end());
    if (lastNetwork_ && lastNetworkUptime_) {
        // With uptimes of 100 and 102 seconds and 4096 bytes received in between, the rate is 2048
        // bytes per second.
        if (const auto rates = SystemMetricsMath::networkRates(*lastNetwork_, reading, uptime - *lastNetworkUptime_)) {
            snapshot.networkReceivedPerSecond = rates->first;
            snapshot.networkSentPerSecond = rates->second;
        }
    }
    // The reading is moved away here, so the names and rates must be taken from it before this
    // point.
    lastNetwork_ = std::move(reading);
    lastNetworkUptime_ = uptime;
}

void SystemMetricsSampler::sampleDisk(SystemMetricsSnapshot& snapshot, const std::optional<DiskIOCounter>& reading,
                                      double uptime, SystemMetricsScope scope, SystemMetricsScope retaining)
{
    if (!scope.contains(Scope::diskIO)) {
        if (!retaining.contains(Scope::diskIO)) {
            lastDiskIO_.reset();
            lastDiskIOUptime_.reset();
        }
        return;
    }
    if (lastDiskIO_ && lastDiskIOUptime_ && reading) {
        if (const auto rates = SystemMetricsMath::diskRates(*lastDiskIO_, *reading, uptime - *lastDiskIOUptime_)) {
            snapshot.diskReadPerSecond = rates->first;
            snapshot.diskWritePerSecond = rates->second;
        }
    }
    // A missing reading is stored as well and clears the baseline, so a rate needs valid readings
    // in two successive disk samples.
    lastDiskIO_ = reading;
    lastDiskIOUptime_ = uptime;
}
