// Spawn overhead of a trivial command, and the time to drain a child that writes far more than the
// capture limit (the runner keeps reading past the cap, so the child never blocks).
#include "BenchmarkSize.h"

#include "NimbraCore/Platform/Processes/ProcessRunner.h"

#include <benchmark/benchmark.h>

namespace {

ProcessOutput runDirect(const char* executable, std::vector<std::string> arguments)
{
    ProcessRunOptions options;
    options.executableURL = FileURL::fromPath(QString::fromLatin1(executable));
    options.arguments = std::move(arguments);
    options.timeout = std::chrono::seconds(60);
    return ProcessRunner::run(options, {}, {});
}

void BM_SpawnTrivialCommand(benchmark::State& state)
{
    for (auto _ : state) {
        const ProcessOutput output = runDirect("/bin/true", {});
        benchmark::DoNotOptimize(output.exitCode);
    }
}
BENCHMARK(BM_SpawnTrivialCommand)->Unit(benchmark::kMicrosecond);

void BM_DrainOutput(benchmark::State& state)
{
    const std::int64_t bytes = state.range(0) * 1024 * 1024;
    for (auto _ : state) {
        const ProcessOutput output = runDirect("/usr/bin/head", {"-c", std::to_string(bytes), "/dev/zero"});
        benchmark::DoNotOptimize(output.stdoutText.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DrainOutput)
    ->Apply([](benchmark::internal::Benchmark* b) { BenchmarkSize::sizes(b, {1, 16, 100}); })
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
