// The Applications screen of this machine, from the click that opens it to its rows on screen and
// then to their sizes: the screen made and shown as the main window's sidebar shows it, over the
// live store and services (this machine's packages and launchers, the user's home), until the first
// row of the list is painted (the time reported), and on until a row is painted with the measured
// sizes (sizesMs). Each round starts with a new store, as the first visit of a process. Run it under
// xvfb-run (or in a desktop session) to measure drawing on an X server; without a display it
// draws offscreen. The CPU figures count every thread of the process from the click to the rows
// (cpuMs) and to the sizes (cpuSizesMs), not apt-config. Goal: the rows within 500 ms of the click
// on a desktop of 2,000 packages and 80 applications, in a Release build.
#include "BenchmarkSize.h"

#include "NimbraApp/Platform/DesktopHostBridge.h"
#include "NimbraApp/Shell/AppResources.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Uninstaller/AppRowView.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallerView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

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

void clickToRows(benchmark::State& state)
{
    std::int64_t cpu = 0;
    std::int64_t cpuSizes = 0;
    double sizesMs = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        QTemporaryDir settingsFolder;
        const auto settings = std::make_shared<QSettings>(settingsFolder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        const auto store = CleanerStore::live(DesktopHostBridge::actions(DesktopHostBridge::Environment::live()), settings);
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
        const std::int64_t cpuBefore = processCPUNanoseconds();
        const auto clicked = std::chrono::steady_clock::now();
        {
            AppUninstallerView screen(store.get(), {});
            screen.resize(1280, 800);
            screen.setAppearsActive(true);
            screen.show();
            loop.exec();
            const auto now = std::chrono::steady_clock::now();
            const std::int64_t cpuNow = processCPUNanoseconds();
            const auto end = watcher.painted.value_or(now);
            state.SetIterationTime(std::chrono::duration<double>(end - clicked).count());
            cpu = (watcher.painted ? watcher.paintedCPU : cpuNow) - cpuBefore;
            sizesMs = std::chrono::duration<double, std::milli>(watcher.sizesPainted.value_or(now) - clicked).count();
            cpuSizes = (watcher.sizesPainted ? watcher.sizesPaintedCPU : cpuNow) - cpuBefore;
            rows = store->uninstaller().installedApps.size();
        }
        qApp->removeEventFilter(&watcher);
        // Let the workers the store started finish before the next round's.
        QApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    state.counters["rows"] = double(rows);
    state.counters["cpuMs"] = double(cpu) / 1e6;
    state.counters["sizesMs"] = sizesMs;
    state.counters["cpuSizesMs"] = double(cpuSizes) / 1e6;
}

BENCHMARK(clickToRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(int(BenchmarkSize::rounds(5)));

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AppResources::load();
    QApplication application(argc, argv);
    AppFont::registerInterfaceFont();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
