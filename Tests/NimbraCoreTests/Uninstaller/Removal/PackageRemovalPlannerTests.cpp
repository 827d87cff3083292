#include "NimbraCore/Uninstaller/Removal/PackageRemovalPlanner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gmock/gmock.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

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

namespace {

// apt's simulated removal of a fixed set of packages, by the packages asked for.
struct ProgramPlanAnswers {
    std::map<std::string, std::string> removals; // asked packages joined by " " -> its Remv lines
    std::vector<std::string> asked;

    ProcessRunFunction runner()
    {
        return [this](const ProcessRunOptions& options, std::stop_token) {
            std::string key;
            for (auto argument = options.arguments.begin() + 5; argument != options.arguments.end(); ++argument)
                key += (key.empty() ? "" : " ") + *argument;
            asked.push_back(key);
            const auto found = removals.find(key);
            return found == removals.end() ? ProcessOutput{100, {}, "E: Unable to locate package\n"} : ProcessOutput{0, QString::fromStdString(found->second), {}};
        };
    }
};

std::string removedLines(std::initializer_list<const char*> names)
{
    std::string text;
    for (const char* name : names)
        text += std::string("Remv ") + name + " [1.0-1]\n";
    return text;
}

} // namespace

// A launcher of a metapackage runs a program another package holds: that package goes by default
// with apt's figure, as apt's answer with it says, unless removing it takes a package that is not
// the application's alone; then it stays, naming what needs it. The plan keeps apt's answer
// without it for a user who keeps the program.
TEST(PackageRemovalPlanner, ThePackageHoldingTheProgramGoesUnlessAnotherPackageNeedsIt)
{
    UninstallerFixture system;
    const FileURL entry = system.systemEntry("player.desktop", UninstallerFixture::entry("Player", "/usr/bin/player %U"));
    system.addPackage({.name = "player", .files = {{"/usr/share/applications/player.desktop", 0}}, .fields = "Installed-Size: 200\n"});
    system.addPackage({.name = "player-bin", .files = {{"/usr/bin/player", 4096}}, .fields = "Installed-Size: 1100\n"});
    system.addPackage({.name = "player-skin", .fields = "Installed-Size: 300\n"});
    system.addPackage({.name = "remote", .fields = "Installed-Size: 50\n"});
    QStringList warnings;
    const InstalledOwnerTable owners = InstalledOwnerTable::read(system.locations(), system.root, warnings);
    InstalledAppRecord player = UninstallerFixture::app("player", "Player", UninstallerFixture::package("player"), "player", entry);
    player.programPackages = {{"player-bin", FileURL::fromNative("/usr/bin/player")}};
    const FileURL skinList = system.root.appendingNative("var/lib/dpkg/info/player-skin.list");
    player.exclusivePackages = {{"player-skin", 300 * 1024, skinList}};

    const struct {
        const char* name;
        std::string withProgram; // apt's answer to removing player and player-bin
        std::vector<PlannedBrief> packages;
        std::vector<AppRemovalPlan::StayingProgram> stays;
    } cases[] = {
        {"it goes", removedLines({"player", "player-bin"}), {{"player-bin", 1100 * 1024, {}}}, {}},
        {"a package only the application uses needs it", removedLines({"player-skin", "player", "player-bin"}),
         {{"player-skin", 300 * 1024, {}}, {"player-bin", 1100 * 1024, {}}}, {}},
        {"another package needs it", removedLines({"remote", "player", "player-bin"}), {},
         {{"player-bin", FileURL::fromNative("/usr/bin/player"), {"remote"}, {}}}},
        {"apt cannot tell", {}, {}, {{"player-bin", FileURL::fromNative("/usr/bin/player"), {}, "E: Unable to locate package"}}},
    };
    for (const auto& c : cases) {
        ProgramPlanAnswers apt;
        apt.removals = {{"player", removedLines({"player"})}};
        if (!c.withProgram.empty())
            apt.removals["player player-bin"] = c.withProgram;
        const AppRemovalPlan plan = PackageRemovalPlanner::plan(player, owners, apt.runner());
        EXPECT_THAT(apt.asked, ElementsAre("player", "player player-bin")) << c.name;
        EXPECT_EQ(plannedBriefs(plan), c.packages) << c.name;
        EXPECT_EQ(plan.programStays, c.stays) << c.name;
        EXPECT_EQ(plan.removedBytes, 200 * 1024) << c.name;
        EXPECT_EQ(plan.offersProgram(), c.stays.empty()) << c.name;
        EXPECT_EQ(plan.leavesProgram(), !c.stays.empty()) << c.name;
        // Keeping the program leaves apt's answer without it, and that choice can be taken back.
        EXPECT_TRUE(plannedBriefs(plan.keepingProgram(true)).empty()) << c.name;
        EXPECT_EQ(plan.keepingProgram(true).keepingProgram(false), plan) << c.name;
        if (c.stays.empty()) {
            EXPECT_EQ(plan.programPackages().size(), 1u) << c.name;
            EXPECT_EQ(plan.packages.back().program, FileURL::fromNative("/usr/bin/player")) << c.name;
            EXPECT_TRUE(plan.keepingProgram(true).leavesProgram()) << c.name;
        }
    }

    // A package apt removes with the application anyway holds the program already: nothing more is asked.
    ProgramPlanAnswers along;
    along.removals = {{"player", removedLines({"player", "player-bin"})}};
    const AppRemovalPlan taken = PackageRemovalPlanner::plan(player, owners, along.runner());
    EXPECT_THAT(along.asked, ElementsAre("player"));
    ASSERT_EQ(taken.packages.size(), 1u);
    EXPECT_EQ(taken.packages.front().program, FileURL::fromNative("/usr/bin/player"));
    EXPECT_FALSE(taken.offersProgram());
    EXPECT_FALSE(taken.leavesProgram());
}

// What the administrator helper would refuse stays, and the plan says so before anything is asked:
// a program's package that installs a desktop entry of its own (shown or not) keeps the program
// without apt being asked, and so does one whose removal would take along a package that may be an
// application (a launcher five folders deep); a package only the player needs that may be one
// stays, out of what its removal frees.
TEST(PackageRemovalPlanner, KeepsWhatTheAdministratorHelperWouldRefuse)
{
    UninstallerFixture system;
    const FileURL entry = system.systemEntry("player.desktop", UninstallerFixture::entry("Player", "/usr/bin/player %U"));
    system.systemEntry("handler.desktop", UninstallerFixture::entry("Handler", "hplayer %u", "NoDisplay=true\n"));
    system.systemEntry("deep.desktop", UninstallerFixture::entry("Deep", "deep"), "usr/share/applications/a/b/c/d/e");
    system.addPackage({.name = "player", .files = {{"/usr/share/applications/player.desktop", 0}}, .fields = "Installed-Size: 200\n"});
    system.addPackage({.name = "player-bin", .files = {{"/usr/bin/player", 4096}}});
    system.addPackage({.name = "player-handler", .files = {{"/usr/bin/hplayer", 4096}, {"/usr/share/applications/handler.desktop", 0}}});
    system.addPackage({.name = "deep", .files = {{"/usr/share/applications/a/b/c/d/e/deep.desktop", 0}}});
    system.addPackage({.name = "player-libs"});
    QStringList warnings;
    const InstalledOwnerTable owners = InstalledOwnerTable::read(system.locations(), system.root, warnings);
    InstalledAppRecord player = UninstallerFixture::app("player", "Player", UninstallerFixture::package("player"), "player", entry);
    const auto list = [&](const char* name) { return system.root.appendingNative(std::string("var/lib/dpkg/info/") + name + ".list"); };
    player.exclusivePackages = {{"deep", 4096, list("deep")}, {"player-libs", 8192, list("player-libs")}};
    using Refusal = PackageApplicationCheck::Refusal;

    const struct {
        const char* name;
        InstalledAppRecord::ProgramPackage program;
        std::map<std::string, std::string> removals;
        std::vector<std::string> asked;
        AppRemovalPlan::UnnamedApplication staysFor;
    } cases[] = {
        {"a program's package with a desktop entry of its own", {"player-handler", FileURL::fromNative("/usr/bin/hplayer")},
         {{"player", removedLines({"player"})}}, {"player"}, {"player-handler", Refusal::listsLauncher}},
        {"one whose removal takes along a package that may be an application", {"player-bin", FileURL::fromNative("/usr/bin/player")},
         {{"player", removedLines({"player"})}, {"player player-bin", removedLines({"player", "player-bin", "deep"})}},
         {"player", "player player-bin"}, {"deep", Refusal::showsLauncher}},
    };
    for (const auto& c : cases) {
        player.programPackages = {c.program};
        ProgramPlanAnswers apt;
        apt.removals = c.removals;

        const AppRemovalPlan plan = PackageRemovalPlanner::plan(player, owners, apt.runner());

        EXPECT_EQ(apt.asked, c.asked) << c.name;
        EXPECT_FALSE(plan.offersProgram()) << c.name;
        EXPECT_TRUE(plan.packages.empty()) << c.name;
        EXPECT_TRUE(plan.packagesProblem.isEmpty()) << c.name << ": the application goes";
        ASSERT_EQ(plan.programStays.size(), 1u) << c.name;
        EXPECT_EQ(plan.programStays.front().name, c.program.listName) << c.name;
        EXPECT_EQ(plan.programStays.front().application, c.staysFor) << c.name;
        EXPECT_EQ(plan.exclusiveStaying, (std::vector<AppRemovalPlan::UnnamedApplication>{{"deep", Refusal::showsLauncher}})) << c.name;
        EXPECT_EQ(plan.bytesWithExclusivePackages(player), 200 * 1024 + 8192) << c.name;
    }
}

// The plan holds only what the administrator helper takes: never a package of the base system
// (vim-common, which installs Vim's launcher, stays and is neither asked for nor counted; a run
// apt would make take one along is no run at all), and a package of another application's launcher
// only with that launcher, which names the application going too.
TEST(PackageRemovalPlanner, PlansNoPackageOfTheBaseSystemAndNamesTheLauncherOfAnApplicationTakenAlong)
{
    UninstallerFixture system;
    const FileURL vimEntry = system.systemEntry("vim.desktop", UninstallerFixture::entry("Vim", "vim %F"));
    system.addPackage({.name = "vim", .source = "vim", .fields = "Installed-Size: 3000\n"});
    system.addPackage({.name = "vim-common", .priority = "important", .files = {{"/usr/share/applications/vim.desktop", 0}},
                       .source = "vim", .fields = "Installed-Size: 9000\n"});
    const FileURL playerEntry = system.systemEntry("player.desktop", UninstallerFixture::entry("Player", "player"));
    system.addPackage({.name = "player", .files = {{"/usr/share/applications/player.desktop", 0}}});
    system.addPackage({.name = "libplayer-core", .priority = "important"});
    const FileURL editorEntry = system.systemEntry("editor.desktop", UninstallerFixture::entry("Editor", "editor"));
    const FileURL editorQtEntry = system.systemEntry("editor-qt.desktop", UninstallerFixture::entry("Editor Qt", "editor-qt"));
    system.addPackage({.name = "editor", .files = {{"/usr/share/applications/editor.desktop", 0}}});
    system.addPackage({.name = "editor-qt", .files = {{"/usr/share/applications/editor-qt.desktop", 0}}, .fields = "Depends: editor\n"});
    QStringList warnings;
    const InstalledOwnerTable owners = InstalledOwnerTable::read(system.locations(), system.root, warnings);
    const InstalledAppRecord vim = UninstallerFixture::app("vim", "Vim", UninstallerFixture::package("vim"), "vim", vimEntry);
    const InstalledAppRecord player = UninstallerFixture::app("player", "Player", UninstallerFixture::package("player"), "player", playerEntry);
    const InstalledAppRecord editor = UninstallerFixture::app("editor", "Editor", UninstallerFixture::package("editor"), "editor", editorEntry);
    const InstalledAppRecord editorQt =
        UninstallerFixture::app("editor-qt", "Editor Qt", UninstallerFixture::package("editor-qt"), "editor-qt", editorQtEntry);
    ProgramPlanAnswers apt;
    apt.removals = {{"vim", removedLines({"vim"})},
                    {"vim vim-common", removedLines({"vim", "vim-common"})},
                    {"player", removedLines({"player", "libplayer-core"})},
                    {"editor", removedLines({"editor", "editor-qt"})}};

    const AppRemovalPlan vimPlan = PackageRemovalPlanner::plan(vim, owners, apt.runner());
    EXPECT_THAT(apt.asked, ElementsAre("vim"));
    EXPECT_THAT(vimPlan.packages, IsEmpty());
    EXPECT_EQ(vimPlan.removedBytes, 3000 * 1024);
    EXPECT_TRUE(vimPlan.packagesProblem.isEmpty());

    const AppRemovalPlan playerPlan = PackageRemovalPlanner::plan(player, owners, apt.runner());
    EXPECT_THAT(playerPlan.packages, IsEmpty());
    EXPECT_EQ(playerPlan.packagesProblem, QString::fromLatin1(PackageRemovalPlanner::baseSystemTakenMessage) + "libplayer-core.");
    EXPECT_EQ(playerPlan.baseSystemTaken, QStringList{"libplayer-core"}) << "the detail offers no uninstall for it";
    EXPECT_TRUE(vimPlan.baseSystemTaken.isEmpty());

    const AppRemovalPlan editorPlan = PackageRemovalPlanner::plan(editor, owners, apt.runner(), {}, {editor, editorQt});
    ASSERT_EQ(editorPlan.packages.size(), 1u);
    const PlannedPackage& taken = editorPlan.packages.front();
    EXPECT_EQ(taken.name, "editor-qt");
    EXPECT_FALSE(taken.launcher);
    EXPECT_EQ(taken.otherLauncher, editorQtEntry);
    ASSERT_EQ(taken.applications.size(), 1u);
    EXPECT_EQ(taken.applications.front().displayName, "Editor Qt");
}

// A program the launcher reaches only through a link no package installs (Debian's alternatives)
// is the system's choice: the packages providing it that the run leaves are named as staying.
TEST(AppRemovalPlan, NamesTheProgramsReachedThroughTheSystemsLinksThatStay)
{
    InstalledAppRecord vim = UninstallerFixture::app("vim", "Vim", UninstallerFixture::package("vim"));
    vim.startedPrograms = {{"/usr/bin/vim", {{"/usr/bin/vim.basic", "vim"}, {"/usr/bin/vim.gtk3", "vim-gtk3"}}},
                           {"/usr/bin/vimtutor", {{"/usr/bin/vimtutor", "vim-runtime"}}},
                           {"/usr/local/bin/view", {{"/usr/bin/view.real", "viewer"}}}};
    AppRemovalPlan plan;
    EXPECT_EQ(plan.linkedProgramsStaying(vim),
              (std::vector<AppRemovalPlan::LinkedProgram>{{"/usr/bin/vim", {"vim-gtk3"}}, {"/usr/local/bin/view", {"viewer"}}}));
    // Those the run takes go.
    plan.packages = {{QUuid::createUuid(), "vim-gtk3", 0, std::nullopt, FileURL()}, {QUuid::createUuid(), "viewer", 0, std::nullopt, FileURL()}};
    EXPECT_THAT(plan.linkedProgramsStaying(vim), IsEmpty());
}
