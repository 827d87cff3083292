// Reading what a desktop's launchers run (LauncherProgramResolver), as the Applications listing, the
// Old Installers step and App Logs do for every launcher the menu reads.
//   desktopLaunchers      every launcher of the generated desktop (DesktopSystemFixture.h: 85
//                         applications and their dialogs) and of this machine's
//                         /usr/share/applications, with a set of command lines of the forms real
//                         launchers use (env, sh -c with cd and "$@", Flatpak, interpreters), each
//                         read and its programs found on the search path, per round
//   launcherTargets       the whole of LauncherTargets::read on the generated desktop: every
//                         launcher read from disk and resolved
//   envChain/<words>      one launcher whose Exec line is "env " that many times, then "x" (16,372
//                         fill a launcher of 64 KiB): the cost of a hostile launcher, which should
//                         grow with its length, not with its square
//   commandList/<commands> one launcher whose Exec line is a shell's line of that many commands
//                         ("sh -c \"x; x; ...\"", 16,000 nearly fill 64 KiB): a long line within
//                         every limit, read to its end
// Goal: a hostile launcher of 64 KiB is read in a few milliseconds; a real desktop's launchers in
// well under a millisecond each.
#include "BenchmarkCache.h"
#include "BenchmarkSize.h"
#include "DesktopSystemFixture.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargets.h"

#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::string cachedDesktop()
{
    const std::string root = BenchmarkCache::folder() + "/desktop-system";
    DesktopSystemFixture::ensure(root);
    return root;
}

struct LauncherCommand {
    QStringList arguments;
    std::optional<FileURL> folder;
};

// Command lines of the kinds launchers on a Debian desktop carry beyond a plain program.
const char* const everydayExecLines[] = {
    "env GDK_BACKEND=x11 /usr/bin/editor %U",
    "env -u WAYLAND_DISPLAY BAMF_DESKTOP_FILE_HINT=/x.desktop viewer --new-window %F",
    "sh -c \"cd ~/Apps/Tool && exec ./Tool.AppImage --no-sandbox \\\"\\$@\\\"\" sh %U",
    "bash -c 'A=$HOME/.local/opt/game; \"$A\"/start.sh 2>/dev/null || notify-send failed' bash",
    "/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=org.example.Paint org.example.Paint --file-forwarding @@u %U @@",
    "python3 -u /usr/share/tool/tool.py --gui",
    "nohup setsid terminal-app --class=Term",
    "sh -c \"nice -n 10 backup-tool --tray & exec monitor-app\"",
};

std::vector<LauncherCommand> desktopCommands()
{
    std::vector<LauncherCommand> commands;
    const FileURL root = FileURL::fromNative(cachedDesktop());
    const PlatformLocations locations = BasePlaceRule::places(root.appendingNative("home"), QProcessEnvironment());
    QStringList warnings;
    std::vector<DesktopLaunchers::Launcher> launchers =
        DesktopLaunchers(locations, root).read(warnings, DesktopEntry::Keys::unlocalized);
    const auto live = DesktopLaunchers(BasePlaceRule::places(FileURL::fromNative("/nonexistent-home"), QProcessEnvironment()),
                                       FileURL::fromNative("/"))
                          .read(warnings, DesktopEntry::Keys::unlocalized);
    launchers.insert(launchers.end(), live.begin(), live.end());
    for (const DesktopLaunchers::Launcher& launcher : launchers) {
        if (const auto arguments = launcher.entry ? launcher.entry->execArguments() : std::nullopt)
            commands.push_back({*arguments, std::nullopt});
    }
    for (const char* line : everydayExecLines) {
        const auto entry = DesktopEntry::parse(QByteArray("[Desktop Entry]\nExec=") + line + "\n");
        commands.push_back({entry->execArguments().value_or(QStringList()), std::nullopt});
    }
    return commands;
}

void desktopLaunchers(benchmark::State& state)
{
    const FileURL root = FileURL::fromNative(cachedDesktop());
    const PlatformLocations locations = BasePlaceRule::places(root.appendingNative("home"), QProcessEnvironment());
    const LauncherProgramResolver resolver(locations.home(), locations.programFolders(root));
    const std::vector<LauncherCommand> commands = desktopCommands();
    std::size_t programs = 0;
    for (auto _ : state) {
        programs = 0;
        for (const LauncherCommand& command : commands)
            programs += resolver.programs(command.arguments, command.folder).size();
        benchmark::DoNotOptimize(programs);
    }
    state.counters["launchers"] = double(commands.size());
    state.counters["programs"] = double(programs);
    if (programs == 0)
        state.SkipWithError("the launchers named no programs");
}

void launcherTargets(benchmark::State& state)
{
    const FileURL root = FileURL::fromNative(cachedDesktop());
    const PlatformLocations locations = BasePlaceRule::places(root.appendingNative("home"), QProcessEnvironment());
    for (auto _ : state) {
        const LauncherTargets targets = LauncherTargets::read(locations, root);
        benchmark::DoNotOptimize(targets);
    }
}

// One launcher whose Exec line is `before`, `piece` as many times as the case's size, then
// `after`, read again each round; the number of programs it names.
std::size_t resolveRepeated(benchmark::State& state, const char* before, const char* piece, const char* after)
{
    QByteArray text = QByteArray("[Desktop Entry]\nType=Application\nName=Long\nExec=") + before;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        text += piece;
    text += QByteArray(after) + "\n";
    const QStringList arguments = DesktopEntry::parse(text)->execArguments().value_or(QStringList());
    const LauncherProgramResolver resolver(FileURL::fromNative("/nonexistent-home"), {});
    std::size_t programs = 0;
    for (auto _ : state) {
        programs = resolver.programs(arguments).size();
        benchmark::DoNotOptimize(programs);
    }
    state.counters["bytes"] = double(text.size());
    return programs;
}

void envChain(benchmark::State& state)
{
    static_cast<void>(resolveRepeated(state, "", "env ", "x"));
}

void commandList(benchmark::State& state)
{
    if (resolveRepeated(state, "sh -c \"", "x; ", "\"") != std::size_t(state.range(0)))
        state.SkipWithError("the line's commands were not all read");
}

BENCHMARK(desktopLaunchers)->Unit(benchmark::kMicrosecond)->Iterations(BenchmarkSize::rounds(200));
BENCHMARK(launcherTargets)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(20));
BENCHMARK(envChain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchmarkSize::rounds(5))
    ->Apply([](benchmark::internal::Benchmark* b) { BenchmarkSize::sizes(b, {500, 2000, 16372}); });
BENCHMARK(commandList)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchmarkSize::rounds(5))
    ->Apply([](benchmark::internal::Benchmark* b) { BenchmarkSize::sizes(b, {500, 2000, 16000}); });

} // namespace

BENCHMARK_MAIN();
