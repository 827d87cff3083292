// The Applications screen on a desktop of real size, from the click that opens it to its rows on
// screen and then to their sizes: the screen made and shown as the main window's router shows it,
// over a new store whose listing reads the generated desktop of AppInventoryBenchmark
// (DesktopSystemFixture.h: 2,190 installed packages, 90 applications, apt's lists of 61,600
// records; on the smallest workload a hundredth, 7 applications) as that benchmark lists it, with
// the desktop's home folder as the store's home, in the C locale and without this process's
// environment. The store's other services are this machine's (the running programs it reads beside
// the list). The time reported runs until the first row of the list is painted, sizesMs on until a
// row is painted with the measured sizes. Every visit starts with a new store. What a user meets is
// the first visit of a fresh program: firstVisit runs each visit in a fresh process of its own
// (this program with --visit; 7 processes, their median the headline), laterVisit the visits after
// a first one in one process (5), with the libraries loaded and the process's caches (fonts, icons,
// plugins) filled. The end prints both medians beside the goal, with the number of rows. Run it
// under xvfb-run (or in a desktop session) to measure drawing on an X server; without a display it
// draws offscreen. The CPU figures count every thread of the visiting process from the click to
// the rows (cpuMs) and to the sizes (cpuSizesMs), not apt-config; firstVisit's own CPU column is
// this process's, which only waits. Goal: the rows of the first visit within 300 ms of the click on
// a desktop of 2,000 packages and 80 applications, in a Release build; the summary gives the load
// average beside it, as a loaded machine gives the visit's threads a part of a processor each and
// makes every call into the kernel and every page fault dearer.
//   AppListScreenBenchmark                both cases and the summary, over the generated desktop
//   AppListScreenBenchmark --live         the same over this machine: its packages and launchers,
//                                         the user's home, locale and environment (a build machine
//                                         has a few launchers: no measure of the goal)
//   AppListScreenBenchmark --visit ROOT   one visit in this process over the system at ROOT ("/" is
//                                         this machine); prints the rows' and sizes' wall and CPU
//                                         nanoseconds and the row count
#include "BenchmarkCache.h"
#include "BenchmarkFigures.h"
#include "BenchmarkMain.h"
#include "BenchmarkSize.h"
#include "DesktopSystemFixture.h"

#include "NimbraApp/Platform/DesktopHostBridge.h"
#include "NimbraApp/Shell/AppResources.h"
#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Uninstaller/AppRowView.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallerView.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::int64_t processCPUNanoseconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval& t) { return std::int64_t(t.tv_sec) * 1000000000 + std::int64_t(t.tv_usec) * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// Notes when the first row of the list is painted and when a row is first painted after the sizes
// came (sizesIn), with the process's CPU time at each, and ends the loop that waits at the second.
class FirstRowPaint : public QObject {
public:
    explicit FirstRowPaint(QEventLoop& loop) : loop_(loop) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !qobject_cast<AppRowView*>(watched))
            return false;
        if (!painted) {
            painted = std::chrono::steady_clock::now();
            paintedCPU = processCPUNanoseconds();
        }
        if (sizesIn && !sizesPainted) {
            sizesPainted = std::chrono::steady_clock::now();
            sizesPaintedCPU = processCPUNanoseconds();
            loop_.quit();
        }
        return false;
    }

    bool sizesIn = false;
    std::optional<std::chrono::steady_clock::time_point> painted;
    std::optional<std::chrono::steady_clock::time_point> sizesPainted;
    std::int64_t paintedCPU = 0;
    std::int64_t sizesPaintedCPU = 0;

private:
    QEventLoop& loop_;
};

struct Visit {
    std::int64_t rowsNs = 0;
    std::int64_t cpuNs = 0;
    std::int64_t sizesNs = 0;
    std::int64_t cpuSizesNs = 0;
    std::int64_t rows = 0;
};

// The live store, or over another root a store whose listing reads the system there, with its home
// in ROOT/home and no environment of this process (as AppInventoryBenchmark lists it).
std::unique_ptr<CleanerStore> storeOver(const std::string& root, std::shared_ptr<QSettings> settings)
{
    HostActions host = DesktopHostBridge::actions(DesktopHostBridge::Environment::live());
    if (root == "/")
        return CleanerStore::live(std::move(host), std::move(settings));
    const FileURL system = FileURL::fromNative(root);
    CleanerServices::LiveOptions options = CleanerServices::liveOptions();
    options.home = system.appendingNative("home");
    options.installedAppScanner = std::make_shared<InstalledAppScanner>(
        InstalledAppScanner::live(BasePlaceRule::places(options.home, QProcessEnvironment()), system, QStringLiteral("C")));
    return std::make_unique<CleanerStore>(CleanerServices::live(std::move(options)), std::move(host), std::move(settings));
}

// One click on the Applications row, over a new store, to the rows and on to their sizes.
Visit visitScreen(const std::string& root)
{
    QTemporaryDir settingsFolder;
    const auto settings = std::make_shared<QSettings>(settingsFolder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const auto store = storeOver(root, settings);
    QEventLoop loop;
    FirstRowPaint watcher(loop);
    qApp->installEventFilter(&watcher);
    // A machine without applications shows the empty list: the load's end is the end then.
    QObject::connect(store.get(), &CleanerStore::uninstallerChanged, &loop, [&] {
        const UninstallerState& now = store->uninstaller();
        if (!now.isLoadingApps && now.installedApps.empty())
            loop.quit();
        watcher.sizesIn = !now.isLoadingApps && !now.installedApps.empty() && now.appSizes != AppSizesState::counting;
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    Visit visit;
    const std::int64_t cpuBefore = processCPUNanoseconds();
    const auto clicked = std::chrono::steady_clock::now();
    {
        // As the window's router does: the list is asked for before the screen is made, and loads
        // while the screen is built.
        store->loadInstalledApps(false);
        AppUninstallerView screen(store.get(), {});
        screen.resize(1280, 800);
        screen.setAppearsActive(true);
        screen.show();
        loop.exec();
        const auto now = std::chrono::steady_clock::now();
        const std::int64_t cpuNow = processCPUNanoseconds();
        const auto since = [clicked](std::chrono::steady_clock::time_point end) {
            return std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(end - clicked).count());
        };
        visit.rowsNs = since(watcher.painted.value_or(now));
        visit.cpuNs = (watcher.painted ? watcher.paintedCPU : cpuNow) - cpuBefore;
        visit.sizesNs = since(watcher.sizesPainted.value_or(now));
        visit.cpuSizesNs = (watcher.sizesPainted ? watcher.sizesPaintedCPU : cpuNow) - cpuBefore;
        visit.rows = std::int64_t(store->uninstaller().installedApps.size());
    }
    qApp->removeEventFilter(&watcher);
    // Let the workers the store started finish before the next visit's.
    QApplication::processEvents(QEventLoop::AllEvents, 100);
    return visit;
}

// The system the visits list: the generated desktop, or "/" with --live. Set before the cases run.
std::string& visitedRoot()
{
    static std::string root;
    return root;
}

// A visit in a fresh process of this program; none when that process failed.
std::optional<Visit> visitInFreshProcess()
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--visit"), QString::fromStdString(visitedRoot())});
    process.start();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::cerr << "the visit's process failed:\n" << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    Visit visit;
    std::istringstream line(process.readAllStandardOutput().toStdString());
    if (!(line >> visit.rowsNs >> visit.cpuNs >> visit.sizesNs >> visit.cpuSizesNs >> visit.rows))
        return std::nullopt;
    return visit;
}

// What each case measured, for the summary.
std::vector<Visit>& firstVisits()
{
    static std::vector<Visit> visits;
    return visits;
}

std::vector<Visit>& laterVisits()
{
    static std::vector<Visit> visits;
    return visits;
}

void report(benchmark::State& state, const Visit& visit)
{
    state.SetIterationTime(double(visit.rowsNs) / 1e9);
    state.counters["rows"] = double(visit.rows);
    state.counters["cpuMs"] = double(visit.cpuNs) / 1e6;
    state.counters["sizesMs"] = double(visit.sizesNs) / 1e6;
    state.counters["cpuSizesMs"] = double(visit.cpuSizesNs) / 1e6;
}

void firstVisit(benchmark::State& state)
{
    for (auto _ : state) {
        const std::optional<Visit> visit = visitInFreshProcess();
        if (!visit) {
            state.SkipWithError("the visit's process failed");
            return;
        }
        report(state, *visit);
        firstVisits().push_back(*visit);
    }
}

void laterVisit(benchmark::State& state)
{
    // This process's first visit is not one of them.
    static const bool visitedOnce = [] {
        visitScreen(visitedRoot());
        return true;
    }();
    benchmark::DoNotOptimize(visitedOnce);
    for (auto _ : state) {
        const Visit visit = visitScreen(visitedRoot());
        report(state, visit);
        laterVisits().push_back(visit);
    }
}

BENCHMARK(firstVisit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(int(BenchmarkSize::rounds(7)));
BENCHMARK(laterVisit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(int(BenchmarkSize::rounds(5)));

// The headline beside the later visits and the goal.
void printSummary(bool live)
{
    const std::vector<Visit>& first = firstVisits();
    const std::vector<Visit>& later = laterVisits();
    if (first.empty())
        return;
    using BenchmarkFigures::medianMs;
    const auto [fastest, slowest] = std::minmax_element(first.begin(), first.end(), [](const Visit& a, const Visit& b) {
        return a.rowsNs < b.rowsNs;
    });
    const double headline = medianMs(first, &Visit::rowsNs);
    std::printf("first visit of a fresh process: rows in %.0f ms (median of %zu processes, from %.0f to %.0f; CPU %.0f ms),"
                " sizes in %.0f ms (CPU %.0f ms); %lld rows (%s)\n",
                headline, first.size(), double(fastest->rowsNs) / 1e6, double(slowest->rowsNs) / 1e6,
                medianMs(first, &Visit::cpuNs), medianMs(first, &Visit::sizesNs), medianMs(first, &Visit::cpuSizesNs),
                static_cast<long long>(first.front().rows), live ? "this machine" : "the generated desktop");
    if (!later.empty())
        std::printf("later visits in one process: rows in %.0f ms (median of %zu; CPU %.0f ms), sizes in %.0f ms (CPU %.0f ms)\n",
                    medianMs(later, &Visit::rowsNs), later.size(), medianMs(later, &Visit::cpuNs),
                    medianMs(later, &Visit::sizesNs), medianMs(later, &Visit::cpuSizesNs));
    // This machine's few launchers say nothing of the goal, which is set for a desktop of real size.
    std::printf("goal: the first visit's rows within 300 ms: %.0f ms (CPU %.0f ms), %s (load average %s)\n", headline,
                medianMs(first, &Visit::cpuNs),
                live ? "NOT MEASURED (this machine's desktop)" : headline <= 300 ? "met" : "NOT MET",
                BenchmarkFigures::loadAverage().c_str());
}

// Takes --live out of the arguments, for Google Benchmark not to refuse it; true when it was there.
bool takeLiveFlag(int& argc, char** argv)
{
    const auto end = std::remove_if(argv + 1, argv + argc, [](const char* argument) { return std::strcmp(argument, "--live") == 0; });
    const bool found = end != argv + argc;
    argc = int(end - argv);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool oneVisit = argc == 3 && std::strcmp(argv[1], "--visit") == 0;
    const bool live = !oneVisit && takeLiveFlag(argc, argv);
    AppResources::load();
    QApplication application(argc, argv);
    AppFont::registerInterfaceFont();
    if (oneVisit) {
        const Visit visit = visitScreen(argv[2]);
        std::printf("%lld %lld %lld %lld %lld\n", static_cast<long long>(visit.rowsNs), static_cast<long long>(visit.cpuNs),
                    static_cast<long long>(visit.sizesNs), static_cast<long long>(visit.cpuSizesNs),
                    static_cast<long long>(visit.rows));
        return 0;
    }
    // Made here, before any visit: the fresh processes only read it.
    visitedRoot() = live ? std::string("/") : BenchmarkCache::folder() + "/desktop-system";
    if (!live)
        DesktopSystemFixture::ensure(visitedRoot());
    std::cerr << "desktop: " << (live ? std::string("this machine") : visitedRoot()) << "\n";
    if (!runRegisteredBenchmarks(argc, argv))
        return 1;
    printSummary(live);
    return 0;
}
