#include "NimbraPrivilegedHelperTests/PrivilegedTestSupport.h"

#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Uninstaller/Removal/PackageRemovalPlanner.h"
#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"
#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"
#include "NimbraPrivilegedHelper/PrivilegedLauncherProgram.h"

#include <QProcessEnvironment>

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

constexpr const char* aptRemoval = "apt-get -o APT::Get::AutomaticRemove=false remove --yes --";

// Every answer of a manifest refused whole, one line per index.
std::string refusedWhole(int lineCount, const std::string& package, const std::string& reason)
{
    std::string answers;
    for (int index = 0; index < lineCount; ++index)
        answers += "SKIP\t" + std::to_string(index) + '\t' + PrivilegedUninstallManifest::packageRefusedPrefix + package + ": " + reason + '\n';
    return answers;
}

} // namespace

// A system of packages below the fixture's root, in folders only the helper's user may change, with
// dpkg's records written as dpkg writes them before each run and apt answering for them as it
// would: it removes what it is asked for and what depends on it, and nothing more.
class ProgramPackageTest : public PrivilegedHelperTest {
public:
    ProgramPackageTest()
    {
        tools.on("/usr/bin/dpkg", {"--print-architecture"}, ProcessOutput{0, QStringLiteral("amd64\n"), {}});
        tools.on("/usr/bin/apt-get", {"-o", "APT::Get::AutomaticRemove=false", "--simulate"}, [this](const ProcessRunOptions& options) {
            std::set<std::string> taken;
            for (auto it = std::find(options.arguments.begin(), options.arguments.end(), "--") + 1; it < options.arguments.end(); ++it) {
                taken.insert(*it);
                taken.insert(dependents[*it].begin(), dependents[*it].end());
            }
            QString answer;
            for (const std::string& package : taken)
                answer += QStringLiteral("Remv %1 [1]\n").arg(QString::fromStdString(package));
            return ProcessOutput{0, answer, {}};
        });
        tools.on("/usr/bin/apt-get", {"-o", "APT::Get::AutomaticRemove=false", "remove"}, [this](const ProcessRunOptions& options) {
            if (aptFails)
                return ProcessOutput{100, {}, QStringLiteral("E: Sub-process /usr/bin/dpkg returned an error code (1)\n")};
            for (auto it = options.arguments.begin() + 5; it != options.arguments.end(); ++it) {
                removed.insert(*it);
                removed.insert(dependents[*it].begin(), dependents[*it].end());
            }
            writeRecords();
            return ProcessOutput{};
        });
    }

    // The record of a package, made on first mention.
    RecordedPackage& package(const std::string& name)
    {
        RecordedPackage& record = packages[name];
        record.name = name;
        return record;
    }
    // A file of the package (or of none, for an empty name), with its folders.
    void install(const std::string& package, const QString& relative, const std::string& contents, mode_t mode)
    {
        systemFile(relative, contents, mode);
        if (!package.empty())
            this->package(package).files.push_back('/' + relative.toStdString());
    }
    void launcher(const std::string& package, const QString& name, const std::string& exec)
    {
        install(package, "usr/share/applications/" + name, "[Desktop Entry]\nType=Application\nName=App\nExec=" + exec + '\n', 0644);
    }
    void program(const std::string& package, const QString& relative) { install(package, relative, "#!/bin/sh\n", 0755); }
    // The packages' sources and priorities.
    void recordInstalled(const std::vector<Installed>& installed)
    {
        for (const Installed& each : installed) {
            package(each.name).source = each.source;
            package(each.name).priority = each.priority;
        }
    }

    [[nodiscard]] std::string launcherPath(const QString& name) const { return systemPath("usr/share/applications/" + name); }

    // dpkg's records of `packages`, those apt removed with their configuration files left.
    void writeRecords()
    {
        std::vector<RecordedPackage> recorded;
        for (const auto& [name, record] : packages) {
            recorded.push_back(record);
            if (removed.count(name) || removed.count(name + ':' + record.architecture))
                recorded.back().state = "config-files";
        }
        recordPackages(recorded);
    }
    Run run(const std::string& manifest)
    {
        writeRecords();
        return PrivilegedHelperTest::run(manifest);
    }

    std::map<std::string, RecordedPackage> packages;
    // What apt takes along with each package.
    std::map<std::string, std::vector<std::string>> dependents;
    std::set<std::string> removed;
    bool aptFails = false; // apt's remove ends with an error, removing nothing
};

// The package holding an application's program goes with it only for a program one of its
// launchers starts, as the helper finds it from the system's own files: past wrappers, through
// the links its packages install, and never for a program the launcher reaches only through a link
// no package installs (Debian's alternatives, the administrator's), that only runs the
// application's own file, is handed a program installed by hand or a file others can change, is
// another application's, or is reached through anything another user may change. Otherwise the whole plan is refused before apt runs, its other
// removals too.
TEST_F(ProgramPackageTest, AProgramsPackageGoesOnlyForTheProgramTheLauncherStarts)
{
    launcher("player", "player.desktop", "player --started-from-file %U");
    program("player-bin", "usr/bin/player");
    program("leaf", "usr/bin/leaf");
    // Vim's shape: the command is an alternative, its links root's, and no package records them:
    // the system chose the program, which is not the application's.
    launcher("editor-common", "editor.desktop", "editor %F");
    systemFolder("etc/alternatives");
    fixture.symlink("root/usr/bin/editor", "../../etc/alternatives/editor");
    fixture.symlink("root/etc/alternatives/editor", "../../usr/bin/editor.basic");
    program("editor-basic", "usr/bin/editor.basic");
    // A link the administrator made, and one the program's package installs.
    launcher("tool", "tool.desktop", "tool");
    fixture.symlink("root/usr/local/bin/tool", "../../lib/tool/tool");
    program("tool-core", "usr/lib/tool/tool");
    launcher("linked", "linked.desktop", "linked");
    fixture.symlink("root/usr/bin/linked", "../lib/linked/linked");
    package("linked-bin").files.push_back("/usr/bin/linked");
    program("linked-bin", "usr/lib/linked/linked");
    // Handed a file any user may change, which may make the program run anything.
    launcher("playlist", "playlist.desktop", "player /srv/shared/list.m3u");
    install("", "srv/shared/list.m3u", "#EXTM3U\n", 0666);
    launcher("viewer", "viewer.desktop", "env LANG=C nice -n 5 viewer %F");
    program("viewer-bin", "usr/bin/viewer");
    launcher("scripted", "scripted.desktop", "python3 /opt/Scripted/scripted.py");
    install("scripted-core", "opt/Scripted/scripted.py", "print()\n", 0644);
    launcher("game", "game.desktop", "engine /usr/share/game/data.pak");
    install("game", "usr/share/game/data.pak", "data", 0644);
    program("engine", "usr/bin/engine");
    launcher("wrapped", "wrapped.desktop", "terminal -e wrapped-tool");
    program("terminal", "usr/bin/terminal");
    install("terminal", "usr/share/applications/terminal.desktop", "[Desktop Entry]\nType=Application\nName=T\nExec=terminal\n", 0644);
    launcher("sandboxed", "sandboxed.desktop", "firejail /opt/Tool/tool");
    program("firejail", "usr/bin/firejail");
    program("", "opt/Tool/tool");
    // A link of root's into a folder every user may write to.
    launcher("loose", "loose.desktop", "loose");
    fixture.symlink("root/usr/bin/loose", "../../var/loose/loose");
    program("loose-bin", "var/loose/loose");
    fixture.setMode("root/var/loose", 0777);
    // A launcher any user may rewrite.
    install("open", "usr/share/applications/open.desktop", "[Desktop Entry]\nType=Application\nName=O\nExec=player\n", 0666);

    const std::string notStarted = PrivilegedHelperBatch::notStartedMessage;
    const struct {
        const char* name;
        const char* application;
        const char* launcher;
        const char* package; // the program's, as the plan names it
        const char* program;
        std::string refusal; // empty when everything goes
    } cases[] = {
        {"the program its launcher starts", "player", "player.desktop", "player-bin", "usr/bin/player", {}},
        {"any other package's file", "player", "player.desktop", "leaf", "usr/bin/leaf", notStarted},
        {"the file the alternatives' links lead to", "editor-common", "editor.desktop", "editor-basic", "usr/bin/editor.basic", notStarted},
        {"past a link the administrator made", "tool", "tool.desktop", "tool-core", "usr/lib/tool/tool", notStarted},
        {"past a link its package installs", "linked", "linked.desktop", "linked-bin", "usr/lib/linked/linked", {}},
        {"a program handed a file others can change", "playlist", "playlist.desktop", "player-bin", "usr/bin/player", notStarted},
        {"past env and nice", "viewer", "viewer.desktop", "viewer-bin", "usr/bin/viewer", {}},
        {"the script an interpreter runs", "scripted", "scripted.desktop", "scripted-core", "opt/Scripted/scripted.py", {}},
        {"an engine running the application's own file", "game", "game.desktop", "engine", "usr/bin/engine", notStarted},
        {"another application's program", "wrapped", "wrapped.desktop", "terminal", "usr/bin/terminal",
         PrivilegedHelperBatch::anotherApplicationsMessage},
        {"a tool handed a program installed by hand", "sandboxed", "sandboxed.desktop", "firejail", "usr/bin/firejail", notStarted},
        {"through a folder others can change", "loose", "loose.desktop", "loose-bin", "var/loose/loose", notStarted},
        {"by a launcher others can change", "open", "open.desktop", "player-bin", "usr/bin/player", notStarted},
    };
    for (const auto& c : cases) {
        removed.clear();
        fixture.file("root/opt/leftover/data", 8);
        const std::string manifest = "0\tREMOVE_PACKAGE\tdeb\t" + std::string(c.application) + '\t' + launcherPath(c.launcher)
            + "\n1\tREMOVE_PROGRAM\tdeb\t" + c.package + '\t' + systemPath(c.program) + '\n' + removeLine(2, "opt/leftover");

        const std::size_t earlier = tools.commandLines().size();

        const Run result = run(manifest);

        const auto all = tools.commandLines();
        const std::vector<std::string> calls(all.begin() + std::ptrdiff_t(earlier), all.end());
        const auto removal = std::string(aptRemoval) + ' ' + c.application + ' ' + c.package;
        if (c.refusal.empty()) {
            EXPECT_EQ(answersOnly(result.out), "OK\t0\tremoved\nOK\t1\tremoved\nOK\t2\tremoved\n") << c.name;
            EXPECT_EQ(std::count(calls.begin(), calls.end(), removal), 1) << c.name;
            EXPECT_FALSE(exists("root/opt/leftover")) << c.name;
        } else {
            EXPECT_EQ(result.out, refusedWhole(3, c.package, c.refusal)) << c.name;
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with(aptRemoval); }), 0)
                << c.name;
            EXPECT_TRUE(exists("root/opt/leftover/data")) << c.name;
        }
    }
}

// A package of the base system never reaches apt, whichever package line names it (the
// application's, one approved to go with it, one only it needs), and whatever apt would say: the
// whole plan is refused, as it is when dpkg's status cannot be read.
TEST_F(ProgramPackageTest, NeverHandsAPackageOfTheBaseSystemToApt)
{
    launcher("player", "player.desktop", "player");
    program("player-bin", "usr/bin/player");
    dependents["player"] = {"player-skins"};
    // The plan, with the leftover it names as it lies now.
    const auto manifest = [this] {
        fixture.file("root/opt/leftover/data", 8);
        return "0\tREMOVE_PACKAGE\tdeb\tplayer\t" + launcherPath("player.desktop")
            + "\n1\tREMOVE_WITH\tdeb\tplayer-skins\tnone\n2\tREMOVE_PROGRAM\tdeb\tplayer-bin\t" + systemPath("usr/bin/player") + '\n'
            + removeLine(3, "opt/leftover");
    };
    const struct {
        const char* name;
        const char* package; // the one whose record has `priority` and `fields`
        const char* priority;
        const char* fields;
        bool goes;
    } cases[] = {
        {"an optional program's package", "player-bin", "optional", "", true},
        {"a standard one", "player-bin", "standard", "", true},
        {"an essential program's package", "player-bin", "optional", "Essential: yes\n", false},
        {"a required one", "player-bin", "required", "", false},
        {"an important one", "player-bin", "important", "", false},
        {"a protected one", "player-bin", "optional", "Protected: yes\n", false},
        {"one protected as dpkg first wrote it", "player-bin", "optional", "Important: yes\n", false},
        {"the application's own", "player", "required", "", false},
        {"one apt takes along", "player-skins", "optional", "Essential: yes\n", false},
    };
    for (const auto& c : cases) {
        removed.clear();
        for (const char* name : {"player", "player-skins", "player-bin"}) {
            package(name).priority = name == std::string(c.package) ? c.priority : "optional";
            package(name).fields = name == std::string(c.package) ? c.fields : "";
        }
        const std::size_t earlier = tools.commandLines().size();

        const Run result = run(manifest());

        const auto all = tools.commandLines();
        const std::vector<std::string> calls(all.begin() + std::ptrdiff_t(earlier), all.end());
        const auto removals = std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with(aptRemoval); });
        EXPECT_EQ(removals, c.goes ? 1 : 0) << c.name;
        EXPECT_EQ(exists("root/opt/leftover/data"), !c.goes) << c.name;
        if (c.goes)
            EXPECT_EQ(answersOnly(result.out), "OK\t0\tremoved\nOK\t1\tremoved\nOK\t2\tremoved\nOK\t3\tremoved\n") << c.name;
        else
            EXPECT_EQ(result.out, refusedWhole(4, c.package, PrivilegedHelperBatch::baseSystemMessage)) << c.name;
    }

    // Nor one the plan names as only the application's need.
    removed.clear();
    for (const char* name : {"player", "player-skins", "player-bin"}) {
        package(name).priority = "optional";
        package(name).fields.clear();
    }
    package("player-libs").priority = "important";
    EXPECT_EQ(run(manifest() + "4\tREMOVE_DEPENDENCY\tdeb\tplayer-libs\n").out,
              refusedWhole(5, "player-libs", PrivilegedHelperBatch::baseSystemMessage));
    EXPECT_TRUE(exists("root/opt/leftover/data"));

    writeRecords();
    ::unlink(system("var/lib/dpkg/status").c_str());
    EXPECT_EQ(PrivilegedHelperTest::run(manifest()).out, refusedWhole(4, "player", PrivilegedHelperBatch::unreadableStatusMessage));
    EXPECT_TRUE(exists("root/opt/leftover/data"));
}

// Where a program's path leads is found as the kernel follows it, below the system root only: a
// link anywhere on the way (merged /usr's /bin), an absolute one (Debian's alternatives) taken from
// the system root, ".." never above it; a loop leads to nothing certain, a dangling link nowhere.
TEST_F(ProgramPackageTest, FollowsLinksAsTheKernelDoesWithoutLeavingTheSystemRoot)
{
    program("tool", "usr/bin/tool");
    program("tool-real", "usr/lib/tool/tool");
    fixture.symlink("root/bin", "usr/bin");
    fixture.symlink("root/usr/bin/alternative", "/usr/lib/tool/tool");
    fixture.symlink("root/usr/bin/upward", "../../../../../../../../usr/bin/tool");
    fixture.symlink("root/usr/bin/loop", "loop");
    fixture.symlink("root/usr/bin/dangling", "nothing");
    const PrivilegedLauncherProgram programs(root(), std::uint32_t(::geteuid()));
    using Chain = std::vector<std::string>;
    const struct {
        const char* path;
        std::optional<Chain> chain; // none: nothing is there
        bool trusted;
    } cases[] = {
        {"/usr/bin/tool", Chain{"/usr/bin/tool"}, true},
        {"/bin/tool", Chain{"/bin/tool", "/usr/bin/tool"}, true},
        {"/usr/bin/alternative", Chain{"/usr/bin/alternative", "/usr/lib/tool/tool"}, true},
        {"/usr/bin/upward", Chain{"/usr/bin/upward", "/usr/bin/tool"}, true},
        {"/usr/bin/../lib/tool/tool", Chain{"/usr/bin/../lib/tool/tool", "/usr/lib/tool/tool"}, true},
        {"/usr/bin/loop", Chain{"/usr/bin/loop"}, false},
        {"/usr/bin/dangling", std::nullopt, false},
        {"/usr/bin/none", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto reached = programs.reach(c.path);
        ASSERT_EQ(reached.has_value(), c.chain.has_value()) << c.path;
        if (!reached)
            continue;
        EXPECT_EQ(reached->chain, *c.chain) << c.path;
        EXPECT_EQ(reached->trusted, c.trusted) << c.path;
        EXPECT_EQ(reached->runnable, c.trusted) << c.path;
    }
}

// A package approved for the launcher it installs goes only where the user side makes that
// launcher part of the application the plan uninstalls: the launcher's package is the
// application's, or is built from the same source as a package named after the program the launcher
// runs or its desktop-file id, which is then the application's (LibreOffice's launchers are its
// metapackage's, vim-common's vim.desktop is vim's). A plan that adds another application's
// launcher and package, or lets one stand in for the application's own, is refused whole before apt
// runs, as is one whose launcher cannot be read as root keeps it or whose package dpkg does not
// record.
TEST_F(ProgramPackageTest, ALaunchersPackageGoesOnlyForALauncherOfTheApplication)
{
    launcher("office-writer", "office-writer.desktop", "office --writer %U");
    launcher("office-common", "office-startcenter.desktop", "office %U");
    launcher("office-draw", "draw.desktop", "drawing %U");
    launcher("office-extra", "extra.desktop", "office --extra");
    launcher("thirdparty", "third.desktop", "office --writer");
    launcher("edit-common", "edit.desktop", "edit.real %F");
    install("viewer-data", "usr/share/applications/kde/viewer.desktop", "[Desktop Entry]\nType=Application\nName=V\nExec=kv\n", 0644);
    launcher("player", "player.desktop", "player");
    launcher("browser", "browser.desktop", "browser %u");
    launcher("suite-writer", "suite-writer.desktop", "suite --writer");
    launcher("unrecorded", "unrecorded.desktop", "office --unrecorded");
    install("office-open", "usr/share/applications/open.desktop", "[Desktop Entry]\nType=Application\nName=O\nExec=office\n", 0666);
    recordInstalled({{"office", "office"}, {"office-writer", "office"}, {"office-common", "office"}, {"office-draw", "office"},
                     {"office-extra", "office"}, {"office-open", "office"}, {"thirdparty", "third"}, {"edit", "edit"},
                     {"edit-common", "edit"}, {"kde-viewer", "kviewer"}, {"viewer-data", "kviewer"}, {"player"}, {"browser"},
                     {"suite-writer", "suite"}});
    packages.erase("unrecorded");

    const std::string other = PrivilegedHelperBatch::otherApplicationsLauncherMessage;
    const std::string unknown = PrivilegedHelperBatch::unknownApplicationMessage;
    const std::string notInstalled = PrivilegedHelperBatch::notInstalledMessage;
    using With = std::vector<std::pair<std::string, QString>>; // the packages approved for their launchers
    const struct {
        const char* name;
        const char* application;
        const char* launcher; // the application's line's
        With with;
        std::string refused;  // the package refused, empty when everything goes
        std::string refusal;
    } cases[] = {
        {"a suite's launchers, running the program named after its metapackage", "office", "office-writer.desktop",
         {{"office-writer", "office-writer.desktop"}, {"office-common", "office-startcenter.desktop"}}, {}, {}},
        {"a launcher whose id names the application", "edit", "edit.desktop", {{"edit-common", "edit.desktop"}}, {}, {}},
        {"by an id of the launchers' subfolder", "kde-viewer", "kde/viewer.desktop", {{"viewer-data", "kde/viewer.desktop"}}, {}, {}},
        {"another application's launcher beside the application's", "player", "player.desktop", {{"browser", "browser.desktop"}},
         "browser", other},
        {"another application's launcher in place of the application's", "player", "browser.desktop",
         {{"browser", "browser.desktop"}}, "browser", other},
        {"a launcher of the suite's source that runs a program of its own", "office", "office-writer.desktop",
         {{"office-writer", "office-writer.desktop"}, {"office-draw", "draw.desktop"}}, "office-draw", other},
        {"a package of another source running the suite's program", "office", "office-writer.desktop",
         {{"office-writer", "office-writer.desktop"}, {"thirdparty", "third.desktop"}}, "thirdparty", other},
        {"the suite's launchers once its metapackage went", "suite", "suite-writer.desktop", {{"suite-writer", "suite-writer.desktop"}},
         "suite-writer", other},
        {"a launcher any user may rewrite", "office", "office-writer.desktop",
         {{"office-writer", "office-writer.desktop"}, {"office-open", "open.desktop"}}, "office-open", unknown},
        {"a package dpkg's status does not record", "office", "office-writer.desktop",
         {{"office-writer", "office-writer.desktop"}, {"unrecorded", "unrecorded.desktop"}}, "unrecorded", notInstalled},
    };
    for (const auto& c : cases) {
        removed = {"suite"}; // the metapackage, removed since the plan was made
        fixture.file("root/opt/leftover/data", 8);
        std::string manifest = "0\tREMOVE_PACKAGE\tdeb\t" + std::string(c.application) + '\t' + launcherPath(c.launcher) + '\n';
        std::string removal = std::string(aptRemoval) + ' ' + c.application;
        int index = 1;
        for (const auto& [package, with] : c.with) {
            manifest += std::to_string(index++) + "\tREMOVE_WITH\tdeb\t" + package + '\t' + launcherPath(with) + '\n';
            removal += ' ' + package;
        }
        manifest += removeLine(index, "opt/leftover");
        const std::size_t earlier = tools.commandLines().size();

        const Run result = run(manifest);

        const auto all = tools.commandLines();
        const std::vector<std::string> calls(all.begin() + std::ptrdiff_t(earlier), all.end());
        if (c.refusal.empty()) {
            std::string answers;
            for (int line = 0; line <= index; ++line)
                answers += "OK\t" + std::to_string(line) + "\tremoved\n";
            EXPECT_EQ(answersOnly(result.out), answers) << c.name;
            EXPECT_EQ(std::count(calls.begin(), calls.end(), removal), 1) << c.name;
            EXPECT_FALSE(exists("root/opt/leftover")) << c.name;
        } else {
            EXPECT_EQ(result.out, refusedWhole(index + 1, c.refused, c.refusal)) << c.name;
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with(aptRemoval); }), 0)
                << c.name;
            EXPECT_TRUE(exists("root/opt/leftover/data")) << c.name;
        }
    }

    // Asked again once no other package manager changes the system: an upgrade while the helper
    // waited for dpkg's lock gave a launcher a program of its own, and nothing of the application goes.
    removed.clear();
    int looks = 0;
    packageManagerHolder = [&]() -> std::optional<DpkgLock::Holder> {
        return ++looks == 1 ? std::optional(DpkgLock::Holder{1234, "apt-get"}) : std::nullopt;
    };
    onPause = [this] {
        systemFile("usr/share/applications/office-startcenter.desktop", "[Desktop Entry]\nType=Application\nName=S\nExec=starter\n", 0644);
    };
    const std::size_t earlier = tools.commandLines().size();

    const Run result = run("0\tREMOVE_PACKAGE\tdeb\toffice\t" + launcherPath("office-writer.desktop") + "\n1\tREMOVE_WITH\tdeb\toffice-writer\t"
                           + launcherPath("office-writer.desktop") + "\n2\tREMOVE_WITH\tdeb\toffice-common\t"
                           + launcherPath("office-startcenter.desktop") + '\n');

    // Now another application's, it could only go as apt takes it along, which apt does not.
    const std::string reason = std::string(PrivilegedHelperBatch::notTakenMessage) + "office-common.";
    EXPECT_EQ(result.out, "BUSY\t0\t1234 apt-get\nREADY\t0\t\nSKIP\t0\t" + reason + "\nSKIP\t1\t" + reason + "\nSKIP\t2\t" + reason + '\n');
    const auto all = tools.commandLines();
    EXPECT_TRUE(std::none_of(all.begin() + std::ptrdiff_t(earlier), all.end(),
                             [](const std::string& call) { return call.starts_with(aptRemoval); }));
}

// A package that installs the launcher of an application goes only on a line that names that
// launcher, never hidden behind "none" (a launcher the menu does not show names no application);
// where that launcher is another application's, the package goes only as apt's remove of the
// application takes it along, and only where every application whose launcher it installs is one
// the plan names: that application's launcher then goes as the detail said it would.
TEST_F(ProgramPackageTest, APackageOfLaunchersGoesOnlyOnALineNamingTheApplicationThatGoesWithIt)
{
    launcher("editor", "editor.desktop", "editor %F");
    launcher("editor-qt", "editor-qt.desktop", "editor-qt %F");
    install("editor-libs", "usr/share/applications/editor-handler.desktop",
            "[Desktop Entry]\nType=Application\nName=H\nNoDisplay=true\nExec=editor-handler %u\n", 0644);
    launcher("viewer", "viewer.desktop", "viewer");
    dependents["editor"] = {"editor-qt", "editor-libs"};
    recordInstalled({{"editor"}, {"editor-qt", "editor-gui"}, {"editor-libs"}, {"viewer"}, {"sketch", "editor-gui"}});
    const std::string none = PrivilegedUninstallManifest::noLauncher;
    using With = std::vector<std::pair<std::string, std::string>>; // the packages approved, with the launcher each names
    const auto manifestWith = [this](const With& with) {
        fixture.file("root/opt/leftover/data", 8);
        std::string manifest = "0\tREMOVE_PACKAGE\tdeb\teditor\t" + launcherPath("editor.desktop") + '\n';
        int index = 1;
        for (const auto& [package, launcher] : with)
            manifest += std::to_string(index++) + "\tREMOVE_WITH\tdeb\t" + package + '\t'
                + (launcher == PrivilegedUninstallManifest::noLauncher ? launcher : launcherPath(QString::fromStdString(launcher))) + '\n';
        return manifest + removeLine(index, "opt/leftover");
    };
    const struct {
        const char* name;
        With with;
        std::string refused; // the package refused, empty when everything goes
        std::string refusal;
    } cases[] = {
        {"another application apt takes along, named by its launcher", {{"editor-qt", "editor-qt.desktop"}, {"editor-libs", none}}, {}, {}},
        {"the same behind none", {{"editor-qt", none}, {"editor-libs", none}}, "editor-qt", PrivilegedHelperBatch::launcherNotNamedMessage},
        {"another application apt does not take along", {{"viewer", "viewer.desktop"}}, "viewer",
         PrivilegedHelperBatch::otherApplicationsLauncherMessage},
    };
    for (const auto& c : cases) {
        removed.clear();
        const std::size_t earlier = tools.commandLines().size();

        const Run result = run(manifestWith(c.with));

        const auto all = tools.commandLines();
        const std::vector<std::string> calls(all.begin() + std::ptrdiff_t(earlier), all.end());
        const int lineCount = int(c.with.size()) + 2;
        if (c.refusal.empty()) {
            EXPECT_EQ(answersOnly(result.out), "OK\t0\tremoved\nOK\t1\tremoved\nOK\t2\tremoved\nOK\t3\tremoved\n") << c.name;
            EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(aptRemoval) + " editor editor-qt editor-libs"), 1) << c.name;
        } else {
            EXPECT_EQ(result.out, refusedWhole(lineCount, c.refused, c.refusal)) << c.name;
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with(aptRemoval); }), 0)
                << c.name;
            EXPECT_TRUE(exists("root/opt/leftover/data")) << c.name;
        }
    }

    // The package also installs the launcher of another application, which the plan does not name.
    removed.clear();
    install("editor-qt", "usr/share/applications/sketch.desktop", "[Desktop Entry]\nType=Application\nName=S\nExec=sketch\n", 0644);
    EXPECT_EQ(run(manifestWith({{"editor-qt", "editor-qt.desktop"}, {"editor-libs", none}})).out,
              refusedWhole(4, "editor-qt", PrivilegedHelperBatch::unnamedApplicationMessage));
    EXPECT_TRUE(exists("root/opt/leftover/data"));
}

// Vim's shape: vim-common, of the base system, installs the launcher that stands for vim. The
// application's package goes alone and the launcher stays with its package; a launcher of another
// package, or of the base system but another application's, names no application of the line.
TEST_F(ProgramPackageTest, AnApplicationGoesWithoutThePackageOfTheBaseSystemThatInstallsItsLauncher)
{
    launcher("vim-common", "vim.desktop", "vim %F");
    const struct {
        const char* name;
        const char* application;
        const char* priority; // vim-common's
        bool goes;
    } cases[] = {
        {"the application's launcher, of the base system", "vim", "important", true},
        {"one of a package that is not of the base system", "vim", "optional", false},
        {"another application's", "player", "important", false},
    };
    for (const auto& c : cases) {
        removed.clear();
        recordInstalled({{"vim"}, {"vim-common", "vim", c.priority}, {"player"}});
        const std::size_t earlier = tools.commandLines().size();

        const Run result = run("0\tREMOVE_PACKAGE\tdeb\t" + std::string(c.application) + '\t' + launcherPath("vim.desktop") + '\n');

        const auto all = tools.commandLines();
        const std::vector<std::string> calls(all.begin() + std::ptrdiff_t(earlier), all.end());
        EXPECT_EQ(result.out, c.goes ? std::string("OK\t0\tremoved\n")
                                     : "SKIP\t0\t" + std::string(PrivilegedHelperBatch::notOwnerMessage) + '\n')
            << c.name;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(aptRemoval) + " vim"), c.goes ? 1 : 0) << c.name;
    }
}

// The helper approves a package only by the record dpkg keeps of it, whatever a plan makes of its
// name, and a package goes on a line without a launcher only where nothing of it is an
// application. A plan that names a package otherwise, or purges one of the base system, is
// refused whole before anything is done.
TEST_F(ProgramPackageTest, ApprovesOnlyThePackagesItCanName)
{
    launcher("player", "player.desktop", "player %U");
    program("player-bin", "usr/bin/player");
    // Packages apt takes along with the player: another application for every architecture, one
    // whose launcher its postinst writes, one whose launcher lies five folders deep, a package of
    // skins for every architecture, one whose launcher the menu never shows, and a library of two
    // architectures.
    launcher("app4", "app4.desktop", "app4");
    package("app4").architecture = "all";
    package("writer").scripts["postinst"] = "#!/bin/sh\nset -e\ncp /usr/share/writer/writer.desktop /usr/share/applications/\n";
    package("menu-writer").scripts["postinst"] = "#!/bin/sh\nxdg-desktop-menu install --novendor /usr/share/mw/mw.desktop\n";
    install("deep", "usr/share/applications/a/b/c/d/e/deep.desktop", "[Desktop Entry]\nType=Application\nName=D\nExec=deep\n", 0644);
    install("skins", "usr/share/player/skins/dark.skin", "skin", 0644);
    package("skins").architecture = "all";
    package("skins").scripts["postinst"] = "#!/bin/sh\n# Other applications keep their own skins.\nexit 0\n";
    install("handler", "usr/share/applications/handler.desktop", "[Desktop Entry]\nType=Application\nName=H\nNoDisplay=true\nExec=h %u\n", 0644);
    for (const char* architecture : {"amd64", "i386"}) {
        RecordedPackage library{.name = "libplay", .files = {std::string("/usr/lib/") + architecture + "/libplay.so.1"},
                                .architecture = architecture, .multiArch = "same"};
        packages["libplay:" + std::string(architecture)] = library;
    }
    // A package of the base system removed with its configuration left, and an optional one.
    install("important-tool", "etc/important-tool/tool.conf", "setting=1\n", 0644);
    package("important-tool").priority = "important";
    package("important-tool").conffiles = {"/etc/important-tool/tool.conf"};
    removed.insert("important-tool");

    const std::string withoutLauncher = PrivilegedHelperBatch::launcherNotNamedMessage;
    const std::string scripted = PrivilegedHelperBatch::scriptLauncherMessage;
    const std::string notInstalled = PrivilegedHelperBatch::notInstalledMessage;
    const std::string program = systemPath("usr/bin/player");
    const struct {
        const char* name;
        std::string lines;   // after the application's line, from index 1
        std::string along;   // the package apt takes along with the player, as it names it
        std::string refused; // the package named in the refusal, empty when everything goes
        std::string refusal;
        std::string asked;   // what apt is asked to remove when everything goes
    } cases[] = {
        {"another application for every architecture, spelled with the system's", "1\tREMOVE_WITH\tdeb\tapp4:amd64\tnone\n", "app4",
         "app4", withoutLauncher, {}},
        {"the same spelled plainly", "1\tREMOVE_WITH\tdeb\tapp4\tnone\n", "app4", "app4", withoutLauncher, {}},
        {"one whose postinst writes its launcher", "1\tREMOVE_WITH\tdeb\twriter\tnone\n", "writer", "writer", scripted, {}},
        {"one whose postinst has a tool write it", "1\tREMOVE_WITH\tdeb\tmenu-writer\tnone\n", "menu-writer", "menu-writer",
         scripted, {}},
        {"one whose launcher lies five folders deep", "1\tREMOVE_WITH\tdeb\tdeep\tnone\n", "deep", "deep", withoutLauncher, {}},
        {"a program's package of an architecture that is not installed", "1\tREMOVE_PROGRAM\tdeb\tplayer-bin:i386\t" + program + '\n',
         {}, "player-bin:i386", notInstalled, {}},
        {"a package nothing installed is called", "1\tREMOVE_WITH\tdeb\tghost\tnone\n", {}, "ghost", notInstalled, {}},
        {"a library of two architectures by either", "1\tREMOVE_WITH\tdeb\tlibplay:any\tnone\n", "libplay:amd64", "libplay:any",
         PrivilegedHelperBatch::ambiguousMessage, {}},
        {"the purge of a package of the base system",
         "1\tPURGED_FILE\t" + systemPath("etc/important-tool/tool.conf") + "\tnone\n0\tPURGE\timportant-tool\n", {}, "important-tool",
         PrivilegedHelperBatch::baseSystemMessage, {}},
        {"skins for every architecture, spelled with the system's", "1\tREMOVE_WITH\tdeb\tskins:amd64\tnone\n", "skins", {}, {},
         "player skins"},
        {"a package whose only launcher the menu never shows", "1\tREMOVE_WITH\tdeb\thandler\tnone\n", "handler", {}, {},
         "player handler"},
        {"the library of the system's architecture", "1\tREMOVE_WITH\tdeb\tlibplay:amd64\tnone\n", "libplay:amd64", {}, {},
         "player libplay:amd64"},
        {"the program's package of the system's architecture", "1\tREMOVE_PROGRAM\tdeb\tplayer-bin:amd64\t" + program + '\n', {}, {},
         {}, "player player-bin"},
        // A package only the player needs goes on a line that names no launcher either.
        {"one only the player needs whose launcher lies five folders deep", "1\tREMOVE_DEPENDENCY\tdeb\tdeep\n", {}, "deep",
         withoutLauncher, {}},
        {"one only the player needs whose postinst writes a launcher", "1\tREMOVE_DEPENDENCY\tdeb\twriter\n", {}, "writer", scripted, {}},
        {"one only the player needs whose postinst has a tool write one", "1\tREMOVE_DEPENDENCY\tdeb\tmenu-writer:amd64\n", {},
         "menu-writer", scripted, {}},
    };
    for (const auto& c : cases) {
        removed = {"important-tool"};
        dependents["player"] = c.along.empty() ? std::vector<std::string>() : std::vector<std::string>{c.along};
        fixture.file("root/opt/leftover/data", 8);
        const std::string manifest = "0\tREMOVE_PACKAGE\tdeb\tplayer\t" + launcherPath("player.desktop") + '\n' + c.lines + removeLine(2, "opt/leftover");
        const std::size_t earlier = tools.commandLines().size();

        const Run result = run(manifest);

        const auto all = tools.commandLines();
        const std::vector<std::string> calls(all.begin() + std::ptrdiff_t(earlier), all.end());
        const auto removals = std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.starts_with(aptRemoval) || call.starts_with("dpkg --purge");
        });
        if (c.refusal.empty()) {
            EXPECT_EQ(answersOnly(result.out), "OK\t0\tremoved\nOK\t1\tremoved\nOK\t2\tremoved\n") << c.name;
            EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(aptRemoval) + ' ' + c.asked), 1) << c.name;
            EXPECT_EQ(removals, 1) << c.name;
        } else {
            EXPECT_EQ(result.out, refusedWhole(3, c.refused, c.refusal)) << c.name;
            EXPECT_EQ(removals, 0) << c.name;
            EXPECT_TRUE(exists("root/opt/leftover/data")) << c.name;
        }
    }
}

// The application goes first; what is left of it goes only once it went (or was gone already). A
// package line the helper refuses leaves the application installed with all of it: each leftover's
// line says what was refused and why, and a run of apt that failed keeps them too.
TEST_F(ProgramPackageTest, TheApplicationsLeftoversGoOnlyOnceItWent)
{
    launcher("player", "player.desktop", "player");
    launcher("other", "other.desktop", "other");
    install("player-extra", "usr/share/player/extra.skin", "skin", 0644);
    const std::string refusedPlayer = std::string(PrivilegedUninstallManifest::partsRefusedPrefix) + "player: ";
    const std::string alsoRemoves = std::string(PrivilegedHelperBatch::alsoRemovesMessage) + "player, player-extra.";
    const struct {
        const char* name;
        QString launcher;              // the one the application's line names
        std::vector<std::string> along; // what apt takes along with the player
        bool aptFails;
        bool gone; // the player went since it was chosen
        std::string answers;
    } cases[] = {
        {"its line names another package's launcher", "other.desktop", {}, false, false,
         std::string("SKIP\t0\t") + PrivilegedHelperBatch::notOwnerMessage + "\nSKIP\t1\t" + refusedPlayer
             + PrivilegedHelperBatch::notOwnerMessage + '\n'},
        {"apt would take an unapproved package along", "player.desktop", {"player-extra"}, false, false,
         "SKIP\t0\t" + alsoRemoves + "\nSKIP\t1\t" + refusedPlayer + alsoRemoves + '\n'},
        {"apt's run fails", "player.desktop", {}, true, false,
         "ERR\t0\tSub-process /usr/bin/dpkg returned an error code (1)\nSKIP\t1\t"
             + std::string(PrivilegedUninstallManifest::notAttemptedMessage) + '\n'},
        {"it goes", "player.desktop", {}, false, false, "OK\t0\tremoved\nOK\t1\tremoved\n"},
        {"it went already", "player.desktop", {}, false, true, "OK\t0\talready\nOK\t1\tremoved\n"},
    };
    for (const auto& c : cases) {
        dependents["player"] = c.along;
        aptFails = c.aptFails;
        removed.clear();
        systemFile("usr/share/applications/player.desktop", "[Desktop Entry]\nType=Application\nName=App\nExec=player\n", 0644);
        if (c.gone) {
            removed.insert("player");
            ::unlink(launcherPath("player.desktop").c_str());
        }
        fixture.file("root/opt/leftover/data", 8);

        const Run result = run("0\tREMOVE_PACKAGE\tdeb\tplayer\t" + launcherPath(c.launcher) + '\n' + removeLine(1, "opt/leftover"));

        EXPECT_EQ(answersOnly(result.out), c.answers) << c.name;
        EXPECT_EQ(exists("root/opt/leftover/data"), c.answers.find("SKIP\t1") != std::string::npos) << c.name;
    }
}

// The uninstall's plan and the administrator helper come to one decision on each package apt takes
// along with the player, told from the same records: what the plan offers to go, the helper carries
// out whole, leftover included; what the helper would refuse, the plan says stays before anything
// is asked, naming the package, and the line it would otherwise have written for it is one the
// helper refuses whole.
TEST_F(ProgramPackageTest, ThePlanAndTheHelperComeToOneDecision)
{
    fixture.folder("home");
    launcher("player", "player.desktop", "player");
    // What apt may take along with the player: a library; a package whose launcher lies five
    // folders deep, and one whose only such launcher the menu never shows; two whose postinst
    // writes a launcher, by itself or through a tool; two applications of the list, the second
    // with a postinst that writes another launcher; and a package of two launchers of the list, one
    // of which stands for another package of its suite (it runs that package's program).
    install("player-libs", "usr/lib/player/libplay.so.1", "ELF", 0644);
    install("deep", "usr/share/applications/a/b/c/d/e/deep.desktop", "[Desktop Entry]\nType=Application\nName=D\nExec=deep\n", 0644);
    install("hidden", "usr/share/applications/a/b/c/d/e/hidden.desktop",
            "[Desktop Entry]\nType=Application\nName=H\nNoDisplay=true\nExec=hidden %u\n", 0644);
    package("writer").scripts["postinst"] = "#!/bin/sh\nset -e\ncp /usr/share/writer/writer.desktop /usr/share/applications/\n";
    package("menu-writer").scripts["postinst"] = "#!/bin/sh\nxdg-desktop-menu install --novendor /usr/share/mw/mw.desktop\n";
    launcher("viewer", "viewer.desktop", "viewer");
    launcher("viewer-plus", "viewer-plus.desktop", "viewer-plus");
    package("viewer-plus").scripts["postinst"] = "#!/bin/sh\ndesktop-file-install --dir=/usr/share/applications /usr/share/vp/extra.desktop\n";
    launcher("viewer-extras", "viewer-extras.desktop", "viewer-extras");
    launcher("viewer-extras", "vtool.desktop", "vtool");
    program("vtool", "usr/bin/vtool");
    package("viewer-extras").source = "viewer-suite";
    package("vtool").source = "viewer-suite";
    const auto record = [this](const char* name) {
        return InstalledAppRecord(name, name, name, system(QStringLiteral("usr/share/applications/%1.desktop").arg(name)), {}, 0,
                                  std::nullopt, std::nullopt, {}, false, {AppInstallOwner::Kind::debianPackage, name, true, {}, {}},
                                  name);
    };
    const InstalledAppRecord player = record("player");
    const std::vector<InstalledAppRecord> listed{player, record("viewer"), record("viewer-plus"), record("viewer-extras"),
                                                 record("vtool")};
    const std::string withoutLauncher = PrivilegedHelperBatch::launcherNotNamedMessage;
    const std::string scripted = PrivilegedHelperBatch::scriptLauncherMessage;
    const struct {
        const char* name;
        std::string along;    // what apt takes along with the player
        bool offered;         // the plan offers the player to go with it
        std::string launcher; // the launcher the refused package's line would name, or "none"
        std::string refusal;
    } cases[] = {
        {"a library", "player-libs", true, {}, {}},
        {"a package whose launcher lies five folders deep", "deep", false, "none", withoutLauncher},
        {"one whose only launcher the menu never shows", "hidden", true, {}, {}},
        {"one whose postinst writes a launcher", "writer", false, "none", scripted},
        {"one whose postinst has a tool write one", "menu-writer", false, "none", scripted},
        {"another application of the list", "viewer", true, {}, {}},
        {"another application whose postinst writes a launcher too", "viewer-plus", false, launcherPath("viewer-plus.desktop"),
         scripted},
        {"another application that installs the launcher of a third", "viewer-extras", false, launcherPath("viewer-extras.desktop"),
         PrivilegedHelperBatch::unnamedApplicationMessage},
    };
    for (const auto& c : cases) {
        dependents["player"] = {c.along};
        removed.clear();
        writeRecords();
        fixture.file("root/opt/leftover/data", 8);
        QStringList warnings;
        const InstalledOwnerTable owners =
            InstalledOwnerTable::read(BasePlaceRule::places(fixture.url("home"), QProcessEnvironment()), root(), warnings);

        const AppRemovalPlan plan = PackageRemovalPlanner::plan(player, owners, tools.function(), {}, listed);

        EXPECT_EQ(plan.packagesProblem.isEmpty(), c.offered) << c.name << ": " << plan.packagesProblem.toStdString();
        if (!c.offered) {
            EXPECT_THAT(plan.packagesProblem.toStdString(), ::testing::HasSubstr(c.along)) << c.name;
            EXPECT_TRUE(plan.packages.empty()) << c.name;
            const Run naive = run("0\tREMOVE_PACKAGE\tdeb\tplayer\t" + launcherPath("player.desktop") + "\n1\tREMOVE_WITH\tdeb\t" + c.along
                                  + '\t' + c.launcher + '\n' + removeLine(2, "opt/leftover"));
            EXPECT_EQ(naive.out, refusedWhole(3, c.along, c.refusal)) << c.name;
            EXPECT_TRUE(exists("root/opt/leftover/data")) << c.name;
            continue;
        }
        PrivilegedUninstallPlan privileged;
        privileged.removeBundleURL = player.bundleURL;
        privileged.bundlePackage = PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::debian, "player"};
        privileged.packagesAlongside = plan.packages;
        AppLeftoverItem leftover;
        leftover.id = QUuid::createUuid();
        leftover.url = system("opt/leftover");
        leftover.requiresAdmin = true;
        privileged.removeTargets = {leftover};
        const auto manifest = PrivilegedUninstallRunner::buildManifest(privileged, PrivilegedUninstallRunner::removals(privileged));
        ASSERT_TRUE(manifest) << c.name;

        const Run result = run(manifest->text());

        // The application and what goes with it first, its leftover once they went.
        EXPECT_EQ(answersOnly(result.out), "OK\t0\tremoved\nOK\t2\tremoved\nOK\t1\tremoved\n") << c.name;
        EXPECT_TRUE(removed.count(c.along)) << c.name;
        EXPECT_FALSE(exists("root/opt/leftover/data")) << c.name;
    }
}
