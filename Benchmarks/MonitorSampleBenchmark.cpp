// One full sample of every monitor reader: the counters and shares of the sampler, every hardware
// reader (battery with health, GPU, fans, all temperatures, disk counters, NVMe health) and the top
// processes. The helper takes such a sample at every tick, so the goal is under 2 ms. /proc is read
// live; this machine's /sys may lack the hardware, so the hardware readers also run on the trees of
// a laptop and a desktop written in the kernel's formats.
#include "NimbraCore/Infrastructure/SystemFigures/SystemMetricsSampler.h"
#include "NimbraCore/Infrastructure/SystemFigures/TopProcessReader.h"
#include "NimbraStatusKit/Readers/HardwareSensorReader.h"
#include "NimbraStatusKit/Readers/SsdHealthReader.h"
#include "TestSupport/MachineTree.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// A tree per machine kind in a temporary folder, removed when the benchmark ends.
class TemporaryMachine {
public:
    explicit TemporaryMachine(const std::function<void(const MachineTree&)>& build)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-machine-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        build(MachineTree(root_));
    }
    ~TemporaryMachine() { std::filesystem::remove_all(root_); }

    [[nodiscard]] SystemRoots roots() const { return SystemRoots::under(FileURL::fromNative(root_)); }

private:
    std::string root_;
};

HardwareSensorReader hardwareOn(const SystemRoots& roots)
{
    auto readers = HardwareSensorReader::Readers::forRoots(roots);
    SsdHealthReader::Options ssd;
    ssd.roots = roots;
    // A drive that answers at once, as for the administrator.
    ssd.logPage = [](const FileURL&) { return SsdHealthReader::LogPageAttempt{QByteArray(512, '\1'), 0}; };
    readers.ssdHealth = [reader = SsdHealthReader(ssd)] { return reader.read(); };
    return HardwareSensorReader(std::move(readers));
}

// Every reader once: the hardware, the sampler's counters and the top processes. The process list
// is read in memory order, which scans the same files as a CPU-ordered read but never waits for
// a second reading.
void fullSample(benchmark::State& state, const HardwareSensorReader& hardware)
{
    SystemMetricsSampler sampler;
    TopProcessReader processes;
    for (auto _ : state) {
        const HardwareSensors sensors = hardware.read(SystemMetricsScope::all);
        const SystemMetricsSnapshot snapshot = sampler.sample(sensors, SystemMetricsScope::all, SystemMetricsScope::all);
        benchmark::DoNotOptimize(snapshot.memoryTotalBytes);
        benchmark::DoNotOptimize(processes.read(TopProcessReader::Order::memory, 5).size());
    }
}

const TemporaryMachine& laptop()
{
    static const TemporaryMachine machine(MachineTrees::intelLaptop);
    return machine;
}

const TemporaryMachine& desktop()
{
    static const TemporaryMachine machine(MachineTrees::amdDesktop);
    return machine;
}

void BM_FullSampleOnThisMachine(benchmark::State& state)
{
    fullSample(state, HardwareSensorReader::shared());
}
BENCHMARK(BM_FullSampleOnThisMachine)->Unit(benchmark::kMicrosecond);

void BM_FullSampleWithLaptopHardware(benchmark::State& state)
{
    fullSample(state, hardwareOn(laptop().roots()));
}
BENCHMARK(BM_FullSampleWithLaptopHardware)->Unit(benchmark::kMicrosecond);

void BM_FullSampleWithDesktopHardware(benchmark::State& state)
{
    fullSample(state, hardwareOn(desktop().roots()));
}
BENCHMARK(BM_FullSampleWithDesktopHardware)->Unit(benchmark::kMicrosecond);

// The parts on their own.
void BM_CountersOnThisMachine(benchmark::State& state)
{
    SystemMetricsSampler sampler;
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.sample({}, SystemMetricsScope::all, SystemMetricsScope::all).memoryTotalBytes);
}
BENCHMARK(BM_CountersOnThisMachine)->Unit(benchmark::kMicrosecond);

void BM_HardwareOfTheLaptop(benchmark::State& state)
{
    const auto hardware = hardwareOn(laptop().roots());
    for (auto _ : state)
        benchmark::DoNotOptimize(hardware.read(SystemMetricsScope::all).temperatures.size());
}
BENCHMARK(BM_HardwareOfTheLaptop)->Unit(benchmark::kMicrosecond);

void BM_TopProcessesOnThisMachine(benchmark::State& state)
{
    TopProcessReader processes;
    for (auto _ : state)
        benchmark::DoNotOptimize(processes.read(TopProcessReader::Order::memory, 5).size());
    state.counters["processes"] = double(ProcessorDetailReader().processCount().value_or(0));
}
BENCHMARK(BM_TopProcessesOnThisMachine)->Unit(benchmark::kMicrosecond);

// The regular tick of the menu bar: CPU, memory and disk figures only.
void BM_MenuBarTick(benchmark::State& state)
{
    SystemMetricsSampler sampler;
    const SystemMetricsScope scope = SystemMetricsScope::cpu | SystemMetricsScope::memory | SystemMetricsScope::diskCapacity;
    for (auto _ : state) {
        const auto snapshot = sampler.sample(HardwareSensorReader::shared().read(scope), scope);
        benchmark::DoNotOptimize(snapshot.memoryTotalBytes);
    }
}
BENCHMARK(BM_MenuBarTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
