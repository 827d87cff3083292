// What reading a log folder to its last file costs beside measuring it: a folder of N text logs of
// 8 KiB each, spread over dated subfolders of 25 as code editors keep them, warm cache. The ratio
// and the time per file at the limit AppLogCleaner::maximumCheckedEntries are the figures its limit
// rests on. Then a rotated gzip log whose text fills TextFileSample::gzipReadLimit, read to its
// last member: the most one compressed log costs. Reading the folder's lines for a conversation as
// well shows what that adds to a log that would be ticked. The folders live in log-folders of the
// benchmarks' cache folder (BenchmarkCache.h).
#include "BenchmarkCache.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Files/Reading/TextFileSample.h"
#include "NimbraCore/Scanners/Logs/AppLogCleaner.h"
#include "NimbraCore/Scanners/Logs/LogTreeReading.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <zlib.h>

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

// The same, each file's beginning also read for a conversation, as a log about to be ticked is.
void BM_ReadLogFolderAndItsLinesToItsEnd(benchmark::State& state)
{
    const FileURL folder = FileURL::fromNative(logFolder(filesOf(state)));
    constexpr int deepestLevel = 16;
    for (auto _ : state) {
        const auto reading =
            LogTreeReading::read(folder, true, AppLogCleaner::maximumCheckedEntries, deepestLevel, false, true);
        if (reading.contents != LogTreeReading::Contents::text)
            state.SkipWithError("the folder did not read as a program's own text to its end");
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

// A gzip log of `bytes` of text lines in one member, made unless it is there.
std::string gzipLog(std::int64_t bytes)
{
    const std::string path = BenchmarkCache::folder() + "/log-folders/rotated-" + std::to_string(bytes) + ".log.gz";
    if (std::filesystem::exists(path))
        return path;
    std::filesystem::create_directories(BenchmarkCache::folder() + "/log-folders");
    const std::string partial = path + ".partial";
    gzFile out = gzopen(partial.c_str(), "wb6");
    if (out == nullptr)
        return partial;
    for (std::int64_t written = 0, i = 0; written < bytes - 100; ++i) {
        const std::string line = "2024-01-01 09:30:00.000 [info] frame " + std::to_string(i) + " drawn in 16 ms\n";
        gzwrite(out, line.data(), unsigned(line.size()));
        written += std::int64_t(line.size());
    }
    gzclose(out);
    std::filesystem::rename(partial, path);
    return path;
}

void BM_JudgeGzipLogToItsEnd(benchmark::State& state)
{
    const std::int64_t bytes = BenchmarkSize::either<std::int64_t>(TextFileSample::gzipReadLimit, 64 * 1024);
    const FileURL log = FileURL::fromNative(gzipLog(bytes));
    for (auto _ : state) {
        if (AppLogCleaner::contentsOf(log, false) != AppLogCleaner::LogContents::text)
            state.SkipWithError("the log did not read as text to its end");
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The largest folder read to its end: its files and subfolders stay within the limit.
constexpr int filesAtTheLimit = AppLogCleaner::maximumCheckedEntries - AppLogCleaner::maximumCheckedEntries / 25 - 1;

BENCHMARK(BM_ReadLogFolderToItsEnd)->Arg(100)->Arg(filesAtTheLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLogFolderAndItsLinesToItsEnd)
    ->Arg(100)
    ->Arg(filesAtTheLimit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MeasureLogFolder)->Arg(100)->Arg(filesAtTheLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JudgeGzipLogToItsEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
