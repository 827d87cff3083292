// The duplicate search over two large generated trees (see DuplicateTreeFixture.h).
//   DuplicateScanBenchmark                  Google Benchmark runs over the cached trees
//   DuplicateScanBenchmark --generate HOME [small]
//                                           makes the tree (the mixed one, or the one of small files)
//                                           at HOME unless it is complete; prints its files
//   DuplicateScanBenchmark --groups HOME [--figures]
//                                           prints the duplicate sets, one a line (paths below
//                                           HOME/Documents, tab-separated, sorted); with --figures, on
//                                           standard error the bytes read and the least the method reads
//   DuplicateScanBenchmark --floor HOME     prints the CPU seconds of the work done before any byte is
//                                           read: the walk, and opening (as the search does) and closing
//                                           every file that shares its length with another
// The cached trees live in duplicate-home and duplicate-small-home of the benchmarks' cache folder
// (BenchmarkCache.h), or where KORVANE_DUPLICATE_HOME and KORVANE_DUPLICATE_SMALL_HOME say.
#include "BenchmarkCache.h"
#include "DuplicateTreeFixture.h"

#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileCleaner.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileHasher.h"
#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <unordered_map>
#include <variant>

namespace {

using Shape = DuplicateTreeFixture::Shape;

std::string cachedHome(Shape shape)
{
    const bool mixed = shape == Shape::mixed;
    if (const char* configured = std::getenv(mixed ? "KORVANE_DUPLICATE_HOME" : "KORVANE_DUPLICATE_SMALL_HOME"))
        return configured;
    return BenchmarkCache::folder() + (mixed ? "/duplicate-home" : "/duplicate-small-home");
}

FileURL homeURL(const std::string& home)
{
    return FileURL::fromNative(std::filesystem::canonical(home).string());
}

// Bytes this process has read through read-type calls so far.
std::int64_t bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

struct Run {
    std::vector<ScannedPersonalFile> files;
    DuplicateFileCleaner::DedupResult result;
};

// What the cleaner's scan does: the walk, then the comparison.
Run search(const FileURL& home)
{
    PersonalFileWalker::Options options;
    options.minimumLogicalBytes = 1;
    Run run;
    run.files = PersonalFileWalker::scan({home.appending("Documents")}, options, home).files;
    run.result = DuplicateFileCleaner::deduplicate(run.files, home, [] { return false; });
    return run;
}

// CPU seconds of this process so far, all threads.
double cpuSeconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The CPU time of what any search of the tree does before it reads a byte: the walk, then opening
// every file that shares its length with another, checked to be the listed file as the search
// checks it, and closing it again, on the same pool. It is what this machine charges per file,
// whatever the comparison costs.
double perFileFloorSeconds(const FileURL& home)
{
    const double start = cpuSeconds();
    PersonalFileWalker::Options options;
    options.minimumLogicalBytes = 1;
    const std::vector<ScannedPersonalFile> files =
        PersonalFileWalker::scan({home.appending("Documents")}, options, home).files;
    std::unordered_map<std::int64_t, int> sharing;
    for (const ScannedPersonalFile& file : files)
        ++sharing[file.logicalBytes];
    std::vector<const ScannedPersonalFile*> compared;
    for (const ScannedPersonalFile& file : files) {
        if (sharing[file.logicalBytes] >= 2)
            compared.push_back(&file);
    }
    SizingWorkerPool::shared().forEachIndex<std::monostate>(compared.size(), [&](size_t i, std::monostate&) {
        const ScannedPersonalFile& file = *compared[i];
        const OwnedDescriptor fd = DuplicateFileHasher::openListedFile(file.url, file.logicalBytes, file.device, file.inode);
        benchmark::DoNotOptimize(fd.get());
    });
    return cpuSeconds() - start;
}

void printGroups(const Run& run, const FileURL& home)
{
    const std::string prefix = home.native() + "/Documents/";
    std::map<std::string, std::set<std::string>> byKept;
    for (const CleanupCandidate& candidate : run.result.candidates) {
        const auto& anchor = run.result.anchors.value(candidate.id);
        auto& group = byKept[anchor.url.native()];
        group.insert(anchor.url.native().substr(prefix.size()));
        group.insert(candidate.url.native().substr(prefix.size()));
    }
    std::vector<std::string> lines;
    for (const auto& [kept, members] : byKept) {
        std::string line;
        for (const std::string& member : members)
            line += (line.empty() ? "" : "\t") + member;
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::cout << line << "\n";
}

// The bytes the two-stage method must read: the partial hash of every file that shares its length
// with another, and the whole of every file whose partial hash is shared as well. The floor is what
// any method must read: every file that has an identical copy, once.
void printReadFigures(const Run& run, std::int64_t measured)
{
    std::map<std::int64_t, std::vector<const ScannedPersonalFile*>> byLength;
    for (const auto& file : run.files)
        byLength[file.logicalBytes].push_back(&file);
    std::int64_t least = 0;
    for (const auto& [length, group] : byLength) {
        if (group.size() < 2)
            continue;
        std::map<DuplicateFileHasher::Digest, int> partials;
        for (const auto* file : group) {
            least += std::min<std::int64_t>(length, 2 * DuplicateFileHasher::edgeBytes);
            if (const auto digest = DuplicateFileHasher::partialHash(file->url, length))
                ++partials[*digest];
        }
        for (const auto& [digest, count] : partials)
            least += count >= 2 ? count * length : 0;
    }
    std::set<std::string> duplicated;
    for (const CleanupCandidate& candidate : run.result.candidates) {
        duplicated.insert(candidate.url.native());
        duplicated.insert(run.result.anchors.value(candidate.id).url.native());
    }
    std::int64_t floor = 0;
    for (const auto& file : run.files)
        floor += duplicated.count(file.url.native()) ? file.logicalBytes : 0;
    std::cerr << "files=" << run.files.size() << " read=" << measured << " least=" << least << " floor=" << floor
              << "\n";
}

void BM_DuplicateScan(benchmark::State& state, Shape shape)
{
    const FileURL home = homeURL(cachedHome(shape));
    DuplicateFileCleaner cleaner(home, 1, std::vector<FileURL>{home.appending("Documents")}, [](const FileURL&) {});
    for (auto _ : state)
        benchmark::DoNotOptimize(cleaner.scan());
}

BENCHMARK_CAPTURE(BM_DuplicateScan, mixed, Shape::mixed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchmarkSize::rounds(3));
BENCHMARK_CAPTURE(BM_DuplicateScan, smallFiles, Shape::smallFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchmarkSize::rounds(3));

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--generate") == 0) {
        const bool small = argc == 4 && std::strcmp(argv[3], "small") == 0;
        std::cout << DuplicateTreeFixture::ensure(argv[2], small ? Shape::smallFiles : Shape::mixed) << "\n";
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) {
        std::cout << perFileFloorSeconds(homeURL(argv[2])) << "\n";
        return 0;
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--groups") == 0) {
        const FileURL home = homeURL(argv[2]);
        const std::int64_t before = bytesRead();
        const Run run = search(home);
        const std::int64_t measured = bytesRead() - before;
        printGroups(run, home);
        if (argc == 4 && std::strcmp(argv[3], "--figures") == 0)
            printReadFigures(run, measured);
        return 0;
    }
    for (const Shape shape : {Shape::mixed, Shape::smallFiles}) {
        const std::string home = cachedHome(shape);
        std::cerr << "tree: " << home << " (" << DuplicateTreeFixture::ensure(home, shape) << " files)\n";
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
