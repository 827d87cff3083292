// The store's cleanup of many cache items (100 files each, removed for good), as the program runs
// it: every item checked against what running processes use, their executables and the running
// applications, read once for the run rather than once for each item.
//   CleanupRunBenchmark                    Google Benchmark runs: N = 1, 100 and 1,000 items with a
//                                          generated process table (ProcessTableFixture.h) of P =
//                                          300 and 1,000 processes
//   CleanupRunBenchmark --generate ROOT N  makes N items of 100 files in ROOT/home/.cache; prints
//                                          the files made
//   CleanupRunBenchmark --clean ROOT       scans ROOT/home's caches and cleans every item found with
//                                          this machine's processes and running applications;
//                                          prints the cleanup's wall and CPU time in nanoseconds
//                                          (the scan and the process's start left out)
// compare-cleanup.sh sets the cleanup beside rm -rf of the same folders.
#include "BenchmarkCache.h"
#include "BenchmarkMain.h"
#include "BenchmarkSize.h"
#include "ProcessTimes.h"
#include "ProcessTableFixture.h"

#include "NimbraApp/Platform/DesktopHostBridge.h"
#include "NimbraApp/Shell/HostActions.h"
#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCore/Infrastructure/Processes/ProcessesInUse.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Platform/Processes/ProcFsProcessTable.h"
#include "NimbraCore/Platform/Processes/ProcessUsageTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int filesPerItem = 100;

// N folders of 100 files of 1 KB in root/home/.cache; the files made.
std::int64_t generateItems(const fs::path& root, int items)
{
    const std::string block(1024, 'c');
    std::int64_t made = 0;
    for (int item = 0; item < items; ++item) {
        const fs::path folder = root / "home/.cache" / ("tool" + std::to_string(item));
        fs::create_directories(folder);
        for (int file = 0; file < filesPerItem; ++file, ++made)
            std::ofstream(folder / ("entry" + std::to_string(file) + ".bin"), std::ios::binary) << block;
    }
    return made;
}

// Where the engines read the machine's processes: this machine's, or a generated table's.
struct ProcessSources {
    ProcessesInUse::Reader inUse;
    RunningProcessInspector::Enumerator processes;
    std::function<RunningAppsSnapshot()> runningApps;

    static ProcessSources machine() { return {{}, {}, DesktopHostBridge::actions().captureRunningApps}; }
    static ProcessSources generated(const FileURL& proc)
    {
        const RunningProcessInspector::Enumerator processes = [proc] { return ProcFsProcessTable(proc).enumerate(); };
        // The host reads the running applications from the same table, as the program's host does.
        return {[proc] { return ProcessesInUse::inParallel(ProcessUsageTable(proc)); }, processes,
                [processes] { return RunningProcessInspector::merged({}, processes); }};
    }
};

// A store over root/home that offers its caches only, removing for good.
class CleanupRig {
public:
    CleanupRig(const FileURL& root, const ProcessSources& sources) : home_(root.appending("home"))
    {
        Engines::LiveOptions live{home_, [](const FileURL&) {}, root.appending("tmp"), root, {}, {}};
        live.processesInUse = sources.inUse;
        live.processes = sources.processes;
        const Engines engines = Engines::live(live);
        auto options = CleanerServices::liveOptions();
        options.home = home_;
        CleanerServices services = CleanerServices::live(options);
        services.scanSteps = engines.scanSteps();
        std::erase_if(services.scanSteps, [](const ScanStep& step) { return step.id != QStringLiteral("appCaches"); });
        services.cleanItem = [engines](const CleanupCandidate& candidate, const CleanupOptions& cleanup) {
            return engines.clean(candidate, cleanup);
        };
        HostActions host = HostActions::inert();
        host.captureRunningApps = sources.runningApps;
        auto settings = std::make_shared<QSettings>(settingsFolder_.filePath("settings.ini"), QSettings::IniFormat);
        store_ = std::make_unique<CleanerStore>(services, host, settings);
        store_->setPermanentDelete(true);
    }

    // Scans and selects every cache found; how many.
    int scanAndSelect()
    {
        waitWhile(&CleanerStore::isScanningChanged, [this] { store_->startScan(); }, [this] { return store_->isScanning(); });
        int selected = 0;
        for (const auto& candidate : store_->allCandidates()) {
            const bool cache = candidate.category == CleanupCategoryKind::appCaches;
            store_->setSelected(candidate, cache);
            selected += cache;
        }
        // Why nothing was offered, where nothing was.
        for (const auto& category : store_->categories()) {
            for (int k = 0; selected == 0 && k < std::min<qsizetype>(category.warnings.size(), 5); ++k)
                std::cerr << "scan: " << category.warnings[k].toStdString() << "\n";
        }
        return selected;
    }

    // Cleans the selection; how many items went.
    int clean()
    {
        waitWhile(&CleanerStore::isCleaningChanged, [this] { store_->executeCleanup(std::nullopt); },
                  [this] { return store_->isCleaning(); });
        int removed = 0;
        for (const auto& outcome : store_->cleanupReport()->outcomes)
            removed += outcome.status == OutcomeStatus::succeeded;
        return removed;
    }

private:
    template <class Signal, class Start, class Busy>
    void waitWhile(Signal signal, Start start, Busy busy)
    {
        QEventLoop loop;
        const auto connection = QObject::connect(store_.get(), signal, &loop, [&] {
            if (!busy())
                loop.quit();
        });
        start();
        if (busy())
            loop.exec();
        QObject::disconnect(connection);
    }

    FileURL home_;
    QTemporaryDir settingsFolder_;
    std::unique_ptr<CleanerStore> store_;
};

std::string scratchFolder()
{
    return BenchmarkCache::folder() + "/cleanup-run";
}

void BM_StoreCleanup(benchmark::State& state)
{
    const int items = BenchmarkSize::count(int(state.range(0)));
    const int processes = BenchmarkSize::count(int(state.range(1)));
    const FileURL proc = FileURL::fromNative(ProcessTableFixture::processTable(processes));
    const FileURL root = FileURL::fromNative(scratchFolder());
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root.native());
        generateItems(root.native(), items);
        CleanupRig rig(root, ProcessSources::generated(proc));
        if (rig.scanAndSelect() != items)
            state.SkipWithError("the scan did not offer every item");
        state.ResumeTiming();
        if (rig.clean() != items)
            state.SkipWithError("not every item was removed");
    }
    state.counters["items"] = double(items);
    state.counters["processes"] = double(processes);
    fs::remove_all(root.native());
}

// On the smallest workload, the first sizes alone.
BENCHMARK(BM_StoreCleanup)
    ->ArgsProduct({BenchmarkSize::smallest() ? std::vector<std::int64_t>{1} : std::vector<std::int64_t>{1, 100, 1000},
                   BenchmarkSize::smallest() ? std::vector<std::int64_t>{300} : std::vector<std::int64_t>{300, 1000}})
    ->ArgNames({"items", "processes"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchmarkSize::rounds(3));

int cleanCommand(const char* root)
{
    CleanupRig rig(FileURL::fromNative(fs::absolute(root).lexically_normal().string()), ProcessSources::machine());
    const int offered = rig.scanAndSelect();
    // A profiler may start here: what follows is the cleanup alone.
    std::cerr << "scanned: " << offered << " items" << std::endl;
    if (const char* pause = std::getenv("KORVANE_CLEANUP_PAUSE_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause)));
    const std::int64_t cpuBefore = processCPUNanoseconds();
    const auto before = std::chrono::steady_clock::now();
    const int removed = rig.clean();
    const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - before);
    if (removed != offered) {
        std::cerr << "removed " << removed << " of " << offered << " items\n";
        return 1;
    }
    std::cout << wall.count() << " " << processCPUNanoseconds() - cpuBefore << " " << removed << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        ::unsetenv(name);
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
        std::cout << generateItems(argv[2], std::atoi(argv[3])) << "\n";
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--clean") == 0)
        return cleanCommand(argv[2]);
    if (!runRegisteredBenchmarks(argc, argv))
        return 1;
    return 0;
}
