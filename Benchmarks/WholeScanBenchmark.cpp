// The complete scan (the store driving every scan step with the live engines) over a generated home
// (see HomeTreeFixture.h), beside one parallel walk of the same tree.
//   WholeScanBenchmark                  Google Benchmark runs over the cached tree
//   WholeScanBenchmark --generate ROOT  makes the tree at ROOT unless it is complete; prints its entries
//   WholeScanBenchmark --generate-real ROOT  makes the real-shaped home at ROOT (RealHomeFixture.h) unless
//                                       it is complete; prints its entries
//   WholeScanBenchmark --generate-text-caches ROOT  makes the home of text caches at ROOT
//                                       (TextCacheHomeFixture.h) unless it is complete; prints its entries
//   WholeScanBenchmark --scan ROOT      one whole scan of ROOT/home (temporary folder ROOT/tmp)
//   WholeScanBenchmark --walk ROOT      one parallel walk of ROOT (every entry listed and examined)
//   WholeScanBenchmark --plain-walk ROOT the same walk written apart from the program (IndependentTreeWalk.h)
//   WholeScanBenchmark --projects ROOT  the project-artifact step alone over ROOT/home
//   WholeScanBenchmark --temporary ROOT the temporary-files step alone over ROOT/tmp
//   WholeScanBenchmark --steps ROOT [ID...]  each scan step (or those named) alone, one after another,
//                                       with its wall and CPU time and page faults; the login-shell
//                                       probe is made before them and timed apart, on the last line;
//                                       the steps that look at the running programs are handed one
//                                       reading of them made before the steps, as a scan hands it
//   WholeScanBenchmark --answers ROOT   one whole scan, then every finding on standard output, one a line
//                                       (what a change to the scan must leave as it was; ids left out)
//   WholeScanBenchmark --logs ROOT      the app-log step alone over ROOT/home, with this machine's owners and launchers
//   WholeScanBenchmark --offered HOME [ID...]  one scan of a real home (HOME, with this machine's "/" as
//                                       its system root and its temporary folder), the steps named
//                                       (default appCaches), then each offered item on a line, tab
//                                       separated: category, safety, "ticked" or "-", allocated bytes,
//                                       path, note. Run it as the home's owner with HOME pointing at
//                                       it: how catalogue-coverage.sh measures what the judge ticks on
//                                       homes filled by real programs
// --scan, --walk, --plain-walk, --projects, --temporary and --logs print "<wall nanoseconds> <peak resident KiB of the process>" on
// standard output, followed by the process's CPU nanoseconds (user + system) during the timed work;
// --scan puts the nanoseconds of the login-shell probe before the CPU time, and prints what each
// category found, how long each step took and the page faults of the scan on standard error. The
// probe (the user's login shell asked for its PATH, and the writer catalogue read, as the program
// does at its start) runs once per program run, whatever the home holds, and takes seconds on a busy
// machine: it is made before the scan is timed, so that the figure is the scan's own.
// The tree's size is KORVANE_SCAN_ENTRIES (default 1,000,000; 10,000 on the smallest workload, see
// BenchmarkSize.h); the cached tree lives in
// scan-home-<entries> of the benchmarks' cache folder (BenchmarkCache.h), or where KORVANE_SCAN_HOME
// says.
// KORVANE_SCAN_STEPS (step ids separated by commas) keeps only those steps in --scan and --answers.
// KORVANE_HEAD_RING=off reads the files the judge reads one at a time, as where the system offers
// no io_uring ring.
#include "BenchmarkCache.h"
#include "HomeTreeFixture.h"
#include "RealHomeFixture.h"
#include "TextCacheHomeFixture.h"
#include "IndependentTreeWalk.h"

#include "NimbraApp/Platform/DesktopHostBridge.h"
#include "NimbraApp/Shell/HostActions.h"
#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Files/Reading/HeadReadRing.h"
#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Scanners/Logs/AppLogCleaner.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactScanner.h"
#include "NimbraCore/Scanners/TemporaryFiles/TemporaryFilesCleaner.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::int64_t targetEntries()
{
    if (BenchmarkSize::smallest())
        return 10'000;
    const char* configured = std::getenv("KORVANE_SCAN_ENTRIES");
    const std::int64_t value = configured ? std::atoll(configured) : 0;
    return value > 0 ? value : 1'000'000;
}

std::string cachedRoot()
{
    if (const char* configured = std::getenv("KORVANE_SCAN_HOME"))
        return configured;
    return BenchmarkCache::folder() + "/scan-home-" + std::to_string(targetEntries());
}

FileURL rootURL(const std::string& root)
{
    return FileURL::fromNative(std::filesystem::canonical(root).string());
}

// The user's places must be the generated ones, not those the benchmark's environment names.
void forgetUserPlaces()
{
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        ::unsetenv(name);
}

std::int64_t peakResidentKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The steps KORVANE_SCAN_STEPS names (ids separated by commas), or every step: a whole scan
// without one step tells what that step adds to the scan's wall and CPU time.
std::vector<ScanStep> chosenSteps(std::vector<ScanStep> steps)
{
    const char* configured = std::getenv("KORVANE_SCAN_STEPS");
    if (!configured || !*configured)
        return steps;
    const QStringList wanted = QString::fromUtf8(configured).split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::erase_if(steps, [&](const ScanStep& step) { return !wanted.contains(step.id); });
    return steps;
}

// A store as the program builds it, with the engines pointed at the tree: the temporary folder is
// root/tmp, root stands for "/", nothing is ever moved to the Trash, and every step runs.
class ScanRig {
public:
    explicit ScanRig(const FileURL& root) : ScanRig(root.appending("home"), root.appending("tmp"), root) {}
    ScanRig(const FileURL& home, const FileURL& temporary, const FileURL& systemRoot) : home_(home)
    {
        const Engines engines = Engines::live({home_, [](const FileURL&) {}, temporary, systemRoot, {}, {}});
        auto options = CleanerServices::liveOptions();
        options.home = home_;
        CleanerServices services = CleanerServices::live(options);
        services.scanSteps = chosenSteps(engines.scanSteps());
        auto settings = std::make_shared<QSettings>(settingsFolder_.filePath("settings.ini"), QSettings::IniFormat);
        settings->setValue(QLatin1String(CleanerStore::showAllDeveloperModulesKey), true);
        // Written now: left to the event loop, the write (and its wait for the disk) would fall
        // inside the timed scan, which in the program writes no settings.
        settings->sync();
        // The running applications and processes as the program's own host reads them at each scan.
        HostActions host = HostActions::inert();
        host.captureRunningApps = DesktopHostBridge::actions().captureRunningApps;
        store_ = std::make_unique<CleanerStore>(services, host, settings);
    }

    // Starts a scan and returns once the store has taken in every step's result.
    void scan()
    {
        QEventLoop loop;
        const auto connection = QObject::connect(store_.get(), &CleanerStore::isScanningChanged, &loop, [&] {
            if (!store_->isScanning())
                loop.quit();
        });
        store_->startScan();
        if (store_->isScanning())
            loop.exec();
        QObject::disconnect(connection);
    }

    [[nodiscard]] const CleanerStore& store() const { return *store_; }

private:
    FileURL home_;
    QTemporaryDir settingsFolder_;
    std::unique_ptr<CleanerStore> store_;
};

// Page faults of the process so far that needed no reading from disk.
std::int64_t minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// User plus system time of every thread of the process so far: far less sensitive than wall time
// to other work on the machine.
std::int64_t cpuNanoseconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval& t) { return std::int64_t(t.tv_sec) * 1000000000 + std::int64_t(t.tv_usec) * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

template <class Work>
std::int64_t wallNanoseconds(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

void printFindings(const CleanerStore& store)
{
    for (const auto& category : store.categories()) {
        std::int64_t bytes = 0;
        for (const auto& candidate : category.candidates)
            bytes += candidate.allocatedBytes;
        std::cerr << category.title.toStdString() << ": " << category.candidates.size() << " items, " << bytes
                  << " bytes, " << category.warnings.size() << " warnings\n";
    }
    // When each step started and ended, from the first step's start: the step that ends last
    // with the cores idle beside it is where the scan's wall time goes past its CPU time.
    const auto& modules = store.scanProgress().modules;
    QDateTime first;
    for (const auto& module : modules)
        if (first.isNull() || module.startedAt < first)
            first = module.startedAt;
    for (const auto& module : modules) {
        const qint64 ms = module.finishedAt ? module.startedAt.msecsTo(*module.finishedAt) : -1;
        const qint64 end = module.finishedAt ? first.msecsTo(*module.finishedAt) : -1;
        std::cerr << "step " << module.id.toStdString() << ": " << ms << " ms (from " << first.msecsTo(module.startedAt)
                  << " to " << end << " ms)\n";
    }
}

// What the program does at its start, before any scan (NimbraApplication): asks the user's login
// shell for its PATH and reads the writer catalogue. Returns its wall time.
std::int64_t probeLoginShell()
{
    return wallNanoseconds([] {
        (void)WriterCatalogue::Catalogue::builtIn();
        (void)LoginShellPathResolver::shared().resolvedPathString();
    });
}

int scanOnce(const std::string& root)
{
    const std::int64_t probe = probeLoginShell();
    ScanRig rig(rootURL(root));
    const std::int64_t faultsBefore = minorFaults();
    const std::int64_t cpuBefore = cpuNanoseconds();
    const std::int64_t ns = wallNanoseconds([&] { rig.scan(); });
    const std::int64_t cpu = cpuNanoseconds() - cpuBefore;
    const std::int64_t faults = minorFaults() - faultsBefore;
    std::cout << ns << " " << peakResidentKiB() << " " << probe << " " << cpu << "\n";
    printFindings(rig.store());
    std::cerr << "page faults during the scan: " << faults << "\n";
    return 0;
}

int walkOnce(const std::string& root)
{
    const FileURL url = rootURL(root);
    std::int64_t bytes = 0;
    const std::int64_t cpuBefore = cpuNanoseconds();
    const std::int64_t ns = wallNanoseconds([&] { bytes = ApfsSizeCalculator::measureAllocatedBytes(url); });
    const std::int64_t cpu = cpuNanoseconds() - cpuBefore;
    std::cout << ns << " " << peakResidentKiB() << " " << cpu << "\n";
    std::cerr << "walked " << bytes << " allocated bytes\n";
    return 0;
}

int plainWalkOnce(const std::string& root)
{
    const std::string folder = std::filesystem::canonical(root).string();
    std::int64_t bytes = 0;
    const std::int64_t cpuBefore = cpuNanoseconds();
    const std::int64_t ns = wallNanoseconds([&] { bytes = IndependentTreeWalk::allocatedBytes(folder); });
    const std::int64_t cpu = cpuNanoseconds() - cpuBefore;
    std::cout << ns << " " << peakResidentKiB() << " " << cpu << "\n";
    std::cerr << "walked " << bytes << " allocated bytes\n";
    return 0;
}

// One step alone, with nothing else running: what its own walk costs.
int projectsOnce(const std::string& root)
{
    const FileURL home = rootURL(root).appending("home");
    const ProjectArtifactScanner scanner(home);
    CleanupCategorySummary summary;
    const auto start = std::chrono::steady_clock::now();
    std::int64_t walkNs = -1;
    const ScanProgressHandler onProgress = [&](const ScanProgressUpdate& update) {
        if (walkNs < 0 && update.phase == QLatin1String("Measuring artifacts"))
            walkNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    };
    const std::int64_t cpuBefore = cpuNanoseconds();
    const std::int64_t ns =
        wallNanoseconds([&] { summary = scanner.scan(ProjectArtifactScanner::defaultRoots(home), onProgress); });
    const std::int64_t cpu = cpuNanoseconds() - cpuBefore;
    std::cout << ns << " " << peakResidentKiB() << " " << cpu << "\n";
    std::cerr << summary.candidates.size() << " artifacts, " << summary.warnings.size() << " warnings; walk "
              << walkNs / 1000000 << " ms, then measuring\n";
    return 0;
}

// The temporary-files step alone over ROOT/tmp, live processes left out: what judging and sizing
// its items costs.
int temporaryOnce(const std::string& root)
{
    const FileURL url = rootURL(root);
    TemporaryFilesCleaner cleaner(url.appending("home"), url.appending("tmp"), url, ::getuid(),
                                  TemporaryFilesCleaner::defaultMinimumBytes, [](const FileURL&) {}, false);
    CleanupCategorySummary summary;
    const std::int64_t cpuBefore = cpuNanoseconds();
    const std::int64_t ns = wallNanoseconds([&] { summary = cleaner.scan({}); });
    const std::int64_t cpu = cpuNanoseconds() - cpuBefore;
    std::cout << ns << " " << peakResidentKiB() << " " << cpu << "\n";
    std::int64_t bytes = 0;
    for (const auto& candidate : summary.candidates)
        bytes += candidate.allocatedBytes;
    std::cerr << summary.candidates.size() << " items, " << bytes << " bytes, " << summary.warnings.size()
              << " warnings\n";
    return 0;
}

// The app-log step alone over ROOT/home, live processes left out, asking for the installed owners and
// the launchers of this machine (read while the step walks, as on the program's first scan): what finding, reading
// and sizing the logs costs.
int logsOnce(const std::string& root)
{
    const FileURL home = rootURL(root).appending("home");
    const auto owners = [home] {
        QStringList warnings;
        return std::make_shared<const InstalledOwnerTable>(
            InstalledOwnerTable::read(BasePlaceRule::livePlaces(home), FileURL::fromNative("/"), warnings));
    };
    AppLogCleaner cleaner(home, [](const FileURL&) {}, false, RunningProcessInspector::live(),
                          [] { return std::vector<FileURL>{}; }, owners,
                          AppLogCleaner::liveLaunchers(home, FileURL::fromNative("/")));
    CleanupCategorySummary summary;
    const std::int64_t cpuBefore = cpuNanoseconds();
    const std::int64_t ns = wallNanoseconds([&] { summary = cleaner.scan({}); });
    const std::int64_t cpu = cpuNanoseconds() - cpuBefore;
    std::cout << ns << " " << peakResidentKiB() << " " << cpu << "\n";
    std::cerr << summary.candidates.size() << " items, " << summary.totalBytes() << " bytes, "
              << summary.warnings.size() << " warnings\n";
    return 0;
}

// One step run alone on this thread; prints its line and returns its wall and CPU nanoseconds.
// `apps`: the running programs, handed to a step that looks at them.
std::pair<std::int64_t, std::int64_t> stepOnce(const ScanStep& step, const std::vector<FileURL>& roots,
                                               const RunningAppsSnapshot& apps)
{
    std::size_t found = 0;
    const std::int64_t faultsBefore = minorFaults();
    const std::int64_t cpuBefore = cpuNanoseconds();
    const std::int64_t ns = wallNanoseconds([&] {
        const ScanStepOutput output =
            step.runWithProgress(roots, step.readsRunningApps ? apps : RunningAppsSnapshot::empty(), {}, {});
        for (const auto& summary : output.summaries)
            found += summary.candidates.size();
    });
    const std::int64_t cpu = cpuNanoseconds() - cpuBefore;
    std::cout << step.id.toStdString() << " " << ns / 1000000 << " ms, CPU " << cpu / 1000000 << " ms, " << found
              << " items, " << minorFaults() - faultsBefore << " page faults\n";
    return {ns, cpu};
}

// Every step of the store's list run alone, in the store's order, on this thread: where a whole
// scan's time goes. A step's first run pays what its engine reads once per program run (the
// installed owners of the log step); the login-shell probe, which runs once per program run too and
// takes seconds where the shell starts a version manager, is made before the steps, as --scan makes
// it, and its time is printed apart, after theirs.
int stepsOnce(const std::string& root, const std::vector<std::string>& only)
{
    const std::int64_t probe = probeLoginShell();
    const FileURL url = rootURL(root);
    const FileURL home = url.appending("home");
    Engines::LiveOptions options;
    options.home = home;
    options.trash = [](const FileURL&) {};
    options.temporaryRoot = url.appending("tmp");
    options.systemRoot = url;
    const Engines engines = Engines::live(options);
    const std::vector<FileURL> roots = ProjectArtifactScanner::defaultRoots(home);
    // A scan reads the running programs once, before the steps that look at them start, and hands
    // each that one reading (the process table with it): so are these steps, its time in none.
    const RunningAppsSnapshot apps = RunningProcessInspector::merged(RunningAppsSnapshot{}, engines.processTable);
    std::int64_t wallSum = 0;
    std::int64_t cpuSum = 0;
    for (const ScanStep& step : engines.scanSteps()) {
        if (!only.empty() && std::find(only.begin(), only.end(), step.id.toStdString()) == only.end())
            continue;
        const auto [ns, cpu] = stepOnce(step, roots, apps);
        wallSum += ns;
        cpuSum += cpu;
    }
    std::cout << "sum " << wallSum / 1000000 << " ms, CPU " << cpuSum / 1000000 << " ms\n";
    std::cout << "login-shell probe, before the steps and in none of them: " << probe / 1000000 << " ms\n";
    return 0;
}

QString identityText(const std::optional<ItemIdentity>& identity)
{
    if (!identity)
        return QStringLiteral("-");
    const EntryBirth& birth = identity->birth;
    return QStringLiteral("%1:%2:%3:%4.%5:%6")
        .arg(identity->key.device)
        .arg(identity->key.inode)
        .arg(identity->type, 0, 8)
        .arg(birth.time ? birth.time->seconds : -1)
        .arg(birth.time ? birth.time->nanoseconds : 0)
        .arg(birth.generation ? qint64(*birth.generation) : -1);
}

// What the store offers after one scan, ids aside: each category's warnings and candidates in the
// store's order, with every field a removal or the screen relies on, and whether it is selected.
int answersOnce(const std::string& root)
{
    probeLoginShell();
    ScanRig rig(rootURL(root));
    rig.scan();
    const CleanerStore& store = rig.store();
    QTextStream out(stdout);
    for (const auto& category : store.categories()) {
        out << "category " << category.title << " " << category.candidates.size() << "\n";
        for (const QString& warning : category.warnings)
            out << "  warning " << warning << "\n";
        for (const CleanupCandidate& c : category.candidates) {
            QStringList shared;
            for (const SharedFile& file : c.footprint.shared())
                shared << QStringLiteral("%1:%2=%3").arg(file.key.device).arg(file.key.inode).arg(file.bytes);
            out << "  " << c.url.path() << " | " << c.displayName << " | " << c.subtitle << " | " << c.allocatedBytes
                << " | " << (c.modifiedAt ? c.modifiedAt->toString(Qt::ISODateWithMs) : QStringLiteral("-")) << " | "
                << rawValue(c.safety) << " | " << rawValue(c.deletionMethod) << " | "
                << (c.isSelectedByDefault ? "default" : "-") << " | "
                << (store.selectedCandidateIDs().contains(c.id) ? "selected" : "-") << " | "
                << c.warningNote.value_or(QStringLiteral("-")) << " | " << identityText(c.identity) << " | "
                << shared.join(QLatin1Char(',')) << "\n";
        }
    }
    return 0;
}

// Every item a scan of a real home offers, one a line, with its verdict: what the judge ticks and
// what it leaves to the user, measured on homes that real programs filled.
int offeredOnce(const std::string& home, std::vector<std::string> steps)
{
    if (steps.empty())
        steps = {"appCaches"};
    QStringList ids;
    for (const std::string& step : steps)
        ids << QString::fromStdString(step);
    ::setenv("KORVANE_SCAN_STEPS", ids.join(QLatin1Char(',')).toUtf8().constData(), 1);
    probeLoginShell();
    const FileURL system = FileURL::fromNative("/");
    ScanRig rig(rootURL(home), TemporaryFilesCleaner::defaultRoot(), system);
    rig.scan();
    QTextStream out(stdout);
    const auto oneLine = [](QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' ')); };
    for (const auto& category : rig.store().categories()) {
        for (const CleanupCandidate& c : category.candidates) {
            out << category.title << '\t' << rawValue(c.safety) << '\t' << (c.isSelectedByDefault ? "ticked" : "-") << '\t'
                << c.allocatedBytes << '\t' << c.url.path() << '\t' << oneLine(c.warningNote.value_or(QString())) << '\n';
        }
        for (const QString& warning : category.warnings)
            out << category.title << "\twarning\t-\t0\t-\t" << oneLine(warning) << '\n';
    }
    return 0;
}

void BM_WholeScan(benchmark::State& state)
{
    probeLoginShell();
    ScanRig rig(rootURL(cachedRoot()));
    for (auto _ : state)
        rig.scan();
}

void BM_ParallelWalk(benchmark::State& state)
{
    const FileURL root = rootURL(cachedRoot());
    for (auto _ : state)
        benchmark::DoNotOptimize(ApfsSizeCalculator::measureAllocatedBytes(root));
}

void BM_PlainWalk(benchmark::State& state)
{
    const std::string root = std::filesystem::canonical(cachedRoot()).string();
    for (auto _ : state)
        benchmark::DoNotOptimize(IndependentTreeWalk::allocatedBytes(root));
}

BENCHMARK(BM_WholeScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ParallelWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The one-run commands print for a pipe, whose reader may stop early (head, cmp): a write to it
    // then fails instead of ending the program, so that the scan's settings folder is still removed.
    std::signal(SIGPIPE, SIG_IGN);
    // A real home is scanned with the places its owner's environment names.
    const bool realHome = argc >= 3 && std::strcmp(argv[1], "--offered") == 0;
    if (!realHome)
        forgetUserPlaces();
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) {
        std::cout << HomeTreeFixture::ensure(argv[2], targetEntries()) << "\n";
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--generate-real") == 0) {
        std::cout << RealHomeFixture::ensure(argv[2]) << "\n";
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--generate-text-caches") == 0) {
        std::cout << TextCacheHomeFixture::ensure(argv[2]) << "\n";
        return 0;
    }
    // What reading one file at a time costs, where the system offers no ring (a container's
    // seccomp profile, an older kernel).
    if (const char* ring = std::getenv("KORVANE_HEAD_RING"); ring && std::strcmp(ring, "off") == 0)
        HeadReadRing::setEnabled(false);
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0)
        return scanOnce(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--walk") == 0)
        return walkOnce(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--plain-walk") == 0)
        return plainWalkOnce(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--projects") == 0)
        return projectsOnce(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--temporary") == 0)
        return temporaryOnce(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--logs") == 0)
        return logsOnce(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--steps") == 0)
        return stepsOnce(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (argc >= 3 && std::strcmp(argv[1], "--offered") == 0)
        return offeredOnce(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (argc == 3 && std::strcmp(argv[1], "--answers") == 0)
        return answersOnce(argv[2]);
    std::cerr << "tree: " << cachedRoot() << " (" << HomeTreeFixture::ensure(cachedRoot(), targetEntries())
              << " entries)\n";
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
