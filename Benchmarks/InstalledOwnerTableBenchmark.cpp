// Reading who answers to which name on a desktop of 2,000 packages (about 320,000 listed paths,
// one package in ten with a launcher and its icon at six sizes, one in twenty with a metainfo
// file, twenty icon themes of 1,000 icons each): once per inventory.
// Goal: under 500 ms in a Release build, so that listing the applications stays quick.
#include "BenchmarkSize.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

const int packageCount = BenchmarkSize::count(2000);
constexpr int pathsPerPackage = 150;

void write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A dpkg database and the files its lists name that the table reads.
void makeSystem(const std::filesystem::path& root)
{
    std::string status;
    for (int i = 0; i < packageCount; ++i) {
        const std::string name = "package" + std::to_string(i);
        status += "Package: " + name + "\nStatus: install ok installed\nPriority: optional\nArchitecture: amd64\n"
                  "Version: 1.0-1\nSource: source" + std::to_string(i / 3) + "\nDescription: x\n\n";
        std::string list = "/usr/bin/" + name + "\n/usr/share/doc/" + name + "\n";
        for (int p = 0; p < pathsPerPackage; ++p)
            list += "/usr/share/" + name + "/data/file" + std::to_string(p) + ".dat\n";
        if (i % 10 == 0) {
            const std::string entry = "/usr/share/applications/org.example." + name + ".desktop";
            list += entry + "\n";
            write(root / entry.substr(1), "[Desktop Entry]\nType=Application\nName=App\nExec=/usr/bin/" + name +
                                              " %F\nStartupWMClass=" + name + "-window\n");
            for (const char* size : {"16x16", "24x24", "32x32", "48x48", "128x128", "256x256"})
                list += "/usr/share/icons/hicolor/" + std::string(size) + "/apps/org.example." + name + ".png\n";
        }
        if (i % 100 == 1) {
            for (int p = 0; p < 1000; ++p)
                list += "/usr/share/icons/Theme" + std::to_string(i) + "/scalable/apps/icon" + std::to_string(p) + ".svg\n";
        }
        if (i % 20 == 0) {
            const std::string metainfo = "/usr/share/metainfo/org.example." + name + ".metainfo.xml";
            list += metainfo + "\n";
            write(root / metainfo.substr(1), "<component><id>org.example." + name + "</id></component>\n");
        }
        write(root / ("var/lib/dpkg/info/" + name + ".list"), list);
    }
    write(root / "var/lib/dpkg/status", status);
}

void ownerTableRead(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    makeSystem(root);
    const FileURL systemRoot = FileURL::fromNative(root.string());
    const PlatformLocations locations = BasePlaceRule::places(systemRoot.appendingNative("home"), QProcessEnvironment());
    std::size_t names = 0;
    for (auto _ : state) {
        QStringList warnings;
        const InstalledOwnerTable table = InstalledOwnerTable::read(locations, systemRoot, warnings);
        names = std::size_t(table.allNames().size());
        benchmark::DoNotOptimize(names);
    }
    state.counters["names"] = double(names);
}

BENCHMARK(ownerTableRead)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));

} // namespace

BENCHMARK_MAIN();
