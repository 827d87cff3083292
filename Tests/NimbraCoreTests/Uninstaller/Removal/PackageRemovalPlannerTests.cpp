#include "NimbraCore/Uninstaller/Removal/PackageRemovalPlanner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A planned package in short: its name, its size and the launcher it is asked for by.
struct PlannedBrief {
    QString name;
    std::int64_t bytes;
    QString launcher;
    friend bool operator==(const PlannedBrief&, const PlannedBrief&) = default;
    friend void PrintTo(const PlannedBrief& b, std::ostream* os)
    {
        *os << b.name.toStdString() << ' ' << b.bytes << ' ' << b.launcher.toStdString();
    }
};

std::vector<PlannedBrief> plannedBriefs(const AppRemovalPlan& plan)
{
    std::vector<PlannedBrief> briefs;
    for (const PlannedPackage& package : plan.packages)
        briefs.push_back({package.name, package.bytes, package.launcher ? package.launcher->lastComponent() : QString()});
    return briefs;
}

} // namespace

// A suite whose row a metapackage owns: its launchers come from two other packages, which the
// simulation is asked for by name, and a shared core goes along with them.
TEST(PackageRemovalPlanner, AsksAptForTheApplicationsPackageAndItsLaunchersPackagesAndSizesWhatGoes)
{
    UninstallerFixture system;
    const FileURL writer = system.systemEntry("suite-writer.desktop", UninstallerFixture::entry("Writer", "suite --writer"));
    const FileURL calc = system.systemEntry("suite-calc.desktop", UninstallerFixture::entry("Calc", "suite --calc"));
    system.addPackage({.name = "suite", .fields = "Depends: suite-writer, suite-calc\nInstalled-Size: 61\n"});
    system.addPackage({.name = "suite-writer", .files = {{"/usr/share/applications/suite-writer.desktop", 0}},
                       .fields = "Depends: suite-core\nInstalled-Size: 2000\n"});
    system.addPackage({.name = "suite-calc", .files = {{"/usr/share/applications/suite-calc.desktop", 0}},
                       .fields = "Depends: suite-core\nInstalled-Size: 3000\n"});
    system.addPackage({.name = "suite-core", .architecture = "amd64", .multiArchSame = true, .fields = "Installed-Size: 50000\n"});
    // A local package built without its Installed-Size counts what its files take.
    system.addPackage({.name = "suite-extra", .files = {{"/usr/lib/suite/extra.bin", 40000}}});
    const std::int64_t extra = ApfsSizeCalculator::measureAllocatedBytes(system.root.appendingNative("usr/lib/suite/extra.bin"));
    ASSERT_GT(extra, 0);
    QStringList warnings;
    const InstalledOwnerTable owners = InstalledOwnerTable::read(system.locations(), system.root, warnings);
    InstalledAppRecord suite = UninstallerFixture::app("suite-writer", "Writer", UninstallerFixture::package("suite"), "suite", writer);
    suite.otherLaunchers = {{"suite-calc", "Calc", calc, "suite", std::nullopt, "Calc"}};
    suite.allocatedBytes = 62000;

    std::vector<ProcessRunOptions> runs;
    ProcessOutput answer;
    const ProcessRunFunction apt = [&](const ProcessRunOptions& options, std::stop_token) {
        runs.push_back(options);
        return answer;
    };
    const struct {
        const char* name;
        ProcessOutput answer;
        std::vector<PlannedBrief> packages;
        QString problem;
    } cases[] = {
        {"what apt takes", {0, "NOTE: This is only a simulation!\nRemv suite-calc [1.0-1]\nRemv suite-core:amd64 [1.0-1]\n"
                               "Remv suite [1.0-1]\nRemv suite-writer [1.0-1]\nRemv suite-extra [1.0-1]\n", {}},
         {{"suite-calc", 3000 * 1024, "suite-calc.desktop"}, {"suite-core", 50000 * 1024, {}},
          {"suite-writer", 2000 * 1024, "suite-writer.desktop"}, {"suite-extra", extra, {}}},
         {}},
        {"apt fails", {100, {}, "E: Unable to locate package suite-calc\n"}, {}, "E: Unable to locate package suite-calc"},
        {"apt would install another", {0, "Remv suite [1]\nInst suite-lite (1 Debian:12 [amd64])\n", {}}, {},
         "Removing it would also install: suite-lite."},
        {"an answer apt never gives", {0, "Remv su\x1bite [1]\n", {}}, {}, "apt-get's answer could not be read."},
    };
    for (const auto& c : cases) {
        runs.clear();
        answer = c.answer;
        const AppRemovalPlan plan = PackageRemovalPlanner::plan(suite, owners, apt);
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_EQ(runs.front().executableURL.native(), "/usr/bin/apt-get");
        EXPECT_THAT(runs.front().arguments, ElementsAre("-o", "APT::Get::AutomaticRemove=false", "--simulate", "remove", "--",
                                                        "suite", "suite-writer", "suite-calc"));
        EXPECT_EQ(runs.front().environment->at("LC_ALL"), "C");
        EXPECT_EQ(plannedBriefs(plan), c.packages) << c.name;
        EXPECT_EQ(plan.packagesProblem, c.problem) << c.name;
        EXPECT_EQ(plan.removedBytes, 61 * 1024) << c.name; // dpkg's record of it, as apt counts it
    }
    answer = cases[0].answer;
    EXPECT_EQ(PackageRemovalPlanner::plan(suite, owners, apt).packageBytes(), (3000 + 50000 + 2000) * 1024 + extra);

    // An application that is no package's asks apt nothing.
    runs.clear();
    const InstalledAppRecord byHand = UninstallerFixture::app("tool", "Tool", {AppInstallOwner::Kind::userInstall, {}, false, {}, {}});
    EXPECT_THAT(PackageRemovalPlanner::plan(byHand, owners, apt).packages, IsEmpty());
    EXPECT_THAT(runs, IsEmpty());
}
