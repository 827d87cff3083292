// What the in-use check costs: reading what every running process uses (ProcessUsageTable) and
// judging one item against it (ProcessesInUse), over generated proc trees (ProcessTableFixture.h)
// and this machine's own table.
#include "BenchmarkCache.h"
#include "ProcessTableFixture.h"

#include "NimbraCore/Infrastructure/Processes/ProcessesInUse.h"
#include "NimbraCore/Platform/Processes/ProcessUsageTable.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using ProcessTableFixture::processTable;

int processesOf(const benchmark::State& state)
{
    return BenchmarkSize::count(int(state.range(0)));
}

void BM_ReadProcessTable(benchmark::State& state)
{
    const ProcessUsageTable table(FileURL::fromNative(processTable(processesOf(state))), std::nullopt);
    for (auto _ : state) {
        const ProcessUsageReading reading = table.read();
        if (int(reading.processes.size()) != processesOf(state))
            state.SkipWithError("the table did not read whole");
    }
    state.SetItemsProcessed(state.iterations() * processesOf(state));
}

// What one item costs at removal time: the reading, the keys of what it holds, and the item judged.
void BM_JudgeOneItem(benchmark::State& state)
{
    const ProcessUsageTable table(FileURL::fromNative(processTable(processesOf(state))), std::nullopt);
    const FileURL item = FileURL::fromPath(QStringLiteral("/home/user/.local/share/program0"));
    for (auto _ : state) {
        if (!ProcessesInUse(table.read()).userOf(item))
            state.SkipWithError("the item was not found in use");
    }
}

// 100 processes that each name their program without a folder and carry a search path of 20,000
// folders, none of which holds it: each looks in no more than its budget of folders.
void BM_ReadTableOfHugeSearchPaths(benchmark::State& state)
{
    const int processes = BenchmarkSize::count(100);
    const ProcessUsageTable table(FileURL::fromNative(processTable(processes, BenchmarkSize::either(20'000, 200))),
                                  std::nullopt);
    for (auto _ : state) {
        if (int(table.read().processes.size()) != processes)
            state.SkipWithError("the table did not read whole");
    }
}

void BM_ReadThisMachinesTable(benchmark::State& state)
{
    const ProcessUsageTable table;
    std::size_t processes = 0;
    for (auto _ : state)
        processes = table.read().processes.size();
    state.counters["processes"] = double(processes);
}

BENCHMARK(BM_ReadProcessTable)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JudgeOneItem)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadTableOfHugeSearchPaths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadThisMachinesTable)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
