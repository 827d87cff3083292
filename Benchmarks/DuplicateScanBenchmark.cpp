// The duplicate search over four large generated trees (see DuplicateTreeFixture.h).
//   DuplicateScanBenchmark                  Google Benchmark runs over the cached trees: the time of a
//                                           scan, and the peak memory of a scan in a fresh process
//                                           with the bytes it holds per file walked
//   DuplicateScanBenchmark --generate HOME [small|many|library]
//                                           makes the tree (the mixed one, the one of small files, the
//                                           one of many candidates or the library of a million files)
//                                           at HOME unless it is complete; prints its files
//   DuplicateScanBenchmark --candidates HOME
//                                           prints how many of the files walked share their length
//                                           with another: the files the comparison holds
//   DuplicateScanBenchmark --groups HOME [--figures]
//                                           prints the duplicate sets, one a line (paths below
//                                           HOME/Documents, tab-separated, sorted; the lines in no
//                                           order); with --figures, on standard error the bytes read
//                                           and the least the method reads
//   DuplicateScanBenchmark --scan HOME      the cleaner's scan of HOME/Documents, printing the peak
//                                           resident memory of the process (VmHWM, KiB): what the peak
//                                           memory is measured on
//   DuplicateScanBenchmark --floor HOME     prints the CPU seconds of the work done before any byte is
//                                           read: the walk, and opening (as the search does) and closing
//                                           every file that shares its length with another
// The cached trees live in duplicate-home, duplicate-small-home, duplicate-many-home and
// duplicate-library-home of the benchmarks' cache folder (BenchmarkCache.h), or where
// KORVANE_DUPLICATE_HOME, KORVANE_DUPLICATE_SMALL_HOME, KORVANE_DUPLICATE_MANY_HOME and
// KORVANE_DUPLICATE_LIBRARY_HOME say.
#include "BenchmarkCache.h"
#include "BenchmarkMain.h"
#include "ChildPeakMemory.h"
#include "DuplicateTreeFixture.h"

#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Platform/Files/Folders/PrivateDescriptorThreads.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileCleaner.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileHasher.h"
#include "NimbraCore/Scanners/Personal/DuplicateSetFinder.h"
#include "NimbraCore/Scanners/Personal/PersonalFileTable.h"
#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern char** environ;

namespace {

using Shape = DuplicateTreeFixture::Shape;

struct TreeName {
    Shape shape;
    const char* folder;
    const char* variable;
};

constexpr TreeName treeNames[] = {
    {Shape::mixed, "duplicate-home", "KORVANE_DUPLICATE_HOME"},
    {Shape::smallFiles, "duplicate-small-home", "KORVANE_DUPLICATE_SMALL_HOME"},
    {Shape::manyCandidates, "duplicate-many-home", "KORVANE_DUPLICATE_MANY_HOME"},
    {Shape::library, "duplicate-library-home", "KORVANE_DUPLICATE_LIBRARY_HOME"},
};

std::string cachedHome(Shape shape)
{
    const TreeName& name = *std::find_if(std::begin(treeNames), std::end(treeNames),
                                         [shape](const TreeName& n) { return n.shape == shape; });
    if (const char* configured = std::getenv(name.variable))
        return configured;
    return BenchmarkCache::folder() + "/" + name.folder;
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

PersonalFileWalker::Options everyFile()
{
    PersonalFileWalker::Options options;
    options.minimumLogicalBytes = 1;
    return options;
}

PersonalFileWalker::Listing walk(const FileURL& home)
{
    return PersonalFileWalker::list({home.appending("Documents")}, everyFile(), home);
}

// What the cleaner's scan does: the walk, then the comparison.
DuplicateFileCleaner::DedupResult search(const FileURL& home)
{
    return DuplicateFileCleaner::deduplicate(walk(home), home, MountViews::live(), [] { return false; });
}

// How many of the files walked share their length with another.
std::int64_t sharingTheirLength(const FileURL& home)
{
    const PersonalFileWalker::Listing walked = walk(home);
    const PersonalFileTable& table = *walked.files;
    std::unordered_map<std::int64_t, std::int64_t> sharing;
    for (std::size_t i = 0; i < table.size(); ++i)
        ++sharing[table[i].logicalBytes];
    std::int64_t candidates = 0;
    for (const auto& [length, count] : sharing)
        candidates += count >= 2 ? count : 0;
    return candidates;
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
// checks it, and closing it again, on as many threads with tables of their own as the search
// uses. It is what this machine charges per file, whatever the comparison costs.
double perFileFloorSeconds(const FileURL& home)
{
    const double start = cpuSeconds();
    const PersonalFileWalker::Listing walked = walk(home);
    const PersonalFileTable& table = *walked.files;
    std::unordered_map<std::int64_t, int> sharing;
    for (std::size_t i = 0; i < table.size(); ++i)
        ++sharing[table[i].logicalBytes];
    std::vector<const PersonalFileTable::Entry*> compared;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (sharing[table[i].logicalBytes] >= 2)
            compared.push_back(&table[i]);
    }
    const DuplicateSetFinder::ListedFiles listed(table);
    std::vector<int> kept;
    if (listed.folderDescriptor() >= 0)
        kept.push_back(listed.folderDescriptor());
    std::atomic<std::size_t> next{0};
    {
        const PrivateDescriptorThreads opening(SizingWorkerPool::shared().threadCount(), kept, [&] {
            const RegularFile::Opener opener;
            for (std::size_t i = next++; i < compared.size(); i = next++) {
                const OwnedDescriptor fd = listed.open(*compared[i], opener);
                benchmark::DoNotOptimize(fd.get());
            }
        });
    }
    return cpuSeconds() - start;
}

// One line a set, written as it is made, from views of the result's own paths, so that printing
// adds little to the memory a run measures; stdout's buffer gathers the lines into large writes.
void printGroups(const DuplicateFileCleaner::DedupResult& result, const FileURL& home)
{
    const std::size_t prefix = home.native().size() + std::strlen("/Documents/");
    const auto keptOf = [&](std::uint32_t k) { return *result.anchors.keptNumber(result.candidates[k].id); };
    std::vector<std::uint32_t> byKept(result.candidates.size()); // the candidates, by their kept copy
    std::iota(byKept.begin(), byKept.end(), std::uint32_t(0));
    std::sort(byKept.begin(), byKept.end(), [&](std::uint32_t a, std::uint32_t b) { return keptOf(a) < keptOf(b); });
    std::vector<std::string_view> members;
    for (std::size_t begin = 0, end = 0; begin < byKept.size(); begin = end) {
        const std::uint32_t set = keptOf(byKept[begin]);
        const std::string kept = result.anchors.kept(set).url.native();
        members.assign(1, std::string_view(kept).substr(prefix));
        for (end = begin; end < byKept.size() && keptOf(byKept[end]) == set; ++end)
            members.push_back(std::string_view(result.candidates[byKept[end]].url.native()).substr(prefix));
        std::sort(members.begin(), members.end());
        for (std::size_t m = 0; m < members.size(); ++m) {
            std::fwrite(members[m].data(), 1, members[m].size(), stdout);
            std::fputc(m + 1 < members.size() ? '\t' : '\n', stdout);
        }
    }
    std::fflush(stdout);
}

// The bytes the two-stage method must read: the partial hash of every file that shares its length
// with another, and the whole of every file whose partial hash is shared as well. The floor is what
// any method must read: every file that has an identical copy, once.
void printReadFigures(const DuplicateFileCleaner::DedupResult& result, const FileURL& home, std::int64_t measured)
{
    const std::vector<ScannedPersonalFile> files = walk(home).result().files;
    std::map<std::int64_t, std::vector<const ScannedPersonalFile*>> byLength;
    for (const auto& file : files)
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
    for (const CleanupCandidate& candidate : result.candidates) {
        duplicated.insert(candidate.url.native());
        duplicated.insert(result.anchors.find(candidate.id)->url.native());
    }
    std::int64_t floor = 0;
    for (const auto& file : files)
        floor += duplicated.count(file.url.native()) ? file.logicalBytes : 0;
    std::cerr << "files=" << files.size() << " read=" << measured << " least=" << least << " floor=" << floor << "\n";
}

// The scan the store runs, with the cleaner's own walk.
void cleanerScan(const FileURL& home)
{
    DuplicateFileCleaner cleaner(home, 1, std::vector<FileURL>{home.appending("Documents")}, [](const FileURL&) {});
    benchmark::DoNotOptimize(cleaner.scan());
}

void BM_DuplicateScan(benchmark::State& state, Shape shape)
{
    const FileURL home = homeURL(cachedHome(shape));
    DuplicateFileCleaner cleaner(home, 1, std::vector<FileURL>{home.appending("Documents")}, [](const FileURL&) {});
    for (auto _ : state)
        benchmark::DoNotOptimize(cleaner.scan());
}

// The peak memory of one scan in a fresh process, as a user's first scan meets it, beside that of
// the same program scanning an empty folder (its code and libraries); the difference per file walked.
void BM_DuplicateScanPeakMemory(benchmark::State& state, Shape shape)
{
    const std::string home = cachedHome(shape);
    const std::string empty = BenchmarkCache::folder() + "/duplicate-empty-home";
    std::filesystem::create_directories(empty + "/Documents");
    const double files = double(DuplicateTreeFixture::ensure(home, shape));
    std::int64_t peak = 0;
    std::int64_t baseline = 0;
    for (auto _ : state) {
        peak = ChildPeakMemory::peakOfChild("--scan", home);
        baseline = ChildPeakMemory::peakOfChild("--scan", empty);
    }
    state.counters["files"] = files;
    state.counters["peakMB"] = double(peak) / 1e6;
    state.counters["emptyMB"] = double(baseline) / 1e6;
    state.counters["bytesPerFile"] = double(peak - baseline) / files;
}

BENCHMARK_CAPTURE(BM_DuplicateScan, mixed, Shape::mixed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchmarkSize::rounds(3));
BENCHMARK_CAPTURE(BM_DuplicateScan, smallFiles, Shape::smallFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchmarkSize::rounds(3));
BENCHMARK_CAPTURE(BM_DuplicateScan, manyCandidates, Shape::manyCandidates)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchmarkSize::rounds(3));
BENCHMARK_CAPTURE(BM_DuplicateScan, library, Shape::library)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_DuplicateScanPeakMemory, mixed, Shape::mixed)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DuplicateScanPeakMemory, smallFiles, Shape::smallFiles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DuplicateScanPeakMemory, manyCandidates, Shape::manyCandidates)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_DuplicateScanPeakMemory, library, Shape::library)->Unit(benchmark::kMillisecond)->Iterations(1);

Shape shapeNamed(const char* name)
{
    if (std::strcmp(name, "small") == 0)
        return Shape::smallFiles;
    if (std::strcmp(name, "many") == 0)
        return Shape::manyCandidates;
    if (std::strcmp(name, "library") == 0)
        return Shape::library;
    throw std::invalid_argument(std::string("no tree shape ") + name);
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--generate") == 0) {
        std::cout << DuplicateTreeFixture::ensure(argv[2], argc == 4 ? shapeNamed(argv[3]) : Shape::mixed) << "\n";
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) {
        std::cout << perFileFloorSeconds(homeURL(argv[2])) << "\n";
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--candidates") == 0) {
        std::cout << sharingTheirLength(homeURL(argv[2])) << "\n";
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0) {
        cleanerScan(homeURL(argv[2]));
        std::cout << ChildPeakMemory::peakResidentKiB() << "\n";
        return 0;
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--groups") == 0) {
        const FileURL home = homeURL(argv[2]);
        const std::int64_t before = bytesRead();
        const DuplicateFileCleaner::DedupResult result = search(home);
        const std::int64_t measured = bytesRead() - before;
        printGroups(result, home);
        if (argc == 4 && std::strcmp(argv[3], "--figures") == 0)
            printReadFigures(result, home, measured);
        return 0;
    }
    for (const TreeName& name : treeNames) {
        const std::string home = cachedHome(name.shape);
        std::cerr << "tree: " << home << " (" << DuplicateTreeFixture::ensure(home, name.shape) << " files)\n";
    }
    if (!runRegisteredBenchmarks(argc, argv))
        return 1;
    return 0;
}
