// Allocated-size measurement over a large generated tree (see SizeTreeFixture.h).
//   AllocatedSizeBenchmark                  Google Benchmark runs over the cached tree
//   AllocatedSizeBenchmark --generate DIR   makes the tree at DIR unless it is complete; prints its entries
//   AllocatedSizeBenchmark --bytes DIR      prints the allocated bytes of DIR, for side-by-side runs
// The cached tree lives in size-tree of the benchmarks' cache folder (BenchmarkCache.h), or where
// KORVANE_SIZE_TREE says.
#include "BenchmarkCache.h"
#include "BenchmarkMain.h"
#include "SizeTreeFixture.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

std::string cachedTree()
{
    if (const char* configured = std::getenv("KORVANE_SIZE_TREE"))
        return configured;
    return BenchmarkCache::folder() + "/size-tree";
}

void BM_MeasureWholeTree(benchmark::State& state)
{
    const FileURL root = FileURL::fromNative(cachedTree());
    for (auto _ : state)
        benchmark::DoNotOptimize(ApfsSizeCalculator::measureAllocatedBytes(root));
}

// Many children measured at once, each child a folder walk of its own.
void BM_ScanNodeModulesChildren(benchmark::State& state)
{
    const FileURL modules = FileURL::fromNative(cachedTree() + "/node_modules");
    for (auto _ : state)
        benchmark::DoNotOptimize(CacheEntryScanner::scan(modules));
}

BENCHMARK(BM_MeasureWholeTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanNodeModulesChildren)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) {
        std::cout << SizeTreeFixture::ensure(argv[2]) << "\n";
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--bytes") == 0) {
        std::cout << ApfsSizeCalculator::measureAllocatedBytes(FileURL::fromNative(argv[2])) << "\n";
        return 0;
    }
    std::cerr << "tree: " << cachedTree() << " (" << SizeTreeFixture::ensure(cachedTree()) << " entries)\n";
    if (!runRegisteredBenchmarks(argc, argv))
        return 1;
    return 0;
}
