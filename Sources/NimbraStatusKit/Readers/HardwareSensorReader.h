#pragma once

#include "NimbraCore/Models/Hardware/HardwareSensors.h"
#include "NimbraCore/Models/Metrics/SystemMetricsScope.h"
#include "NimbraCore/Platform/Places/SystemRoots.h"

#include <functional>
#include <memory>
#include <optional>

// The one entry through which a sampling tick reads hardware: for a scope it runs exactly the
// readers the scope asks for and returns their results together; every other field stays empty.
// The counters the sampler reads itself (CPU, memory, capacity, network) need nothing here.
// Blocks while the readers do (the SSD reader longest): call it from a worker. Safe from any
// thread; missing hardware leaves its field empty, nothing throws.
class HardwareSensorReader {
public:
    struct Readers {
        std::function<std::optional<BatteryStatus>(bool includeHealth)> battery;
        std::function<std::optional<GpuStatus>()> gpu;
        std::function<QList<FanStatus>()> fans;
        std::function<QList<TemperatureReading>(bool cpuOnly)> temperatures;
        std::function<std::optional<DiskIOCounter>()> diskIO;
        std::function<std::optional<SsdHealth>()> ssdHealth;

        // The readers of the machine below these roots; they share one temperature reader, whose
        // sensor list is kept between reads.
        [[nodiscard]] static Readers forRoots(const SystemRoots& roots);
    };

    explicit HardwareSensorReader(Readers readers);

    // Battery with `battery` or `batteryHealth` (with health only for the latter), GPU with `gpu`,
    // fans with `fans`, temperatures with `temperature` (CPU sensors only) or `allTemperatures`
    // (every sensor), disk counters with `diskIO`, SSD health with `diskHealth`.
    [[nodiscard]] HardwareSensors read(SystemMetricsScope scope) const;
    [[nodiscard]] HardwareSensors read() const { return read(SystemMetricsScope::all); }

    // The live reader of this process.
    [[nodiscard]] static const HardwareSensorReader& shared();
    // shared().read as a function, the shape the monitor takes.
    [[nodiscard]] static std::function<HardwareSensors(SystemMetricsScope)> liveFunction();

private:
    Readers readers_;
};
