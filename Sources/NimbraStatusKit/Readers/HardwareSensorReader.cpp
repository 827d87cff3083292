/*
 * Maps the parts of a scope to stored reader functions and gathers their results in one value.
 * forRoots() builds the functions for a set of system roots, read() runs the selected ones one
 * after another on the calling thread, and shared() holds the instance for the live roots, which
 * liveFunction() wraps.
 */
#include "NimbraStatusKit/Readers/HardwareSensorReader.h"

#include "NimbraStatusKit/Readers/BatteryStatusReader.h"
#include "NimbraStatusKit/Readers/DiskIOReader.h"
#include "NimbraStatusKit/Readers/GpuStatsReader.h"
#include "NimbraStatusKit/Readers/SmcFanReader.h"
#include "NimbraStatusKit/Readers/SsdHealthReader.h"
#include "NimbraStatusKit/Readers/ThermalSensorReader.h"

namespace {

using Scope = SystemMetricsScope;

} // namespace

HardwareSensorReader::Readers HardwareSensorReader::Readers::forRoots(const SystemRoots& roots)
{
    // Held by shared pointer because copying a std::function copies what it captured: all copies
    // of these readers must reach the same kept sensor list.
    const auto thermal = std::make_shared<ThermalSensorReader>(roots.sys);
    SsdHealthReader::Options ssd = SsdHealthReader::Options::live();
    // Without this the SSD reader would keep the roots of the live options instead of those passed
    // in.
    ssd.roots = roots;
    // The entries fill the struct by position, so they must follow the order of its fields.
    return {
        [battery = BatteryStatusReader(roots.sys)](bool includeHealth) { return battery.read(includeHealth); },
        [gpu = GpuStatsReader(roots.sys)] { return gpu.read(); },
        [fans = SmcFanReader(roots.sys)] { return fans.read(); },
        [thermal](bool cpuOnly) { return thermal->read(cpuOnly); },
        [disks = DiskIOReader(roots)] { return disks.read(); },
        [reader = SsdHealthReader(std::move(ssd))] { return reader.read(); },
    };
}

HardwareSensorReader::HardwareSensorReader(Readers readers) : readers_(std::move(readers)) {}

HardwareSensors HardwareSensorReader::read(SystemMetricsScope scope) const
{
    HardwareSensors sensors;
    // An empty function is skipped, since calling it would throw, and its field keeps its default;
    // the same holds for each reader below.
    if (scope.intersects(Scope::battery | Scope::batteryHealth) && readers_.battery)
        sensors.battery = readers_.battery(scope.contains(Scope::batteryHealth));
    if (scope.contains(Scope::gpu) && readers_.gpu)
        sensors.gpu = readers_.gpu();
    if (scope.contains(Scope::fans) && readers_.fans)
        sensors.fans = readers_.fans();
    // The reader's argument means "CPU only", hence the negation. With both scope bits set,
    // allTemperatures wins.
    if (scope.intersects(Scope::temperature | Scope::allTemperatures) && readers_.temperatures)
        sensors.temperatures = readers_.temperatures(!scope.contains(Scope::allTemperatures));
    if (scope.contains(Scope::diskIO) && readers_.diskIO)
        sensors.diskIO = readers_.diskIO();
    if (scope.contains(Scope::diskHealth) && readers_.ssdHealth)
        sensors.ssdHealth = readers_.ssdHealth();
    return sensors;
}

const HardwareSensorReader& HardwareSensorReader::shared()
{
    // Built on first use; the language makes this initialisation thread-safe, so simultaneous
    // first callers get one reader.
    static const HardwareSensorReader reader(Readers::forRoots(SystemRoots::live()));
    return reader;
}

std::function<HardwareSensors(SystemMetricsScope)> HardwareSensorReader::liveFunction()
{
    return [](SystemMetricsScope scope) { return shared().read(scope); };
}
