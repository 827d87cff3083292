// What reading a log folder to its last file costs beside measuring it: a folder of N text logs of
// 8 KiB each, spread over dated subfolders of 25 as code editors keep them, warm cache. The ratio
// and the time per file at the limit AppLogCleaner::maximumCheckedEntries are the figures its limit
// rests on. The folders live in log-folders of the benchmarks' cache folder (BenchmarkCache.h).
#include "BenchmarkCache.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Scanners/Logs/AppLogCleaner.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A folder of `files` text logs, made unless its marker says it is complete.
std::string logFolder(int files)
{
    const std::string folder = BenchmarkCache::folder() + "/log-folders/" + std::to_string(files);
    const std::string marker = folder + ".complete";
    if (std::filesystem::exists(marker))
        return folder + "/logs";
    std::filesystem::remove_all(folder);
    const std::string line = "2024-01-01 09:30:00.000 [info] window opened, extension host started\n";
    std::string text;
    while (text.size() < 8192)
        text += line;
    for (int i = 0; i < files; ++i) {
        const std::string session = folder + "/logs/2024010" + std::to_string(i / 25) + "T093000";
        std::filesystem::create_directories(session);
        std::ofstream(session + "/window" + std::to_string(i % 25) + ".log") << text;
    }
    std::ofstream(marker) << files << "\n";
    return folder + "/logs";
}

int filesOf(const benchmark::State& state)
{
    return BenchmarkSize::count(int(state.range(0)));
}

void BM_ReadLogFolderToItsEnd(benchmark::State& state)
{
    const FileURL folder = FileURL::fromNative(logFolder(filesOf(state)));
    for (auto _ : state) {
        if (AppLogCleaner::contentsOf(folder, true) != AppLogCleaner::LogContents::text)
            state.SkipWithError("the folder did not read as text to its end");
    }
    state.SetItemsProcessed(state.iterations() * filesOf(state));
}

void BM_MeasureLogFolder(benchmark::State& state)
{
    const FileURL folder = FileURL::fromNative(logFolder(filesOf(state)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ApfsSizeCalculator::measureAllocatedBytes(folder));
    state.SetItemsProcessed(state.iterations() * filesOf(state));
}

// The largest folder read to its end: its files and subfolders stay within the limit.
constexpr int filesAtTheLimit = AppLogCleaner::maximumCheckedEntries - AppLogCleaner::maximumCheckedEntries / 25 - 1;

BENCHMARK(BM_ReadLogFolderToItsEnd)->Arg(100)->Arg(filesAtTheLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeasureLogFolder)->Arg(100)->Arg(filesAtTheLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
