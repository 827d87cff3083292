// Permanent removal of a node_modules-shaped tree (see RemovalTreeFixture.h) through the guarded
// removal, as the project-artifact cleaner removes one: unwatched, and watched as a cleanup run
// watches it (every entry examined for the bytes it frees, the tally reported a few times a second).
//   PermanentRemovalBenchmark                          Google Benchmark runs over small fresh trees
//   PermanentRemovalBenchmark --generate DIR ENTRIES   makes the tree at DIR; prints its entries
//   PermanentRemovalBenchmark --remove PROJECTS TARGET removes TARGET, a folder below PROJECTS; prints
//                                                      the removal's wall and CPU time in nanoseconds
//                                                      (the process's start, tens of ms, left out)
// The side-by-side comparison with rm -rf is compare-removal.sh.
#include "BenchmarkCache.h"
#include "BenchmarkMain.h"
#include "BenchmarkSize.h"
#include "ProcessTimes.h"
#include "RemovalTreeFixture.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"

#include <benchmark/benchmark.h>

#include <QDir>


#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

std::string scratchFolder()
{
    return BenchmarkCache::folder() + "/removal-bench";
}

// The project folder is the allowed root and its parent stands for the home folder.
GuardedRemoval::RemovalResult removePermanently(const FileURL& projects, const FileURL& target,
                                                const RemovalWatch& watch = {})
{
    const TrashFunction noTrash = [](const FileURL&) { throw std::runtime_error("not a Trash run"); };
    return GuardedRemoval::perform(target, DeletionOperationContext::projectArtifact({projects}),
                                   projects.deletingLastComponent(), FileURL::fromPath(QStringLiteral("/")), {}, true,
                                   noTrash, false, {}, std::nullopt, watch);
}

// state.range(1) != 0: watched, with a handler that only counts its reports.
void BM_RemoveTree(benchmark::State& state)
{
    const std::string projects = scratchFolder() + "/home/Projects";
    std::filesystem::remove_all(scratchFolder());
    std::filesystem::create_directories(projects);
    const std::string target = projects + "/node_modules";
    std::int64_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        entries = RemovalTreeFixture::generate(target, state.range(0));
        const RemovalWatch watch = state.range(1) != 0 ? RemovalWatch({}, [](const RemovalProgress&) {}) : RemovalWatch();
        state.ResumeTiming();
        removePermanently(FileURL::fromNative(projects), FileURL::fromNative(target), watch);
    }
    state.counters["entries"] = double(entries);
    state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove_all(scratchFolder());
}

// Where the trees lie decides the pace: on a virtual disk that removes a few thousand entries a
// second, 5,000 entries keep both cases within seconds (compare-removal.sh measures on tmpfs).
BENCHMARK(BM_RemoveTree)
    ->Args({BenchmarkSize::either(5'000, 200), 0})
    ->Args({BenchmarkSize::either(5'000, 200), 1})
    ->ArgNames({"entries", "watched"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchmarkSize::rounds(5));

int removeCommand(const char* projects, const char* target)
{
    const FileURL projectsURL = FileURL::fromNative(projects);
    const FileURL targetURL = FileURL::fromNative(target);
    try {
        const std::int64_t cpuBefore = processCPUNanoseconds();
        const auto before = std::chrono::steady_clock::now();
        removePermanently(projectsURL, targetURL);
        const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - before);
        std::cout << wall.count() << " " << processCPUNanoseconds() - cpuBefore << "\n";
    } catch (const std::exception& error) {
        std::cerr << "removal failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
        std::cout << RemovalTreeFixture::generate(argv[2], std::atoll(argv[3])) << "\n";
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--remove") == 0)
        return removeCommand(argv[2], argv[3]);
    if (!runRegisteredBenchmarks(argc, argv))
        return 1;
    return 0;
}
