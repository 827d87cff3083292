#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"

#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

// A program file of the fixture's root with the text given, as a package installs it.
FileURL script(UninstallerFixture& system, const QString& path, const std::string& text)
{
    return system.fixture.fileWithContents("root" + path, text, 0755);
}

// A desktop of packages whose launchers reach their programs in the ways Debian's do, and an
// application installed by hand beside a packaged copy of itself.
class RunningDesktop {
public:
    RunningDesktop()
    {
        // Vim's launcher runs "vim", which an alternative leads to vim.basic; vim.tiny is another
        // choice, not the one set. The links are relative: the launcher's command is looked for on
        // the search path as a shell would, and a link written as Debian writes it ("/etc/...")
        // would be followed on the machine running the tests, outside the fixture's root.
        system_.systemEntry("vim.desktop", UninstallerFixture::entry("Vim", "vim %F", "Terminal=true\n"));
        system_.addPackage({.name = "vim", .files = {{"/usr/share/applications/vim.desktop", 0}, {"/usr/bin/vim.basic", 4096}}});
        system_.addPackage({.name = "vim-tiny", .files = {{"/usr/bin/vim.tiny", 4096}}});
        system_.fixture.symlink("root/usr/bin/vim", "../../etc/alternatives/vim");
        system_.fixture.symlink("root/etc/alternatives/vim", "../../usr/bin/vim.basic");
        system_.fixture.fileWithContents("root/var/lib/dpkg/alternatives/vim",
                                         "auto\n/usr/bin/vim\n\n/usr/bin/vim.basic\n30\n/usr/bin/vim.tiny\n15\n\n");
        // An office suite's command is a link to a script that finds its programs beside itself,
        // in ways no reading follows.
        system_.systemEntry("office-writer.desktop", UninstallerFixture::entry("Writer", "office --writer %U"));
        script(system_, "/usr/lib/office/program/soffice",
               "#!/bin/sh\nsd_prog=$(cd \"$(dirname \"$0\")\" && pwd)\nexec \"$sd_prog/oosplash\" \"$@\"\n");
        system_.fixture.symlink("root/usr/bin/office", "../lib/office/program/soffice");
        system_.addPackage({.name = "office-writer", .files = {{"/usr/share/applications/office-writer.desktop", 0},
                                                              {"/usr/lib/office/program/soffice", 0},
                                                              {"/usr/bin/office", 0},
                                                              {"/usr/lib/office/program/oosplash", 4096},
                                                              {"/usr/lib/office/program/soffice.bin", 4096}}});
        // A wrapper in /usr/bin hands its arguments to the real program; the tool it asks first
        // is none of the application's.
        system_.systemEntry("reader.desktop", UninstallerFixture::entry("Reader", "reader %f"));
        script(system_, "/usr/bin/reader", "#!/bin/sh\ngrep -q dark /etc/reader.conf && export READER_DARK=1\nexec reader-real \"$@\"\n");
        system_.addPackage({.name = "reader", .files = {{"/usr/share/applications/reader.desktop", 0},
                                                         {"/usr/bin/reader", 0},
                                                         {"/usr/bin/reader-real", 4096}}});
        system_.addPackage({.name = "grep", .files = {{"/usr/bin/grep", 4096}}});
        // A launcher that opens its program in a terminal.
        system_.systemEntry("monitor.desktop", UninstallerFixture::entry("Monitor", "xterm -e top"));
        system_.addPackage({.name = "monitor", .files = {{"/usr/share/applications/monitor.desktop", 0}, {"/usr/bin/top", 4096}}});
        system_.addPackage({.name = "xterm", .files = {{"/usr/bin/xterm", 4096}}});
        // A program that is a script of an interpreter.
        system_.systemEntry("differ.desktop", UninstallerFixture::entry("Differ", "differ %F"));
        script(system_, "/usr/bin/differ", "#!/usr/bin/python3\nimport differ\n");
        system_.addPackage({.name = "differ", .files = {{"/usr/share/applications/differ.desktop", 0}, {"/usr/bin/differ", 0}}});
        // Debian's Inkscape, and a copy of it the user installed by hand.
        system_.systemEntry("inkscape.desktop", UninstallerFixture::entry("Inkscape", "inkscape %F"));
        system_.addPackage({.name = "inkscape", .files = {{"/usr/share/applications/inkscape.desktop", 0}, {"/usr/bin/inkscape", 4096}}});
        script(system_, "/opt/inkscape/bin/inkscape", "\x7f" "ELF");
        system_.fixture.folder("root/opt/inkscape/lib");
        system_.fixture.folder("root/opt/inkscape/share");
        system_.userEntry("inkscape-1.3.desktop",
                          UninstallerFixture::entry("Inkscape 1.3", system_.root.path() + "/opt/inkscape/bin/inkscape %F"));
        scan_ = InstalledAppScanner(system_.locations(), system_.root, {}, QStringLiteral("C")).scan();
    }

    [[nodiscard]] const InstalledAppRecord& app(const QString& id) const
    {
        const auto found = std::find_if(scan_.records.begin(), scan_.records.end(),
                                        [&](const InstalledAppRecord& record) { return record.id == id; });
        EXPECT_NE(found, scan_.records.end()) << id.toStdString();
        return found != scan_.records.end() ? *found : none_;
    }
    // A process of another user runs the file below the root (only its executable is known).
    [[nodiscard]] RunningAppsSnapshot running(const QString& path) const
    {
        RunningAppsSnapshot snapshot;
        snapshot.executablePaths.insert(system_.root.path() + path);
        snapshot.holdsProcessTable = true;
        return snapshot;
    }
    [[nodiscard]] const FileURL& root() const { return system_.root; }

private:
    UninstallerFixture system_;
    InstalledAppScan scan_;
    InstalledAppRecord none_;
};

} // namespace

// Running is told by the program file the launcher starts, found as the uninstall finds it: past
// an alternative, a wrapper script, a terminal, to the programs beside a script that finds them
// itself; never by a name, which another copy of the program or a terminal also bears.
TEST(RunningPlaces, AnApplicationRunsWhereItsLaunchersProgramFileRuns)
{
    const RunningDesktop desktop;
    const struct {
        const char* app;
        const char* executable;
        bool expected;
    } cases[] = {
        {"vim", "/usr/bin/vim.basic", true},
        {"vim", "/usr/bin/vim.tiny", false},
        {"office-writer", "/usr/lib/office/program/soffice.bin", true},
        {"office-writer", "/usr/lib/office/program/oosplash", true},
        {"reader", "/usr/bin/reader-real", true},
        {"reader", "/usr/bin/grep", false},
        {"monitor", "/usr/bin/top", true},
        {"monitor", "/usr/bin/xterm", false},
        {"inkscape", "/usr/bin/inkscape", true},
        {"inkscape", "/opt/inkscape/bin/inkscape", false},
        {"inkscape-1.3", "/opt/inkscape/bin/inkscape", true},
        {"inkscape-1.3", "/usr/bin/inkscape", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppUninstallExecutor::isRunning(desktop.app(c.app), desktop.running(c.executable)), c.expected)
            << c.app << " with " << c.executable << " running";
    }
}

// A program that is an interpreter's script runs where the interpreter runs that script.
TEST(RunningPlaces, AnInterpretersScriptIsTheApplicationRunning)
{
    const RunningDesktop desktop;
    RunningAppProcessInfo python{std::nullopt, QStringLiteral("python3.11"), std::nullopt,
                                 desktop.root().appendingNative("usr/bin/python3.11")};
    RunningAppsSnapshot snapshot;
    snapshot.holdsProcessTable = true;
    snapshot.executablePaths.insert(python.executableURL->path());
    snapshot.apps = {python};
    EXPECT_FALSE(AppUninstallExecutor::isRunning(desktop.app("differ"), snapshot));
    snapshot.apps.front().scriptURL = desktop.root().appendingNative("usr/bin/differ");
    EXPECT_TRUE(AppUninstallExecutor::isRunning(desktop.app("differ"), snapshot));
    EXPECT_FALSE(AppUninstallExecutor::isRunning(desktop.app("reader"), snapshot));
}
