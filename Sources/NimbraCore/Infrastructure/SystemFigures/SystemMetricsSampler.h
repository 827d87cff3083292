#pragma once

#include "NimbraCore/Infrastructure/SystemFigures/ProcessorDetailReader.h"
#include "NimbraCore/Infrastructure/SystemFigures/SystemCounterReader.h"
#include "NimbraCore/Infrastructure/SystemFigures/SystemMetricsMath.h"
#include "NimbraCore/Models/Hardware/HardwareSensors.h"
#include "NimbraCore/Models/Metrics/SystemMetricsScope.h"
#include "NimbraCore/Models/Metrics/SystemMetricsSnapshot.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"

#include <functional>
#include <memory>
#include <optional>

// Turns the machine's cumulative counters into one SystemMetricsSnapshot. Shares and rates need two
// readings, so the sampler keeps the previous reading of each counter (its baselines) between
// samples; the first sample of a counter, and the first after its baseline was dropped, has no
// share or rate. A plain value: copy it to a worker, sample there, and take the copy back; one
// thread uses one copy at a time. Never fails: a counter that cannot be read leaves its figure out.
class SystemMetricsSampler {
public:
    // Where the counters come from; the live sources by default.
    struct Sources {
        SystemCounterReader counters;
        ProcessorDetailReader processors;
        // The home folder's volume, purgeable space included when asked; none when unreadable.
        std::function<std::optional<VolumeSpaceSnapshot>(bool includePurgeable)> homeVolume;

        [[nodiscard]] static Sources live();
    };

    SystemMetricsSampler();
    explicit SystemMetricsSampler(Sources sources);

    // Reads what the scope names, computes shares and rates against the baselines and stores the
    // new readings as baselines. The CPU, per-core, network and disk baselines of members outside
    // the scope survive only when `retaining` holds them; the sensors' values are copied for the
    // members of the scope. Fields outside the scope stay absent or empty.
    [[nodiscard]] SystemMetricsSnapshot sample(const HardwareSensors& sensors, SystemMetricsScope scope,
                                               SystemMetricsScope retaining = {});

    [[nodiscard]] const std::optional<CpuTicks>& lastTicks() const noexcept { return lastTicks_; }
    [[nodiscard]] const QList<CpuTicks>& lastCoreTicks() const noexcept { return lastCoreTicks_; }
    [[nodiscard]] const std::optional<NetworkCounters>& lastNetwork() const noexcept { return lastNetwork_; }
    [[nodiscard]] const std::optional<DiskIOCounter>& lastDiskIO() const noexcept { return lastDiskIO_; }

private:
    void sampleCpu(SystemMetricsSnapshot& snapshot, SystemMetricsScope scope, SystemMetricsScope retaining);
    void sampleNetwork(SystemMetricsSnapshot& snapshot, double uptime, SystemMetricsScope scope,
                       SystemMetricsScope retaining);
    void sampleDisk(SystemMetricsSnapshot& snapshot, const std::optional<DiskIOCounter>& reading, double uptime,
                    SystemMetricsScope scope, SystemMetricsScope retaining);
    [[nodiscard]] static SystemMetricsSnapshot baseSnapshot(const Sources& sources, const HardwareSensors& sensors,
                                                            SystemMetricsScope scope, double uptime);

    std::shared_ptr<const Sources> sources_;
    std::optional<CpuTicks> lastTicks_;
    QList<CpuTicks> lastCoreTicks_;
    std::optional<NetworkCounters> lastNetwork_;
    std::optional<double> lastNetworkUptime_;
    std::optional<DiskIOCounter> lastDiskIO_;
    std::optional<double> lastDiskIOUptime_;
};
