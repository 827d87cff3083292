#include "NimbraCore/Infrastructure/Ownership/LauncherApplicationPackage.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"

#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

// The administrator helper lets a package go with an application for a launcher it installs only
// where the rule names the application's package for that launcher: the rule must make of every
// launcher of every row the row's package, as the list of installed applications does (by the
// program the launcher runs as its folders would name it, by its id with the launchers' subfolder,
// only for a package of the same source, and never through a wrapper such as pkexec).
TEST(LauncherApplicationPackage, NamesTheRowsPackageForEachOfItsLaunchers)
{
    UninstallerFixture system;
    struct Launcher {
        QString file; // below usr/share/applications
        QString exec;
        QString lister;
        QString application; // the row's package the list makes of it
    };
    const std::vector<Launcher> launchers = {
        {"office-writer.desktop", "office --writer %U", "office-writer", "office"},
        {"office-startcenter.desktop", "office %U", "office-common", "office"},
        {"draw.desktop", "drawing %U", "office-draw", "office-draw"},
        {"third.desktop", "office --writer", "thirdparty", "thirdparty"},
        {"vim.desktop", "vim %F", "vim-common", "vim"},
        {"edit.desktop", "edit.real %F", "edit-common", "edit"},
        {"kde/viewer.desktop", "kv %U", "viewer-data", "kde-viewer"},
        {"runner.desktop", "/usr/share/runner/Runner.sh", "runner-data", "runner"},
        {"runner-admin.desktop", "pkexec runner", "runner-admin", "runner-admin"},
        {"debian-xterm.desktop", "xterm", "xterm", "xterm"},
    };
    const std::map<QString, QString> sources = {
        {"office", "office"}, {"office-writer", "office"}, {"office-common", "office"}, {"office-draw", "office"},
        {"thirdparty", "third"}, {"vim", "vim"}, {"vim-common", "vim"}, {"edit", "edit"}, {"edit-common", "edit"},
        {"kde-viewer", "kviewer"}, {"viewer-data", "kviewer"}, {"runner", "runner"}, {"runner-data", "runner"},
        {"runner-admin", "runner"}, {"xterm", "xterm"},
    };
    for (const auto& [package, source] : sources) {
        UninstallerFixture::Package record{.name = package, .source = source};
        for (const Launcher& launcher : launchers) {
            if (launcher.lister == package)
                record.files.emplace("/usr/share/applications/" + launcher.file, 0);
        }
        system.addPackage(record);
    }
    for (const Launcher& launcher : launchers)
        system.systemEntry(launcher.file.section('/', -1), UninstallerFixture::entry(launcher.file, launcher.exec),
                           "usr/share/applications" + (launcher.file.contains('/') ? '/' + launcher.file.section('/', 0, 0) : QString()));

    const InstalledAppScan scan = InstalledAppScanner(system.locations(), system.root, {}, QStringLiteral("C")).scan();
    QStringList warnings;
    const auto status = DpkgDatabase(system.root).readStatus(warnings);
    ASSERT_TRUE(status);
    const auto named = [&](const QString& name) -> std::optional<DpkgPackage> {
        const auto found = std::find_if(status->begin(), status->end(),
                                        [&](const DpkgPackage& package) { return package.isInstalled() && package.name == name; });
        return found == status->end() ? std::nullopt : std::optional(*found);
    };
    int seen = 0;
    for (const InstalledAppRecord& record : scan.records) {
        std::vector<std::pair<QString, FileURL>> own{{record.id, record.bundleURL}};
        for (const AppLauncher& other : record.otherLaunchers)
            own.emplace_back(other.id, other.url);
        for (const auto& [id, url] : own) {
            const QString file = url.path().section(QStringLiteral("/usr/share/applications/"), 1);
            const auto launcher = std::find_if(launchers.begin(), launchers.end(), [&](const Launcher& l) { return l.file == file; });
            ASSERT_NE(launcher, launchers.end()) << file.toStdString();
            ++seen;
            EXPECT_EQ(record.owner.name, launcher->application) << file.toStdString();
            const auto entry = DesktopEntry::read(url);
            ASSERT_TRUE(entry) << file.toStdString();
            EXPECT_EQ(LauncherApplicationPackage::of(*named(launcher->lister), *entry, id, named).listName(), record.owner.name)
                << file.toStdString();
        }
    }
    EXPECT_EQ(seen, int(launchers.size()));
}
