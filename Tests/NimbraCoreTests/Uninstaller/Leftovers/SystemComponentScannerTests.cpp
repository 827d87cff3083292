/*
 * Checks how the scanner finds what an application keeps outside its own folders, by building a
 * throwaway tree of system and home folders and comparing exact results. One path walks the system
 * folders and returns hits by name, with unreadable folders reported in a warnings list the caller
 * passes in. The other inspects a single application, taking its package names, an optional table
 * of package owners and the launcher entry, and returns own files, login items and an embedded
 * uninstaller. Package tests register their packages before the owner table is read, because the
 * table reflects the package lists as they were at that moment.
 */
#include "NimbraCore/Uninstaller/Leftovers/SystemComponentScanner.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"

#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"
#include "TestSupport/UnprivilegedScope.h"

#include <gtest/gtest.h>

namespace {

using Category = AppComponentCategory;
using SystemComponentScanner::SystemHit;

// The four names differ on purpose: identifier, display name, package and program can each be told
// apart in a result. Tests that need another size or flag change a copy.
const InstalledAppRecord scribbleWithTool =
    UninstallerFixture::app("org.example.Scribble", "Scribble", UninstallerFixture::package("scribble-tool"), "scribble");

// Cuts the root off by length without comparing it, so the hits must lie below root. The slash
// after the root stays, which gives paths such as "/etc/scribble-tool" that read like those of a
// real system.
QStringList hitPathsBelow(const std::vector<SystemHit>& hits, const FileURL& root)
{
    QStringList paths;
    for (const SystemHit& hit : hits)
        paths << hit.url.path().mid(root.path().size());
    return paths;
}

// The files are lower case while the record says org.example.Scribble, so matching has to ignore
// case. Near misses sit beside the true matches, and the exact list below shows which of them stay
// out.
TEST(SystemComponentScanner, EntriesNamedAfterTheIdentifierOrPackageNeverByName)
{
    UninstallerFixture system;
    system.fixture.file("root/etc/xdg/autostart/org.example.scribble.desktop");
    system.fixture.file("root/etc/systemd/system/org.example.scribble.helper.service");
    // Left out of the expected hits although no installed record claims it: unlike .helper and
    // .reader, a .beta suffix is not taken as part of this application.
    system.fixture.file("root/etc/systemd/system/org.example.scribble.beta.service");
    system.fixture.file("root/etc/systemd/system/org.example.scribble.lite.service");
    // A unit linked to /dev/null is how systemd masks a service. It is no hit even though its name
    // is exactly the identifier.
    system.fixture.symlink("root/etc/systemd/system/org.example.scribble.service", "/dev/null");
    system.fixture.file("root/etc/systemd/user/org.example.scribble.reader.service");
    system.fixture.folder("root/etc/scribble-tool");
    system.fixture.folder("root/etc/scribble-tool-extra");
    // Carries the display name alone, which is too weak a link to count.
    system.fixture.folder("root/etc/Scribble");
    // The package name counts directly in /etc but not here in /etc/xdg, so this folder must not
    // appear next to /etc/scribble-tool.
    system.fixture.folder("root/etc/xdg/scribble-tool");
    // Its identifier extends that of Scribble, so org.example.scribble.lite.service belongs to
    // this longer match and must not be offered with Scribble.
    const InstalledAppRecord lite = UninstallerFixture::app("org.example.Scribble.lite", "Scribble Lite");

    QStringList warnings;
    const auto hits = SystemComponentScanner::scanSystemFolders(scribbleWithTool, {scribbleWithTool, lite}, system.root, warnings);
    // The comparison includes order: autostart entries, system units, user units, then the folders
    // in /etc. The indexes used further down depend on it.
    EXPECT_EQ(hitPathsBelow(hits, system.root),
              (QStringList{"/etc/xdg/autostart/org.example.scribble.desktop",
                           "/etc/systemd/system/org.example.scribble.helper.service",
                           "/etc/systemd/user/org.example.scribble.reader.service", "/etc/scribble-tool"}));
    EXPECT_TRUE(warnings.isEmpty()) << "missing folders are no problem";
    // Stops the test here if the count is off, since hits[0] to hits[3] are read below.
    ASSERT_EQ(hits.size(), 4u);
    for (const SystemHit& hit : hits) {
        EXPECT_EQ(hit.safety, SafetyLevel::caution);
        EXPECT_FALSE(hit.isSelectedByDefault) << "an item for review never starts selected";
        EXPECT_TRUE(hit.requiresAdmin);
    }
    EXPECT_EQ(hits[0].category, Category::launchServices);
    EXPECT_EQ(hits[0].folder, "/etc/xdg/autostart");
    EXPECT_EQ(hits[0].note, QString::fromLatin1(SystemComponentScanner::systemComponentNote));
    // The .reader unit adds a label to the identifier, and its note says so, where the exact match
    // in hits[0] has the general note.
    EXPECT_EQ(hits[2].note, QString::fromLatin1(LeftoverMatchingRules::extendsIdentifierNote));
    EXPECT_EQ(hits[3].category, Category::systemFiles);
    EXPECT_EQ(hits[3].folder, "/etc");

    // Same identifier, same tree: the protected flag alone turns four hits into none.
    InstalledAppRecord protectedApp = scribbleWithTool;
    protectedApp.isProtected = true;
    EXPECT_TRUE(SystemComponentScanner::scanSystemFolders(protectedApp, {protectedApp}, system.root, warnings).empty());
}

TEST(SystemComponentScanner, AnUnreadableFolderIsReportedAndTheOthersStillScanned)
{
    UninstallerFixture system;
    system.fixture.file("root/etc/systemd/system/org.example.scribble.service");
    system.fixture.file("root/etc/xdg/autostart/org.example.scribble.desktop");
    // Mode 0 takes away even the right to list the folder. The administrator would get past it,
    // which is why the scan below runs with lowered privileges.
    system.fixture.setMode("root/etc/systemd/system", 0);
    const UnprivilegedScope unprivileged(system.fixture);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop privileges";
    QStringList warnings;
    const auto hits = SystemComponentScanner::scanSystemFolders(scribbleWithTool, {scribbleWithTool}, system.root, warnings);
    EXPECT_EQ(hitPathsBelow(hits, system.root), QStringList{"/etc/xdg/autostart/org.example.scribble.desktop"});
    // The warning gives the full path including the fixture's root, followed by the system's text
    // for the error.
    EXPECT_EQ(warnings, QStringList{"Cannot read " + system.root.path() + "/etc/systemd/system: Permission denied"});
}

// A suite's row owned by its metapackage: its files are those of the package that installs its
// launcher, and the metapackage, which holds only its documentation, is not named for them.
TEST(SystemComponentScanner, SuiteRowsFilesAreThoseOfItsLaunchersPackageNotOfAnEmptyMetapackage)
{
    // The metapackage's files: its documentation alone, or a program besides.
    for (const bool ownProgram : {false, true}) {
        // A new fixture for each pass keeps the packages of the first from showing up in the
        // second.
        UninstallerFixture system;
        const FileURL entry = system.systemEntry("suite-writer.desktop", UninstallerFixture::entry("Suite Writer", "suite --writer"));
        std::map<QString, std::int64_t> files{{"/usr/share/doc/suite/copyright", 10}};
        if (ownProgram)
            files.emplace("/usr/lib/suite/start.bin", 20000);
        system.addPackage({.name = "suite", .files = files, .fields = "Depends: suite-writer\n"});
        system.addPackage({.name = "suite-writer", .files = {{"/usr/share/applications/suite-writer.desktop", 0},
                                                             {"/usr/lib/suite/writer.bin", 1 << 20}},
                           .source = "suite"});
        QStringList warnings;
        const InstalledOwnerTable owners = InstalledOwnerTable::read(system.locations(), system.root, warnings);
        // The record names "suite" as owner, while the launcher in entry is listed by
        // suite-writer. That mismatch is the case under test.
        InstalledAppRecord writer = UninstallerFixture::app("suite-writer", "Suite Writer", UninstallerFixture::package("suite"), "suite", entry);
        // 1048576 + 4096 = 1052672 bytes, a size that fits the program of suite-writer and not the
        // metapackage.
        writer.allocatedBytes = (1 << 20) + 4096;
        // The package names passed in hold just "suite", so suite-writer can be found solely
        // through the launcher and the owner table.
        const auto inspection = SystemComponentScanner::inspectBundle(writer, {"suite"}, system.locations(), system.root, {}, owners);
        std::vector<QString> names;
        for (const AppOwnedItem& item : inspection.ownFiles)
            names.push_back(item.name);
        const std::vector<QString> expected = ownProgram ? std::vector<QString>{"suite", "suite-writer"} : std::vector<QString>{"suite-writer"};
        EXPECT_EQ(names, expected);
        ASSERT_FALSE(inspection.ownFiles.empty());
        EXPECT_GE(inspection.ownFiles.back().allocatedBytes, 1 << 20);
        if (ownProgram) {
            EXPECT_GE(inspection.ownFiles.front().allocatedBytes, 20000);
            // Had the metapackage been given the record's 1052672 bytes, this would fail. It has
            // to be measured by itself, at 20000 bytes or a little more.
            EXPECT_LT(inspection.ownFiles.front().allocatedBytes, 1 << 20);
        }
    }
}

TEST(SystemComponentScanner, BundleInspectionListsOwnFilesLoginItemsAndUninstallers)
{
    UninstallerFixture system;
    // The unit is listed twice, once as itself and once under default.target.wants, which is where
    // systemd keeps the link that starts it.
    system.addPackage({.name = "scribble-tool",
                       .files = {{"/usr/bin/scribble", 30000}, {"/etc/xdg/autostart/scribble-sync.desktop", 10},
                                 {"/usr/lib/systemd/user/scribble.service", 10},
                                 {"/usr/lib/systemd/user/default.target.wants/scribble.service", 10}}});
    system.addPackage({.name = "scribble-extras",
                       .files = {{"/usr/lib/scribble/extras.so", 20000}, {"/etc/xdg/autostart/scribble-sync.desktop", 10},
                                 {"/etc/xdg/autostart/scribble-extras.desktop", 10}}});
    // The application's own package takes the size the inventory measured; another is measured.
    InstalledAppRecord measured = scribbleWithTool;
    // Differs from the 30000 bytes of the packaged program, so the expected size can come from
    // nowhere but the record.
    measured.allocatedBytes = 123456;
    const QStringList receipts{"scribble-tool", "scribble-extras"};
    const auto packaged = SystemComponentScanner::inspectBundle(measured, receipts, system.locations(), system.root);
    ASSERT_EQ(packaged.ownFiles.size(), 2u);
    EXPECT_EQ(packaged.ownFiles[0].name, "scribble-tool");
    EXPECT_EQ(packaged.ownFiles[0].allocatedBytes, 123456);
    EXPECT_TRUE(packaged.ownFiles[0].requiresAdmin);
    EXPECT_EQ(packaged.ownFiles[1].name, "scribble-extras");
    EXPECT_GE(packaged.ownFiles[1].allocatedBytes, 20000);
    // Five listed paths shrink to three names: scribble-sync.desktop occurs in both packages and
    // scribble.service twice in one. The order is that of first appearance.
    const QStringList loginItems{"scribble-sync.desktop", "scribble.service", "scribble-extras.desktop"};
    EXPECT_EQ(packaged.loginItems, loginItems);
    EXPECT_EQ(packaged.pkgReceiptIDs, receipts);
    EXPECT_FALSE(packaged.embeddedUninstallerURL);

    // The owner table's pass over the lists gives the same login items; once dpkg changed a list
    // (and so its status), the lists are read again.
    QStringList warnings;
    const InstalledOwnerTable owners = InstalledOwnerTable::read(system.locations(), system.root, warnings);
    EXPECT_EQ(SystemComponentScanner::inspectBundle(measured, receipts, system.locations(), system.root, {}, owners).loginItems,
              loginItems);
    // The table in owners is now out of date. Using it would still give scribble-extras.desktop
    // and miss scribble-tray.desktop.
    system.addPackage({.name = "scribble-extras", .files = {{"/etc/xdg/autostart/scribble-tray.desktop", 10}}});
    EXPECT_EQ(SystemComponentScanner::inspectBundle(measured, receipts, system.locations(), system.root, {}, owners).loginItems,
              (QStringList{"scribble-sync.desktop", "scribble.service", "scribble-tray.desktop"}));

    const FileURL folder = system.fixture.folder("home/Applications/Tool");
    const FileURL uninstaller = system.fixture.file("home/Applications/Tool/bin/tool-uninstaller");
    const FileURL entry = system.fixture.fileWithContents("home/.local/share/applications/tool.desktop", "x");
    const InstalledAppRecord tool = UninstallerFixture::app("tool", "Tool", {AppInstallOwner::Kind::userInstall, {}, false, {folder}, {}}, "tool", entry);
    const auto byHand = SystemComponentScanner::inspectBundle(tool, {}, system.locations(), system.root);
    // The folder and the launcher entry outside it make two items. The uninstaller lies inside the
    // folder and gets no item of its own.
    ASSERT_EQ(byHand.ownFiles.size(), 2u);
    EXPECT_EQ(byHand.ownFiles[0].url, folder);
    EXPECT_EQ(byHand.ownFiles[1].url, entry);
    EXPECT_FALSE(byHand.ownFiles[0].requiresAdmin);
    EXPECT_EQ(byHand.embeddedUninstallerURL, uninstaller);

    const FileURL image = system.fixture.file("home/Downloads/Viewer/Viewer.AppImage");
    // Found although it is a text file, since it lies in a folder that belongs to the viewer
    // itself.
    const FileURL beside = system.fixture.file("home/Downloads/Viewer/Uninstall Viewer.txt");
    system.fixture.file("home/Applications/uninstall-all.sh");
    const auto owner = [](const FileURL& file) { return AppInstallOwner{AppInstallOwner::Kind::userInstall, {}, false, {file}, {}}; };
    EXPECT_EQ(SystemComponentScanner::findEmbeddedUninstaller(UninstallerFixture::app("viewer", "Viewer", owner(image)),
                                                              system.locations(), system.root), beside);
    system.fixture.file("home/Downloads/uninstall-other.sh");
    system.fixture.file("home/.local/bin/uninstall-other");
    // These three folders are shared by many programs and each holds an uninstaller by now. None
    // of those may be credited to a loose file that happens to lie beside it.
    for (const char* relative : {"home/Applications/Loose.AppImage", "home/Downloads/Loose.AppImage", "home/.local/bin/loose"}) {
        const FileURL loose = system.fixture.file(relative);
        EXPECT_FALSE(SystemComponentScanner::findEmbeddedUninstaller(UninstallerFixture::app("loose", "Loose", owner(loose)),
                                                                     system.locations(), system.root))
            << relative;
    }
}

} // namespace
