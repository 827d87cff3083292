#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"

#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using ProgramPackage = InstalledAppRecord::ProgramPackage;

// A package with one launcher of the given Exec line, and its other files.
void launcherPackage(UninstallerFixture& system, const QString& name, const QString& exec,
                     std::map<QString, std::int64_t> files = {}, const QString& priority = QStringLiteral("optional"))
{
    system.systemEntry(name + ".desktop", UninstallerFixture::entry(name, exec));
    files.emplace("/usr/share/applications/" + name + ".desktop", 0);
    system.addPackage({.name = name, .priority = priority, .files = files});
}

void programPackage(UninstallerFixture& system, const QString& name, const QString& program,
                    const QString& priority = QStringLiteral("optional"), bool essential = false)
{
    system.addPackage({.name = name, .priority = priority, .essential = essential, .files = {{program, 4096}}});
}

std::vector<ProgramPackage> programPackagesOf(const InstalledAppScan& scan, const QString& owner)
{
    const auto found = std::find_if(scan.records.begin(), scan.records.end(),
                                    [&](const InstalledAppRecord& record) { return record.owner.name == owner; });
    EXPECT_NE(found, scan.records.end()) << owner.toStdString();
    return found == scan.records.end() ? std::vector<ProgramPackage>{} : found->programPackages;
}

} // namespace

// The program a packaged launcher starts, found past wrappers, a shell's line and interpreters, may
// lie in another package than the launcher's (a metapackage's launcher runs the program another
// package of its suite installs): that package is the application's too. An interpreter or a shell
// that runs the program is not (whatever it is called, when it is handed the application's own
// file), nor another application's package, the base system's or its own.
TEST(ProgramPackages, ThePackageHoldingWhatALauncherStartsIsTheApplications)
{
    UninstallerFixture system;
    launcherPackage(system, "player", "/usr/bin/player --started-from-file %U");
    programPackage(system, "player-bin", "/usr/bin/player");
    launcherPackage(system, "viewer", "env GDK_BACKEND=x11 nice -n 5 zsh -c \"exec viewer-real %F\"");
    programPackage(system, "viewer-core", "/usr/bin/viewer-real");
    programPackage(system, "zsh", "/usr/bin/zsh");
    launcherPackage(system, "notes", "python3 /usr/share/notes/notes.py", {{"/usr/share/notes/notes.py", 100}});
    programPackage(system, "python3-minimal", "/usr/bin/python3");
    // An engine no table names, handed the application's own file, only runs the application.
    launcherPackage(system, "puzzle", "lovely /usr/share/games/puzzle/puzzle.lovely",
                    {{"/usr/share/games/puzzle/puzzle.lovely", 100}});
    programPackage(system, "lovely", "/usr/bin/lovely");
    launcherPackage(system, "graphs", "/opt/graphs/bin/graphs");
    programPackage(system, "graphs-bin", "/opt/graphs/bin/graphs");
    launcherPackage(system, "kiosk", "browser --kiosk https://example.org");
    launcherPackage(system, "browser", "browser %u", {{"/usr/bin/browser", 4096}});
    launcherPackage(system, "manual", "sensible-browser /usr/share/doc/manual/index.html");
    programPackage(system, "sensible-utils", "/usr/bin/sensible-browser", QStringLiteral("required"));
    launcherPackage(system, "guarded", "guard");
    system.addPackage({.name = "guard-bin", .files = {{"/usr/bin/guard", 4096}}, .fields = "Protected: yes\n"});
    launcherPackage(system, "clock", "clock", {{"/usr/bin/clock", 4096}});
    // The launcher of edit-common stands for the package edit, of the same source, which holds its program.
    system.systemEntry("edit.desktop", UninstallerFixture::entry("Edit", "edit.real %F"));
    system.addPackage({.name = "edit-common", .files = {{"/usr/share/applications/edit.desktop", 0}}, .source = "edit"});
    system.addPackage({.name = "edit", .files = {{"/usr/bin/edit.real", 4096}}, .source = "edit"});

    const InstalledAppScan scan = InstalledAppScanner(system.locations(), system.root, {}, QStringLiteral("C")).scan();
    EXPECT_EQ(programPackagesOf(scan, "player"), (std::vector<ProgramPackage>{{"player-bin", system.root.appendingNative("usr/bin/player")}}));
    EXPECT_EQ(programPackagesOf(scan, "viewer"),
              (std::vector<ProgramPackage>{{"viewer-core", system.root.appendingNative("usr/bin/viewer-real")}}));
    EXPECT_EQ(programPackagesOf(scan, "graphs"),
              (std::vector<ProgramPackage>{{"graphs-bin", system.root.appendingNative("opt/graphs/bin/graphs")}}));
    for (const QString owner : {"notes", "puzzle", "kiosk", "manual", "guarded", "clock", "browser", "edit"})
        EXPECT_TRUE(programPackagesOf(scan, owner).empty()) << owner.toStdString();
}
