// Working out which packages only each application needs on a desktop of 2,000 packages (each
// depending on five others, one in four also recommending one, one in fifty providing a virtual
// name, two in three installed automatically), for the 200 applications among them: done once per
// change of dpkg's status, in the inventory. Goal: reading the status with its relations, building
// the graph and answering every application together under 300 ms in a Release build, so that an
// inventory grows by far less than a second.
#include "BenchmarkSize.h"

#include "NimbraCore/Platform/Packages/AptAutoRemoval.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

const int packageCount = BenchmarkSize::count(2000);
constexpr int applicationEvery = 10;

struct Desktop {
    QByteArray status;
    QByteArray marks;
};

const Desktop& desktop()
{
    static const Desktop made = [] {
        Desktop d;
        std::mt19937 random(49);
        for (int i = 0; i < packageCount; ++i) {
            const QByteArray name = "package" + QByteArray::number(i);
            QByteArray stanza = "Package: " + name + "\nStatus: install ok installed\nPriority: optional\n"
                                "Architecture: amd64\nVersion: 1.0-1\nInstalled-Size: " + QByteArray::number(100 + i % 900) + "\n";
            if (i > 0) {
                QByteArray depends = "Depends: ";
                for (int d = 0; d < 5; ++d) {
                    const int target = int(random() % unsigned(i));
                    depends += (d ? ", package" : "package") + QByteArray::number(target) + (d == 0 ? " (>= 1.0)" : "");
                    if (d == 4)
                        depends += " | virtual" + QByteArray::number(target % 40);
                }
                stanza += depends + "\n";
                if (i % 4 == 0)
                    stanza += "Recommends: package" + QByteArray::number(random() % unsigned(i)) + "\n";
            }
            if (i % 50 == 0)
                stanza += "Provides: virtual" + QByteArray::number(i % 40) + "\n";
            d.status += stanza + "Description: x\n long text\n\n";
            if (i % 3 != 0 && i % applicationEvery != 0)
                d.marks += "Package: " + name + "\nArchitecture: amd64\nAuto-Installed: 1\n\n";
        }
        return d;
    }();
    return made;
}

void exclusivePackagesOfEveryApplication(benchmark::State& state)
{
    const Desktop& d = desktop();
    std::size_t found = 0;
    for (auto _ : state) {
        QStringList warnings;
        std::vector<DpkgPackage> packages = DpkgDatabase::parseStatus(d.status, warnings);
        const AptAutoRemoval removal({std::move(packages), AptExtendedStates::parseAutoInstalled(d.marks, "amd64"), {}, {}});
        found = 0;
        for (int i = 0; i < packageCount; i += applicationEvery)
            found += removal.unneededAfterRemoving({"package" + QString::number(i)}).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["packages found"] = double(found);
}

BENCHMARK(exclusivePackagesOfEveryApplication)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(5));

} // namespace

BENCHMARK_MAIN();
