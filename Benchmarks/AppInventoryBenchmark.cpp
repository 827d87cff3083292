// Listing the installed applications as the Applications screen does on its first visit in a
// process, on a desktop of real size (DesktopSystemFixture.h: 2,190 packages, 90 applications, apt's
// lists of 61,600 records right after "apt-get update"), and the full leftover search of every
// application after it. A new scanner each round, so that the lists and dpkg's records are read
// afresh, as in a new process.
//   AppInventoryBenchmark                  Google Benchmark runs over the cached desktop
//   AppInventoryBenchmark --generate ROOT  makes the desktop at ROOT unless it is complete
//   AppInventoryBenchmark --list ROOT      one listing of the system at ROOT ("/" is this machine, with
//                                          the user's home and environment; any other root has its
//                                          home in ROOT/home); prints the wall and CPU milliseconds
//                                          (the system's part of the CPU beside it) and the page
//                                          faults of its rows, of their measuring (sizes,
//                                          packages only an application needs, origins), of every
//                                          application's leftover search and of the search for gone
//                                          applications' leftovers, each on its own, then of them all
//   AppInventoryBenchmark --answers ROOT   one listing and every application's leftover search, then
//                                          what they found on standard output (InventoryAnswers.h)
// installedAppsWithOrigins is the whole listing, installedAppRows its rows alone (what the screen
// shows first) and installedAppFigures their measuring alone, each in a process that listed before;
// freshListing runs --list in a fresh process each round, as a first visit lists.
// Goal: the rows under 500 ms of wall time and 300 ms of CPU in a Release build, and all of --list
// (the listing with every application's leftovers and the gone applications') under 500 ms of CPU;
// a run ends with both medians over freshListing's processes beside their goals and the load
// average, which raises both (a loaded machine makes every call into the kernel and every page
// fault dearer). The CPU figure counts every thread of the process and no child process (apt's
// settings come from the root's configuration files, apt-config only runs where they cannot tell).
// aptListsRead keeps every version of the lists, more than the listing keeps (the installed
// packages' only).
#include "BenchmarkCache.h"
#include "BenchmarkFigures.h"
#include "BenchmarkMain.h"
#include "BenchmarkSize.h"
#include "DesktopSystemFixture.h"
#include "InventoryAnswers.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Packages/AptArchiveIndex.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Platform/Packages/DpkgHistory.h"
#include "NimbraCore/Uninstaller/Leftovers/AppLeftoverMatcher.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverScanner.h"
#include "NimbraCore/Uninstaller/Leftovers/PkgReceiptInspector.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string cachedRoot()
{
    const std::string root = BenchmarkCache::folder() + "/desktop-system";
    DesktopSystemFixture::ensure(root);
    return root;
}

// A system root with the home and environment its listing runs with.
struct System {
    FileURL root;
    PlatformLocations locations;
    QString locale;
};

System systemAt(const std::string& root)
{
    if (root == "/") {
        const FileURL home = FileURL::fromPath(QDir::homePath());
        return {FileURL::fromNative("/"), BasePlaceRule::livePlaces(home), InstalledAppScanner::liveLocale()};
    }
    // A root named relative to the working folder is taken from there: the places it holds are
    // named by whole paths, as a program's are.
    const FileURL url = FileURL::fromNative(std::filesystem::absolute(root).lexically_normal().string());
    return {url, BasePlaceRule::places(url.appendingNative("home"), QProcessEnvironment()), QStringLiteral("C")};
}

// A scanner as a new process makes it: every reader and cache new.
InstalledAppScanner freshScanner(const System& system)
{
    return InstalledAppScanner::live(system.locations, system.root, system.locale);
}

// One listing as a new process makes it, rows and figures.
InstalledAppScan listOnce(const System& system)
{
    return freshScanner(system).scan();
}

// The leftover search of every application, as the detail of each runs it, with the services'
// wiring: one receipt inspector, both asking the listing's owner table.
std::vector<AppInspectionResult> inspectEvery(const System& system, const InstalledAppScan& scan)
{
    const auto owners = scan.owners;
    const AppLeftoverMatcher matcher(system.locations, system.root,
                                     std::make_shared<PkgReceiptInspector>(system.root, [owners] { return owners; }),
                                     [owners] { return owners; });
    std::vector<AppInspectionResult> results;
    for (const InstalledAppRecord& app : scan.records)
        results.push_back(matcher.inspectApp(app, scan.records));
    return results;
}

// The search for what gone applications left, wired as the services wire it: the listing's owner
// table and a receipt inspector asking it. On this machine ("/") the running programs and the files
// they hold are read as the screen reads them, unless `quiet`, which leaves them out so that two
// runs' answers compare; any other root has no processes and no note of uninstalled applications.
OrphanedLeftoverScanner orphanScanner(const System& system, const InstalledAppScan& scan, bool quiet)
{
    const auto owners = scan.owners;
    const auto elsewhere = [&]() -> OrphanedLeftoverScanner::Collaborators {
        return {system.locations,
                system.root,
                QStringLiteral("com.korvane.app"),
                false,
                [locations = system.locations, root = system.root] { return OrphanedLeftoverScanner::presentIDs(locations, root); },
                nullptr,
                {},
                {},
                {},
                [root = system.root](QStringList& warnings) { return DpkgHistory(root).removals(warnings); },
                {},
                {},
                {},
                {}};
    };
    OrphanedLeftoverScanner::Collaborators search =
        system.root.path() == QLatin1String("/") ? OrphanedLeftoverScanner::live(system.locations.home()) : elsewhere();
    if (quiet) {
        search.mergesLiveProcesses = false;
        search.openFiles = {};
        search.runningExecutables = {};
    }
    search.receipts = std::make_shared<PkgReceiptInspector>(system.root, [owners] { return owners; });
    search.owners = [owners] { return owners; };
    return OrphanedLeftoverScanner(std::move(search));
}

OrphanedLeftoverScan orphansOf(const System& system, const InstalledAppScan& scan, bool quiet)
{
    return orphanScanner(system, scan, quiet).scan(scan.records, RunningAppsSnapshot::empty());
}

std::int64_t microseconds(const timeval& t)
{
    return std::int64_t(t.tv_sec) * 1000000 + std::int64_t(t.tv_usec);
}

std::int64_t cpuNanoseconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return (microseconds(usage.ru_utime) + microseconds(usage.ru_stime)) * 1000;
}

// The part of the CPU time spent in the kernel: the file-system calls, page faults and threads.
std::int64_t systemNanoseconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return microseconds(usage.ru_stime) * 1000;
}

// The page faults the process took: memory touched the first time. On a virtual machine each can
// cost ten microseconds and more, so that a first listing's memory is a good part of its CPU time.
long pageFaults()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Wall and CPU milliseconds, and page faults, since it was made.
struct Stopwatch {
    std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    std::int64_t cpuStart = cpuNanoseconds();
    std::int64_t systemStart = systemNanoseconds();
    long faultsStart = pageFaults();

    [[nodiscard]] std::string lap() const
    {
        const std::int64_t cpu = cpuNanoseconds() - cpuStart;
        const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - wallStart).count();
        return std::to_string(wall / 1000.0) + " ms wall, " + std::to_string(cpu / 1000000.0) + " ms CPU (system "
            + std::to_string((systemNanoseconds() - systemStart) / 1000000.0) + "), "
            + std::to_string(pageFaults() - faultsStart) + " page faults";
    }
};

// The wall and CPU time of the rows and of the whole listing with leftovers in one fresh process
// (freshListing), kept for the summary.
struct Round {
    std::int64_t wallNs = 0;
    std::int64_t cpuNs = 0;
};

std::vector<Round>& rowRounds()
{
    static std::vector<Round> rounds;
    return rounds;
}

std::vector<Round>& listingRounds()
{
    static std::vector<Round> rounds;
    return rounds;
}

// The rows' and the listing with leftovers' medians over fresh processes beside their goals, with
// the load: a loaded machine gives each thread a part of a processor and makes every call into the
// kernel and every page fault dearer, so that the same work measures up to half as much CPU time
// again at a load average of 20 to 30 on eight cores as on a quiet machine.
void printSummary()
{
    const std::string load = BenchmarkFigures::loadAverage();
    const char* workload = BenchmarkSize::smallest() ? " (smallest workload: no measure of the goals)" : "";
    if (const std::vector<Round>& rows = rowRounds(); !rows.empty()) {
        const double wall = BenchmarkFigures::medianMs(rows, &Round::wallNs);
        const double cpu = BenchmarkFigures::medianMs(rows, &Round::cpuNs);
        std::printf("rows: %.0f ms wall, %.0f ms CPU (medians of %zu rounds); goal at most 500 ms wall and 300 ms CPU: %s"
                    " (load average %s)%s\n",
                    wall, cpu, rows.size(), wall <= 500 && cpu <= 300 ? "met" : "NOT MET", load.c_str(), workload);
    }
    if (const std::vector<Round>& listing = listingRounds(); !listing.empty()) {
        const double cpu = BenchmarkFigures::medianMs(listing, &Round::cpuNs);
        std::printf("listing with leftovers: %.0f ms CPU, %.0f ms wall (medians of %zu rounds); goal at most 500 ms CPU: %s"
                    " (load average %s)%s\n",
                    cpu, BenchmarkFigures::medianMs(listing, &Round::wallNs), listing.size(), cpu <= 500 ? "met" : "NOT MET",
                    load.c_str(), workload);
    }
}

// The rows as the screen shows them first, then their figures, every application's leftover search
// and the search for gone applications' leftovers, each timed on its own and printed as it ends (so
// that a trace of the system calls tells the phases apart), and all of them together.
int listOnceTimed(const std::string& root)
{
    const System system = systemAt(root);
    const Stopwatch wholeTime;
    const Stopwatch rowsTime;
    InstalledAppRows rows = freshScanner(system).listRows();
    std::cout << "rows " << rowsTime.lap() << ", " << rows.scan.records.size() << " applications, "
              << rows.scan.owners->packages().size() << " packages" << std::endl;
    const Stopwatch figuresTime;
    const InstalledAppFigures figures = rows.measure();
    std::cout << "sizes " << figuresTime.lap() << ", " << figures.byPathKey.size() << " applications measured" << std::endl;
    figures.applyTo(rows.scan.records);
    const Stopwatch leftoversTime;
    std::size_t items = 0;
    for (const AppInspectionResult& result : inspectEvery(system, rows.scan))
        items += result.items.size();
    std::cout << "leftovers " << leftoversTime.lap() << ", " << items << " items" << std::endl;
    const Stopwatch orphansTime;
    const OrphanedLeftoverScan orphans = orphansOf(system, rows.scan, false);
    std::cout << "orphans " << orphansTime.lap() << ", " << orphans.groups.size() << " groups" << std::endl;
    std::cout << "all " << wholeTime.lap() << std::endl;
    return 0;
}

int answersOnce(const std::string& root)
{
    const System system = systemAt(root);
    const InstalledAppScan scan = listOnce(system);
    const std::vector<AppInspectionResult> inspections = inspectEvery(system, scan);
    QTextStream out(stdout);
    InventoryAnswers::writeWarnings(out, scan.warnings);
    for (size_t i = 0; i < scan.records.size(); ++i) {
        InventoryAnswers::writeRecord(out, scan.records[i]);
        InventoryAnswers::writeInspection(out, inspections[i]);
    }
    InventoryAnswers::writeOrphans(out, orphansOf(system, scan, true));
    return 0;
}

void aptListsRead(benchmark::State& state)
{
    const FileURL lists = FileURL::fromNative(cachedRoot() + "/var/lib/apt/lists");
    bool empty = true;
    for (auto _ : state) {
        const AptArchiveIndex index = AptArchiveIndex::read(lists);
        empty = index.isEmpty();
        benchmark::DoNotOptimize(empty);
    }
    if (empty)
        state.SkipWithError("the generated lists gave no versions");
}

void installedAppsWithOrigins(benchmark::State& state)
{
    const System system = systemAt(cachedRoot());
    std::size_t apps = 0;
    std::size_t withOrigin = 0;
    for (auto _ : state) {
        const InstalledAppScan scan = listOnce(system);
        apps = scan.records.size();
        withOrigin = std::size_t(std::count_if(scan.records.begin(), scan.records.end(),
                                               [](const InstalledAppRecord& app) { return app.owner.origin.has_value(); }));
        benchmark::DoNotOptimize(apps);
    }
    state.counters["apps"] = double(apps);
    state.counters["withOrigin"] = double(withOrigin);
    if (apps == 0 || withOrigin == 0)
        state.SkipWithError("the desktop gave no applications with origins");
}

// The rows alone, as the screen shows them before their sizes.
void installedAppRows(benchmark::State& state)
{
    const System system = systemAt(cachedRoot());
    std::size_t apps = 0;
    for (auto _ : state) {
        const InstalledAppRows rows = freshScanner(system).listRows();
        apps = rows.scan.records.size();
        benchmark::DoNotOptimize(apps);
    }
    state.counters["apps"] = double(apps);
    if (apps == 0)
        state.SkipWithError("the desktop gave no applications");
}

// The measuring of the rows alone: sizes, packages only an application needs, origins. The rows are
// listed outside the timing, by a new scanner each round.
void installedAppFigures(benchmark::State& state)
{
    const System system = systemAt(cachedRoot());
    std::size_t measured = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const InstalledAppRows rows = freshScanner(system).listRows();
        state.ResumeTiming();
        measured = rows.measure().byPathKey.size();
        benchmark::DoNotOptimize(measured);
    }
    state.counters["apps"] = double(measured);
    if (measured == 0)
        state.SkipWithError("the desktop gave no applications");
}

// After one listing, the full leftover search of every application, as if the user opened each.
void leftoversOfEveryApplication(benchmark::State& state)
{
    const System system = systemAt(cachedRoot());
    const InstalledAppScan scan = listOnce(system);
    std::size_t items = 0;
    for (auto _ : state) {
        items = 0;
        for (const AppInspectionResult& result : inspectEvery(system, scan))
            items += result.items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
    if (items == 0)
        state.SkipWithError("the desktop gave no leftovers");
}

// A new listing, the full leftover search of every application after it and the search for gone
// applications' leftovers: everything the screen and each detail read, as if the user opened each.
void listingWithLeftovers(benchmark::State& state)
{
    const System system = systemAt(cachedRoot());
    std::size_t items = 0;
    for (auto _ : state) {
        const InstalledAppScan scan = listOnce(system);
        items = 0;
        for (const AppInspectionResult& result : inspectEvery(system, scan))
            items += result.items.size();
        items += orphansOf(system, scan, false).groups.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
    if (items == 0)
        state.SkipWithError("the desktop gave no leftovers");
}

// One listing with every leftover search in a fresh process of this program (--list), as a user's
// first visit makes it: the goals are set for it. The rows' and the whole's wall and CPU time are
// read from the lines that process prints; the time reported is the whole's wall time.
void freshListing(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess process;
        process.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                      {QStringLiteral("--list"), QString::fromStdString(cachedRoot())});
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("the listing's process failed");
            return;
        }
        Round rows;
        Round listing;
        bool read[2] = {false, false};
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            double wallMs = 0;
            double cpuMs = 0;
            const bool isRows = line.startsWith("rows ");
            if (!isRows && !line.startsWith("all "))
                continue;
            if (std::sscanf(line.constData() + (isRows ? 5 : 4), "%lf ms wall, %lf ms CPU", &wallMs, &cpuMs) != 2)
                continue;
            (isRows ? rows : listing) = {std::int64_t(wallMs * 1e6), std::int64_t(cpuMs * 1e6)};
            read[isRows ? 0 : 1] = true;
        }
        if (!read[0] || !read[1]) {
            state.SkipWithError("the listing's process printed no figures");
            return;
        }
        rowRounds().push_back(rows);
        listingRounds().push_back(listing);
        state.SetIterationTime(double(listing.wallNs) / 1e9);
        state.counters["rowsMs"] = double(rows.wallNs) / 1e6;
        state.counters["rowsCpuMs"] = double(rows.cpuNs) / 1e6;
        state.counters["cpuMs"] = double(listing.cpuNs) / 1e6;
    }
}

// The scan runs its records on up to eight threads: the CPU figure counts them all.
BENCHMARK(aptListsRead)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(10))->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(installedAppsWithOrigins)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(10))->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(installedAppRows)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(10))->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(installedAppFigures)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(10))->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(leftoversOfEveryApplication)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5))->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(listingWithLeftovers)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5))->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(freshListing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(int(BenchmarkSize::rounds(7)));

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) {
        DesktopSystemFixture::ensure(argv[2]);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
        return listOnceTimed(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--answers") == 0)
        return answersOnce(argv[2]);
    std::cerr << "desktop: " << cachedRoot() << "\n";
    if (!runRegisteredBenchmarks(argc, argv))
        return 1;
    printSummary();
    return 0;
}
