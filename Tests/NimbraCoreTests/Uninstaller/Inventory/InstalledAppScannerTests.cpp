/*
 * Builds small fake systems in a fixture folder (dpkg status and lists, Flatpak deploys, snaps,
 * launchers, AppImages), runs InstalledAppScanner over them and checks the records and warnings
 * that come out. Most tests follow one path: fill the fixture, call scan(), then look records up
 * by id. Others ask InstalledOwnerTable directly, since its one pass over dpkg's lists answers who
 * owns a launcher, a command, an icon or a path of /etc. A scan reads the tree as it stands, so
 * the fixture must be complete before scan() or read() is called. The live test reads the real
 * machine instead and checks only rules that hold for whatever is installed.
 */
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Packages/PackageListReader.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"
#include "TestSupport/AppImageSample.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <string>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using OwnerKind = AppInstallOwner::Kind;

// Gives each test a fresh fixture tree and a fresh count of origin inspections. The helpers write
// into that tree or read a finished scan; none of them keeps a scan's result.
class InstalledAppScannerTest : public ::testing::Test {
protected:
    // Builds a new scanner on each call, so a second scan in one test sees what was changed in the
    // tree between them. The locale defaults to C, which keeps the expected names free of the
    // machine's language.
    InstalledAppScan scan(const QString& locale = QStringLiteral("C"))
    {
        // Stands in for the real origin lookup: it counts the call and returns a text made from
        // the owner's name. Tests can then tell both whether a record was inspected and whether
        // the answer reached the right record.
        const AppOriginInspector::Inspect inspect = [this](const InstalledAppRecord& app) -> std::optional<QString> {
            ++inspections;
            return "origin of " + app.owner.name;
        };
        return InstalledAppScanner(system.locations(), system.root, inspect, locale).scan();
    }

    // The editor's package: its launcher (with these further lines), its program, a link to it and a
    // data file beside them, all listed by dpkg.
    void installEditor(const std::string& launcherLines = {})
    {
        // The package lists its launcher under /usr/share/applications, and it is that line which
        // ties the entry to the package. An entry without it would be a user install.
        system.systemEntry("org.example.Editor.desktop", UninstallerFixture::entry("Editor", "/usr/bin/editor %F", launcherLines));
        // A data file the package keeps beside its program is no command; a link to its program is.
        system.fixture.file("root/usr/bin/editor-words.txt", 10);
        // The link's target is relative, so it leads to the editor beside it inside the fixture
        // and not to a program of the machine running the test.
        system.fixture.symlink("root/usr/bin/edit", "editor");
        // The paths are written as dpkg records them, from the system's root and without the
        // fixture's folder. The size beside each is in bytes.
        system.addPackage({.name = "editor", .version = "3.1-2", .files = {{"/usr/bin/editor", 40000},
                                                                           {"/usr/bin/editor-words.txt", 10},
                                                                           {"/usr/bin/edit", 0},
                                                                           {"/usr/share/applications/org.example.Editor.desktop", 0}}});
    }

    // Returns the first record with the id, or null, so callers assert the pointer before using
    // it. The pointer leads into result.records: the scan must be a named variable that outlives
    // it, and a change to the vector can invalidate it. Ids are not unique, as a Flatpak installed
    // both for the system and for the user gives two records; tests of that case collect the
    // records themselves.
    static const InstalledAppRecord* withID(const InstalledAppScan& result, const QString& id)
    {
        for (const auto& record : result.records) {
            if (record.id == id)
                return &record;
        }
        return nullptr;
    }

    // Owns the fake root and home of one test. Paths such as "root/usr/bin/x" are relative to the
    // fixture's folder, while "/usr/bin/x" in a package's files is the path the fake system would
    // use.
    UninstallerFixture system;
    // Atomic, so the count stays right even where the scanner asks for origins from several
    // threads. It adds up over all scans of a test, so a test that scans twice resets it in
    // between.
    std::atomic<int> inspections{0};
};

// One application from each of the four sources, checked field by field. Each launcher starts its
// program in a different way, so the test also covers how the program's name is taken from the
// command line.
TEST_F(InstalledAppScannerTest, EverySourceGivesOneRecordWithItsOwner)
{
    installEditor("StartupWMClass=editor-main\n");
    // With true the Flatpak is installed for the whole system, under /var/lib/flatpak, and needs
    // an administrator to remove. The command runs flatpak itself, so the program's name has to
    // come from --command=paint.
    system.flatpak("org.example.Paint", true, UninstallerFixture::entry("Paint", "/usr/bin/flatpak run --command=paint org.example.Paint"));
    const QString paintLibrary = "root/var/lib/flatpak/app/org.example.Paint/x86_64/stable/0123abcd/files/lib/libpaint.so";
    system.fixture.file(paintLibrary, 300000);
    // Gives the library a second name in the repository, so its link count is 2. A measure that
    // skipped files with other links would lose these 300000 bytes.
    system.fixture.hardLink("root/var/lib/flatpak/repo/objects/0c/libpaint.file", paintLibrary);
    // The command begins with env and an assignment. Both have to be passed over before
    // /snap/bin/notes gives the name notes.
    system.snap("notes", "12", "5.0", UninstallerFixture::entry("Notes", "env BAMF_DESKTOP_FILE_HINT=x /snap/bin/notes %U"));
    const FileURL image = system.fixture.file("home/Applications/Tool-1.2.AppImage", 20000);
    // The AppImage's path is quoted in the command and followed by a field code. The version is
    // expected from the X-AppImage-Version line.
    system.userEntry("tool.desktop", UninstallerFixture::entry("Tool", "\"" + image.path() + "\" %U", "X-AppImage-Version=1.2\n"));

    const InstalledAppScan result = scan();
    // The warnings are printed on failure because a missing record is often explained there. The
    // assertion stops the test, as the lookups below depend on all four records.
    ASSERT_EQ(result.records.size(), 4u) << result.warnings.join('\n').toStdString();

    const auto* editor = withID(result, "org.example.Editor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->owner.kind, OwnerKind::debianPackage);
    EXPECT_EQ(editor->owner.name, "editor");
    EXPECT_EQ(editor->version, "3.1-2");
    EXPECT_EQ(editor->executableName, "editor");
    EXPECT_EQ(editor->windowClass, "editor-main");
    // Both the program and the link to it count as commands, in text order. The list
    // editor-words.txt leaves out shows that lying in /usr/bin is not enough.
    EXPECT_EQ(editor->programs, QStringList({"edit", "editor"}));
    // A lower bound, since allocated space is counted in the file system's blocks and usually
    // exceeds the file's length.
    EXPECT_GE(editor->allocatedBytes, 40000);
    EXPECT_TRUE(editor->installedAt);
    EXPECT_EQ(editor->owner.origin, "origin of editor");

    const auto* paint = withID(result, "org.example.Paint");
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->owner.kind, OwnerKind::flatpak);
    EXPECT_TRUE(paint->owner.needsAdministrator);
    EXPECT_EQ(paint->version, "2.0");
    EXPECT_EQ(paint->executableName, "paint");
    EXPECT_EQ(paint->bundleURL.path(), system.root.path() + "/var/lib/flatpak/exports/share/applications/org.example.Paint.desktop");
    EXPECT_GE(paint->allocatedBytes, 8192);
    EXPECT_GE(paint->allocatedBytes, FixtureHome::allocatedBytes(system.fixture.url(paintLibrary)))
        << "a deploy's files are hard links into the repository, which the uninstall prunes with it";

    // A snap's launcher id joins the snap's name and the application's name with an underscore,
    // and both are notes here.
    const auto* notes = withID(result, "notes_notes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->owner.kind, OwnerKind::snap);
    EXPECT_EQ(notes->owner.name, "notes");
    EXPECT_EQ(notes->version, "5.0");
    EXPECT_EQ(notes->executableName, "notes");
    EXPECT_EQ(notes->owner.files.size(), 1u);

    const auto* tool = withID(result, "tool");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->owner.kind, OwnerKind::userInstall);
    EXPECT_FALSE(tool->owner.needsAdministrator);
    EXPECT_EQ(tool->owner.files, std::vector<FileURL>{image});
    EXPECT_EQ(tool->version, "1.2");
    // Nothing but the user's own launcher accounts for the AppImage, so the installer is the user
    // and its name stays empty.
    EXPECT_EQ(tool->installedBy, (InstalledAppRecord::Installer{InstalledAppRecord::Installer::Kind::you, {}}));
    EXPECT_GE(tool->allocatedBytes, 20000);
    // Rules that hold for each of the four sources: the key is the canonical form of the
    // launcher's path, none of these applications is protected, and no team id is set on any of
    // them.
    for (const auto& record : result.records) {
        EXPECT_EQ(record.pathKey, SafetyBlocklistRules::canonicalPathKey(record.bundleURL));
        EXPECT_FALSE(record.isProtected) << record.id.toStdString();
        EXPECT_FALSE(record.teamID);
    }
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join('\n').toStdString();
}

// Seven of the eight applications must be protected, each for a reason of its own, and the
// ordinary one shows that protection is not simply given to all. The count of inspections shows
// that protected records are left out of the origin lookup.
TEST_F(InstalledAppScannerTest, SystemDesktopAndKorvaneAreProtectedAndNeverInspected)
{
    // Adds a launcher and the package that lists it. The package is taken by value, so adding the
    // launcher to its files leaves the caller's value alone.
    const auto packaged = [&](const QString& id, UninstallerFixture::Package package) {
        const QString path = "/usr/share/applications/" + id + ".desktop";
        system.systemEntry(id + ".desktop", UninstallerFixture::entry(id, "/usr/bin/" + id));
        package.files.emplace(path, 0);
        system.addPackage(package);
    };
    packaged("essential", {.name = "essential-tool", .essential = true});
    packaged("required", {.name = "required-tool", .priority = "required"});
    packaged("important", {.name = "important-tool", .priority = "important"});
    packaged("protected", {.name = "protected-tool", .fields = "Protected: yes\n"});
    packaged("org.gnome.Nautilus", {.name = "nautilus"});
    packaged("ordinary", {.name = "ordinary"});
    system.systemEntry("unrecorded.desktop", UninstallerFixture::entry("Unrecorded", "/usr/bin/x"));
    // A list in dpkg's info folder without any record in the status file. The list still proves
    // that a package owns the launcher, but with nothing known of that package the application has
    // to be protected.
    system.fixture.fileWithContents("root/var/lib/dpkg/info/unrecorded.list", "/usr/share/applications/unrecorded.desktop\n");
    system.userEntry("com.korvane.app.desktop", UninstallerFixture::entry("Korvane", "/home/u/Korvane"));

    const InstalledAppScan result = scan();
    ASSERT_EQ(result.records.size(), 8u);
    for (const auto& record : result.records)
        EXPECT_EQ(record.isProtected, record.id != "ordinary") << record.id.toStdString();
    EXPECT_EQ(withID(result, "unrecorded")->owner.kind, OwnerKind::debianPackage);
    // Eight records but one inspection, that of the ordinary package.
    EXPECT_EQ(inspections.load(), 1);
}

// A package apt has not finished with stays out of reach, and its record says why: dpkg's state.
TEST_F(InstalledAppScannerTest, APackageAptHasNotFinishedWithIsProtectedAndSaysItsState)
{
    // Five states in which apt still has work to do, and installed as the counterexample that must
    // stay unprotected.
    for (const char* state : {"unpacked", "half-installed", "half-configured", "triggers-awaited", "triggers-pending", "installed"}) {
        const QString id = QStringLiteral("app-") + QString::fromLatin1(state);
        const QString path = "/usr/share/applications/" + id + ".desktop";
        system.systemEntry(id + ".desktop", UninstallerFixture::entry(id, "/usr/bin/" + id));
        system.addPackage({.name = id, .files = {{path, 0}}, .state = QString::fromLatin1(state)});
    }
    const InstalledAppScan result = scan();
    ASSERT_EQ(result.records.size(), 6u);
    for (const auto& record : result.records) {
        // Drops the four characters of "app-", so app-half-configured gives half-configured again
        // and the record is compared with the very state its package was given.
        const QString state = record.id.mid(4);
        EXPECT_EQ(record.isProtected, state != "installed") << state.toStdString();
        EXPECT_EQ(record.unsettledPackageState, state == "installed" ? QString() : state) << state.toStdString();
    }
}

// Three links with three outcomes: a system launcher that is a link counts, a Flatpak export
// leading out of its application's folder is dropped, and a linked AppImage gets a row but is not
// taken as the application's file.
TEST_F(InstalledAppScannerTest, LinkedLaunchersCountAsTheMenuShowsThemButNeverLeaveAFlatpakOrMakeALinkTheApplication)
{
    // Lies outside both the fake root and the fake home, so links to it lead out of every folder
    // that is scanned for launchers.
    const FileURL elsewhere = system.fixture.fileWithContents("elsewhere/real.desktop", UninstallerFixture::entry("Real", "real"));
    system.fixture.symlink("root/usr/share/applications/planted.desktop", elsewhere.native());
    system.fixture.symlink("root/var/lib/flatpak/exports/share/applications/org.example.Fake.desktop", elsewhere.native());
    // Creates Flatpak's app folder without any org.example.Fake in it, so the export is judged by
    // where its link leads and not by a missing app folder.
    system.fixture.fileWithContents("root/var/lib/flatpak/app/.keep", "");
    const FileURL real = system.fixture.file("home/Downloads/Real.AppImage", 5000);
    system.fixture.symlink("home/Applications/Linked.AppImage", real.native());
    system.userEntry("linked.desktop", UninstallerFixture::entry("Linked", system.home.path() + "/Applications/Linked.AppImage"));

    const InstalledAppScan result = scan();
    ASSERT_EQ(result.records.size(), 2u) << "a link into a Flatpak export must lead into its own app folder";
    const auto* planted = withID(result, "planted");
    ASSERT_TRUE(planted) << "the menu shows a system launcher that is a link";
    EXPECT_EQ(planted->owner.kind, OwnerKind::userInstall) << "no package lists it";
    // The record keeps the path of the link, not that of elsewhere/real.desktop. What the record
    // points at is thus the entry in the menu's folder.
    EXPECT_EQ(planted->bundleURL, system.root.appending("usr/share/applications/planted.desktop"));
    const auto* linked = withID(result, "linked");
    ASSERT_TRUE(linked);
    EXPECT_TRUE(linked->owner.files.empty()) << "a linked AppImage is not the application's file";
    // The image is 5000 bytes long, so a smaller figure shows that the link's target was not
    // measured.
    EXPECT_LT(linked->allocatedBytes, 5000);
}

// Links and overrides in the user's own applications folder. A link to a real launcher counts; a
// link that leads nowhere or to a folder does not; Hidden=true removes the packaged application of
// the same id, while NoDisplay=true does not.
TEST_F(InstalledAppScannerTest, AnAppImageWhoseUserLauncherIsALinkGetsItsRowAndAHiddenCopyDeletesAnID)
{
    const FileURL image = system.fixture.fileWithContents("home/Downloads/Chatty-1.4.AppImage", appImageBytes(2, 20000));
    // The launcher itself is kept in a folder that is not scanned, and only the link made below
    // brings it into the menu.
    const FileURL kept = system.fixture.fileWithContents(
        "home/.local/opt/chatty/chatty.desktop",
        UninstallerFixture::entry("Chatty", "\"" + image.path() + "\" %U", "Categories=Network;InstantMessaging;\n"));
    system.fixture.symlink("home/.local/share/applications/chatty.desktop", kept.native());
    system.fixture.symlink("home/.local/share/applications/gone.desktop", system.home.appending("nowhere.desktop").native());
    system.fixture.symlink("home/.local/share/applications/folder.desktop", system.home.appending(".local/opt").native());
    // The user deleted the packaged viewer from the menu; the editor's copy only restyles it.
    system.systemEntry("viewer.desktop", UninstallerFixture::entry("Viewer", "/usr/bin/viewer"));
    system.systemEntry("editor.desktop", UninstallerFixture::entry("Editor", "/usr/bin/editor"));
    system.addPackage({.name = "viewer", .files = {{"/usr/share/applications/viewer.desktop", 0}}});
    system.addPackage({.name = "editor", .files = {{"/usr/share/applications/editor.desktop", 0}}});
    // The user's file has the same id as the package's launcher and so stands before it.
    // Hidden=true makes it count as deleted, and the viewer gets no record although its package is
    // still installed.
    system.userEntry("viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nHidden=true\n");
    // The same override with NoDisplay=true merely hides the entry from the menu. The editor must
    // remain listed, owned by its package.
    system.userEntry("editor.desktop", UninstallerFixture::entry("My Editor", "/usr/bin/editor", "NoDisplay=true\n"));

    const InstalledAppScan result = scan();
    QStringList ids;
    for (const auto& record : result.records)
        ids << record.id;
    EXPECT_EQ(ids, (QStringList{"chatty", "editor"})) << "broken links and links to folders are no launchers";
    const auto* chatty = withID(result, "chatty");
    ASSERT_TRUE(chatty);
    EXPECT_EQ(chatty->owner.kind, OwnerKind::userInstall);
    // Again the link's own path, although the launcher's text was read from .local/opt/chatty.
    EXPECT_EQ(chatty->bundleURL, system.home.appending(".local/share/applications/chatty.desktop"));
    EXPECT_EQ(chatty->owner.files, std::vector<FileURL>{image});
    EXPECT_EQ(withID(result, "editor")->owner.kind, OwnerKind::debianPackage)
        << "a copy that is not shown keeps the package an installed application";
    // Links that lead nowhere and links to folders are passed over quietly; they are not reported
    // as unreadable launchers.
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join('\n').toStdString();
}

// Broken input costs only the entry or field it belongs to. Five of the faults below are reported,
// while entries that are valid but not meant for the menu are left out without a word.
TEST_F(InstalledAppScannerTest, BrokenEntriesAndRecordsAreSkippedWithWarnings)
{
    system.systemEntry("good.desktop", UninstallerFixture::entry("Good", "/usr/bin/good"));
    system.addPackage({.name = "good", .files = {{"/usr/share/applications/good.desktop", 0}}});
    // This record has no Status line, so it cannot be told whether the package is installed.
    system.addStatusText("Package: broken\nVersion: 1\n");
    // The bytes FF FE are not valid UTF-8, which makes the whole entry invalid, not just its name.
    system.systemEntry("binary.desktop", std::string("[Desktop Entry]\nName=\xff\xfe\n"));
    // A valid entry made too long by 70000 further characters. It is refused for its size and
    // reported as a read error, not as a bad entry.
    system.systemEntry("huge.desktop", UninstallerFixture::entry("Huge", "huge") + std::string(70000, '#'));
    system.systemEntry("nogroup.desktop", "Name=Nothing\n");
    // A valid entry of another type than Application; it is skipped and gives no warning.
    system.systemEntry("link.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org\n");
    system.systemEntry("hidden.desktop", UninstallerFixture::entry("Hidden", "h", "NoDisplay=true\n"));
    // An entry in a subfolder takes its id from the path below the applications folder, with a
    // hyphen for the slash: sub/nested.desktop becomes sub-nested.
    system.systemEntry("sub/nested.desktop", UninstallerFixture::entry("Nested", "n"));
    system.flatpak("org.example.Paint", true, UninstallerFixture::entry("Paint", "paint"));
    // The releases element is never closed, so the file cannot be parsed. The application keeps
    // its record with an empty version, and the failure becomes a warning.
    system.fixture.fileWithContents("root/var/lib/flatpak/app/org.example.Paint/x86_64/stable/0123abcd/files/share/metainfo/"
                                    "org.example.Paint.metainfo.xml",
                                    "<component><releases></component>");

    const InstalledAppScan result = scan();
    QStringList ids;
    for (const auto& record : result.records)
        ids << record.id;
    // The order is that of the displayed names, Good, Nested and Paint, which is why the Flatpak
    // comes last.
    EXPECT_EQ(ids, (QStringList{"good", "sub-nested", "org.example.Paint"}));
    EXPECT_EQ(withID(result, "org.example.Paint")->version, "");
    const QString warnings = result.warnings.join('\n');
    // The five are the metainfo file, the dpkg record without a status, the two invalid entries
    // and the oversized one. An exact count also shows that the link and hidden entries added
    // none.
    EXPECT_EQ(result.warnings.size(), 5) << warnings.toStdString();
    EXPECT_TRUE(warnings.contains("org.example.Paint.metainfo.xml: "));
    EXPECT_TRUE(warnings.contains("Skipped a dpkg status record: broken has no valid status"));
    EXPECT_TRUE(warnings.contains("binary.desktop: not a valid desktop entry"));
    EXPECT_TRUE(warnings.contains("nogroup.desktop: not a valid desktop entry"));
    EXPECT_TRUE(warnings.contains("Cannot read " + system.root.path() + "/usr/share/applications/huge.desktop: File too large"));
}

// The same id means two different things here. A user's entry over a packaged one is still the
// package's application, but the same Flatpak installed for the system and for the user is two
// applications.
TEST_F(InstalledAppScannerTest, UserEntriesRestyleOwnedApplicationsButTwoInstallationsAreTwoCopies)
{
    system.systemEntry("viewer.desktop", UninstallerFixture::entry("Viewer", "/usr/bin/viewer"));
    system.addPackage({.name = "viewer", .files = {{"/usr/share/applications/viewer.desktop", 0}}});
    system.userEntry("viewer.desktop", UninstallerFixture::entry("My Viewer", "/usr/bin/viewer --fast"));
    system.flatpak("org.example.Game", true, UninstallerFixture::entry("Game", "game"));
    system.flatpak("org.example.Game", false, UninstallerFixture::entry("Game", "game"));

    const InstalledAppScan result = scan();
    ASSERT_EQ(result.records.size(), 3u);
    EXPECT_EQ(withID(result, "viewer")->owner.kind, OwnerKind::debianPackage);
    // Collected by hand because withID would return the first of the two records each time.
    std::vector<const InstalledAppRecord*> games;
    for (const auto& record : result.records) {
        if (record.id == "org.example.Game")
            games.push_back(&record);
    }
    ASSERT_EQ(games.size(), 2u);
    // The id is shared, so the key made from the launcher's path is what tells the two
    // installations apart.
    EXPECT_NE(games[0]->pathKey, games[1]->pathKey);
    EXPECT_NE(games[0]->owner.needsAdministrator, games[1]->owner.needsAdministrator);
}

// Launchers of one owner are folded into one record, and the test checks which of them leads, how
// the row is named and what goes to otherLaunchers. Launchers without an owning package are not
// folded, even when they run the same program.
TEST_F(InstalledAppScannerTest, EntriesOfOnePackageAreOneApplicationNamedAfterItsMainEntry)
{
    // Writes the launchers and lists each of them among the package's files, so a call names only
    // the files that are not launchers. The files are taken by value and may be added to.
    const auto packaged = [&](const QString& name, std::vector<std::pair<QString, std::string>> entries,
                              std::map<QString, std::int64_t> files) {
        for (const auto& [file, text] : entries) {
            system.systemEntry(file, text);
            files.emplace("/usr/share/applications/" + file, 0);
        }
        system.addPackage({.name = name, .files = files});
    };
    // Text order lists the second launcher first in each package.
    packaged("xterm",
             {{"debian-uxterm.desktop", UninstallerFixture::entry("UXTerm", "uxterm", "StartupWMClass=UXTerm\n")},
              {"debian-xterm.desktop", UninstallerFixture::entry("XTerm", "xterm", "StartupWMClass=XTerm\n")}},
             {{"/usr/bin/xterm", 30000}, {"/usr/bin/uxterm", 100}, {"/usr/bin/resize", 100}, {"/usr/share/man/man1/xterm.1.gz", 100}});
    packaged("mousepad",
             {{"org.xfce.mousepad-settings.desktop", UninstallerFixture::entry("Text Editor Settings", "mousepad --preferences")},
              {"org.xfce.mousepad.desktop", UninstallerFixture::entry("Mousepad", "mousepad %U")}},
             {{"/usr/bin/mousepad", 20000}});
    // Three launchers, one of them with NoDisplay=true. The root launcher comes first in text
    // order, yet the one whose id names the package has to lead.
    packaged("bleachbit",
             {{"bleachbit-root.desktop", UninstallerFixture::entry("BleachBit (as root)", "pkexec bleachbit")},
              {"hidden-helper.desktop", UninstallerFixture::entry("Helper", "bleachbit --helper", "NoDisplay=true\n")},
              {"org.bleachbit.BleachBit.desktop", UninstallerFixture::entry("BleachBit", "bleachbit")}},
             {{"/usr/bin/bleachbit", 10000}});
    packaged("suite", {{"suite-draw.desktop", UninstallerFixture::entry("Draw", "suite --draw")},
                       {"suite-write.desktop", UninstallerFixture::entry("Write", "suite --write")}},
             {{"/usr/lib/suite/suite", 4000}});
    // A suite's launchers, each in a package of its own, all stand for its metapackage alike.
    system.addPackage({.name = "office", .source = "office"});
    // The three packages are tied together by their common source, office, which is also the name
    // of the package without files added above.
    for (const auto& [package, file, name, option] :
         {std::tuple{"office-writer", "office-writer.desktop", "Office Writer", " --writer"},
          std::tuple{"office-calc", "office-calc.desktop", "Office Calc", " --calc"},
          std::tuple{"office-common", "office-startcenter.desktop", "Office", ""}}) {
        system.systemEntry(file, UninstallerFixture::entry(name, QStringLiteral("office") + option));
        system.addPackage({.name = package, .files = {{QStringLiteral("/usr/share/applications/") + file, 0}}, .source = "office"});
    }
    // Both entries run the same program with different options, but no package owns them, so
    // nothing makes them one application.
    system.userEntry("one.desktop", UninstallerFixture::entry("One", "/opt/tools/tool --one"));
    system.userEntry("two.desktop", UninstallerFixture::entry("Two", "/opt/tools/tool --two"));

    const InstalledAppScan result = scan();
    QStringList names;
    for (const auto& record : result.records)
        names << record.displayName;
    // Nine packages and entries give seven rows, sorted without regard to case: suite stands
    // between One and Two. Office is what Office Calc, Office Writer and Office have in common at
    // their start.
    EXPECT_EQ(names, (QStringList{"BleachBit", "Mousepad", "Office", "One", "suite", "Two", "XTerm"}));
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join('\n').toStdString();

    const auto* xterm = withID(result, "debian-xterm");
    ASSERT_TRUE(xterm);
    EXPECT_EQ(xterm->executableName, "xterm");
    EXPECT_EQ(xterm->windowClass, "XTerm");
    EXPECT_EQ(xterm->bundleURL.lastComponent(), "debian-xterm.desktop");
    ASSERT_EQ(xterm->otherLaunchers.size(), 1u);
    const AppLauncher& uxterm = xterm->otherLaunchers.front();
    EXPECT_EQ(uxterm.id, "debian-uxterm");
    EXPECT_EQ(uxterm.displayName, "UXTerm");
    EXPECT_EQ(uxterm.executableName, "uxterm");
    EXPECT_EQ(uxterm.windowClass, "UXTerm");
    EXPECT_EQ(uxterm.url.path(), system.root.path() + "/usr/share/applications/debian-uxterm.desktop");
    // The programs come from the package's files and not from its launchers: resize has no
    // launcher and is listed, and the manual page is not.
    EXPECT_EQ(xterm->programs, (QStringList{"resize", "uxterm", "xterm"}));
    EXPECT_GE(xterm->allocatedBytes, 30000);
    // Measuring once for each of the two launchers would count the 30000 bytes of xterm twice and
    // reach at least 60000.
    EXPECT_LT(xterm->allocatedBytes, 2 * 30000) << "the package is measured once";

    // The id names the owner before the program does: the settings dialog also runs mousepad.
    const auto* mousepad = withID(result, "org.xfce.mousepad");
    ASSERT_TRUE(mousepad);
    ASSERT_EQ(mousepad->otherLaunchers.size(), 1u);
    EXPECT_EQ(mousepad->otherLaunchers.front().displayName, "Text Editor Settings");
    EXPECT_EQ(mousepad->programs, QStringList{"mousepad"});

    const auto* bleachbit = withID(result, "org.bleachbit.BleachBit");
    ASSERT_TRUE(bleachbit);
    ASSERT_EQ(bleachbit->otherLaunchers.size(), 1u) << "an entry hidden from menus is no launcher";
    EXPECT_EQ(bleachbit->otherLaunchers.front().id, "bleachbit-root");
    // For this command the first word is the name, so pkexec is given and not the program it
    // starts.
    EXPECT_EQ(bleachbit->otherLaunchers.front().executableName, "pkexec");

    // Nothing names the owner: the first entry the folders list stands for it, and the row is named
    // after the package its launchers share, else after the words their names begin with.
    const auto* suite = withID(result, "suite-draw");
    ASSERT_TRUE(suite);
    EXPECT_EQ(suite->entryName, "Draw");
    ASSERT_EQ(suite->otherLaunchers.size(), 1u);
    EXPECT_EQ(suite->otherLaunchers.front().displayName, "Write");
    // The package's one program lies in /usr/lib/suite, which is not a folder of commands.
    EXPECT_TRUE(suite->programs.isEmpty());
    // The three office launchers are equally good candidates, so the first in text order,
    // office-calc, gives the record its id, while the owner is the package office.
    const auto* office = withID(result, "office-calc");
    ASSERT_TRUE(office);
    EXPECT_EQ(office->owner.name, "office");
    EXPECT_EQ(office->entryName, "Office Calc");
    EXPECT_EQ(office->otherLaunchers.size(), 2u);

    for (const QString id : {"one", "two"}) {
        ASSERT_TRUE(withID(result, id));
        EXPECT_TRUE(withID(result, id)->otherLaunchers.empty());
    }
}

// One pass over dpkg's lists answers what is asked of them later: the lists the records measure
// (vim's own, though vim-common installs its launcher), who lists each path of /etc and the
// autostart entries a package installs.
// The rows come out before any file of theirs is measured or any origin asked; their measuring,
// later, gives each record what one whole scan does, without reading a package's list again.
TEST_F(InstalledAppScannerTest, RowsComeFirstAndTheirMeasuringCompletesThemAsOneScanDoes)
{
    // A package, a Flatpak and an AppImage, so that the two steps are compared with the whole scan
    // for three kinds of owner.
    installEditor();
    system.flatpak("org.example.Paint", false, UninstallerFixture::entry("Paint", "/usr/bin/flatpak run --command=paint org.example.Paint"));
    const FileURL image = system.fixture.file("home/Applications/Tool-1.2.AppImage", 20000);
    system.userEntry("tool.desktop", UninstallerFixture::entry("Tool", "\"" + image.path() + "\" %U", "X-AppImage-Version=1.2\n"));
    const InstalledAppScan whole = scan();
    ASSERT_EQ(whole.records.size(), 3u) << whole.warnings.join('\n').toStdString();
    // Reads the count and sets it back to zero in one step. The checks below then see only what
    // listRows and measure ask for.
    const int inspectedByScan = inspections.exchange(0);

    const AppOriginInspector::Inspect inspect = [this](const InstalledAppRecord& app) -> std::optional<QString> {
        ++inspections;
        return "origin of " + app.owner.name;
    };
    // The rows carry what the measuring needs later. The order is listRows, then measure, then
    // applyTo on the records.
    InstalledAppRows rows = InstalledAppScanner(system.locations(), system.root, inspect, QStringLiteral("C")).listRows();
    ASSERT_EQ(rows.scan.records.size(), whole.records.size());
    EXPECT_EQ(inspections, 0);
    // Compares by position, so the rows must already stand in the final order. Size and origin are
    // the two fields still open; version, installation time and programs are complete at this
    // point.
    for (size_t i = 0; i < rows.scan.records.size(); ++i) {
        const InstalledAppRecord& row = rows.scan.records[i];
        const InstalledAppRecord& full = whole.records[i];
        EXPECT_EQ(row.pathKey, full.pathKey);
        EXPECT_EQ(row.allocatedBytes, 0) << row.id.toStdString();
        EXPECT_FALSE(row.owner.origin) << row.id.toStdString();
        EXPECT_EQ(row.version, full.version);
        EXPECT_EQ(row.installedAt, full.installedAt);
        EXPECT_EQ(row.programs, full.programs);
    }
    EXPECT_EQ(rows.scan.warnings, whole.warnings);

    // The measuring works from what the rows read.
    ASSERT_EQ(::unlink(system.root.appendingNative("var/lib/dpkg/info/editor.list").c_str()), 0);
    // Runs after the editor's list was deleted from the fixture. A measure that went back to the
    // file would find nothing and give the editor too small a size.
    const InstalledAppFigures figures = rows.measure();
    EXPECT_EQ(inspections, inspectedByScan);
    EXPECT_TRUE(figures.applyTo(rows.scan.records));
    // Compares whole records, so a field that the two steps fill differently from one scan fails
    // here even if no check above names it.
    EXPECT_EQ(rows.scan.records, whole.records);
    const InstalledAppRecord* editor = withID(rows.scan, "org.example.Editor");
    ASSERT_TRUE(editor);
    EXPECT_GE(editor->allocatedBytes, 40000);

    // A copy whose key matches none of the figures. applyTo finds its record by pathKey and
    // returns false when there is none, although the id and the other fields still match.
    InstalledAppRecord unknown = rows.scan.records.front();
    unknown.pathKey = "/nowhere/else.desktop";
    EXPECT_FALSE(figures.applyTo(unknown));
}

// Asks the table each kind of question its single pass is meant to answer, and compares with
// DpkgDatabase where that can answer as well. The scan at the end shows the same lists leading to
// vim's record.
TEST_F(InstalledAppScannerTest, TheOnePassOverTheListsKeepsWhatLaterQuestionsAsk)
{
    system.systemEntry("vim.desktop", UninstallerFixture::entry("Vim", "vim %F"));
    // The launcher is in vim-common and the program in vim. Their common source lets the launcher
    // stand for vim.
    system.addPackage({.name = "vim-common", .files = {{"/usr/share/applications/vim.desktop", 0}}, .source = "vim"});
    system.addPackage({.name = "vim", .files = {{"/usr/bin/vim.basic", 40000}}, .conffiles = {"/etc/vim/vimrc"}, .source = "vim"});
    system.addPackage({.name = "syncd", .files = {{"/usr/bin/syncd", 100}, {"/etc/xdg/autostart/syncd.desktop", 10}},
                       .folders = {"/etc", "/etc/xdg", "/etc/xdg/autostart"}});
    system.fixture.fileWithContents("root/var/lib/dpkg/info/gone.list", "/usr/lib/gone/libgone.so\n"); // no longer installed

    QStringList warnings;
    // Has to outlive the call to read below, whose callback hands out a reference to it and not a
    // copy.
    const auto launchers = DesktopLaunchers(system.locations(), system.root).read(warnings);
    InstalledOwnerTable::FileLists kept;
    const InstalledOwnerTable table = InstalledOwnerTable::read(
        system.locations(), system.root, warnings, [&]() -> const auto& { return launchers; }, &kept);
    QStringList keptNames = kept.keys();
    // Sorted so that the comparison does not depend on the order in which the container gives its
    // keys.
    keptNames.sort();
    // The list of syncd is read in the same pass but not kept, as no launcher leads to that
    // package.
    EXPECT_EQ(keptNames, (QStringList{"vim", "vim-common"}));
    // The kept text is the list as dpkg has it, configuration files included, and can be parsed
    // later without opening the file again.
    EXPECT_EQ(DpkgDatabase::parseFileList(kept.value("vim")), (std::vector<std::string>{"/usr/bin/vim.basic", "/etc/vim/vimrc"}));
    const DpkgDatabase database(system.root);
    // DpkgDatabase reads the lists on its own, so equal answers show that the shared pass lost no
    // path of /etc and no order among its listers.
    EXPECT_EQ(table.etcListers(), database.listersBelow("/etc/", warnings));
    EXPECT_EQ(table.packagedLoginItems("syncd"), QStringList{"syncd.desktop"});
    EXPECT_TRUE(table.listsRead() && table.hasReadList("vim") && !table.hasReadList("emacs"));
    // Only a list the pass read of an installed package says it puts no command on the search path.
    EXPECT_TRUE(table.namesNoCommand("vim-common"));
    // Each is false for its own reason: vim lists vim.basic and syncd lists its program in
    // /usr/bin, emacs has no list at all, and gone has a list but is not recorded as installed.
    EXPECT_FALSE(table.namesNoCommand("vim") || table.namesNoCommand("syncd") || table.namesNoCommand("emacs")
                 || table.namesNoCommand("gone"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();

    const InstalledAppScan result = scan();
    const InstalledAppRecord* vim = withID(result, "vim");
    ASSERT_TRUE(vim);
    EXPECT_EQ(vim->owner.name, "vim");
    EXPECT_GE(vim->allocatedBytes, 40000);
    EXPECT_EQ(vim->programs, QStringList{"vim.basic"});
}

// The pass tells a path in a folder it just told another by from that one: a list that runs from
// folders it does not watch into ones it does, or below a watched folder into one it does not,
// gives what it names line by line.
TEST_F(InstalledAppScannerTest, ThePassTellsEachPathOfAListByItsOwnFolder)
{
    // The files are chosen so that neighbouring lines change folder in each direction: into
    // /etc/suite/sub, out to /usr/bin, down into /usr/bin/sub and back up to tool2. A folder
    // remembered from the line before would give a wrong answer at one of these steps.
    system.addPackage({.name = "suite",
                       .files = {{"/etc/suite/suite.conf", 10},
                                 {"/etc/suite/sub/extra.conf", 10},
                                 {"/etc/xdg/autostart/suite.desktop", 10},
                                 {"/usr/bin/suite", 10},
                                 {"/usr/bin/suite-helper", 10},
                                 {"/usr/bin/sub/not-a-command", 10},
                                 {"/usr/bin/tool2", 10},
                                 {"/usr/share/doc/suite/copyright", 10},
                                 {"/usr/share/icons/hicolor/48x48/apps/suite.png", 10},
                                 {"/usr/share/icons/hicolor/64x64/apps/suite-tray.png", 10},
                                 {"/usr/share/pixmaps/suite-small.xpm", 10}},
                       .folders = {"/etc", "/etc/suite", "/etc/suite/sub", "/etc/xdg", "/etc/xdg/autostart"}});

    QStringList warnings;
    const InstalledOwnerTable table = InstalledOwnerTable::read(system.locations(), system.root, warnings);
    EXPECT_EQ(table.etcListers(), DpkgDatabase(system.root).listersBelow("/etc/", warnings));
    EXPECT_TRUE(table.etcListers().contains("/etc/suite/sub/extra.conf"));
    EXPECT_EQ(table.packagedLoginItems("suite"), QStringList{"suite.desktop"});
    // tool2 matters most here, as it follows a line from the subfolder and must be recognised as a
    // command again.
    for (const char* command : {"suite", "suite-helper", "tool2"})
        EXPECT_TRUE(table.isAnswered(QString::fromLatin1(command))) << command;
    // A file below /usr/bin but not directly in it is no command.
    EXPECT_FALSE(table.isAnswered("not-a-command"));
    // Two sizes of the icon theme and the pixmaps folder. An icon is known by its file name
    // without the folder or the extension.
    for (const char* icon : {"suite", "suite-tray", "suite-small"})
        EXPECT_TRUE(table.isPackagedIcon(QString::fromLatin1(icon))) << icon;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// A list too long for one run of the reader is kept only whole: copied along for a package a
// launcher names, never kept cut for one whose desktop entry it names only past its first run.
TEST_F(InstalledAppScannerTest, ALongListIsKeptOnlyWhole)
{
    // Builds a list of 7000 numbered data files with the launcher's line put in before file number
    // entryAt. That index decides how much of the list has been read before the launcher turns up.
    const auto longList = [](const std::string& package, const std::string& entryLine, int entryAt) {
        std::string text;
        for (int i = 0; i < 7000; ++i) {
            if (i == entryAt)
                text += entryLine + "\n";
            text += "/usr/share/" + package + "/data/file-" + std::to_string(i) + ".dat\n";
        }
        return text;
    };
    // This launcher's command is the package's own name, so the list is known to be wanted before
    // it is read. The viewer below runs dataview, which says nothing of the package bigdata.
    system.systemEntry("bigsuite.desktop", UninstallerFixture::entry("Big Suite", "bigsuite %U"));
    system.systemEntry("viewer.desktop", UninstallerFixture::entry("Viewer", "dataview %F"));
    system.addPackage({.name = "bigsuite", .files = {{"/usr/share/applications/bigsuite.desktop", 0}}});
    system.addPackage({.name = "bigdata", .files = {{"/usr/share/applications/viewer.desktop", 0}}});
    const std::string suiteList = longList("bigsuite", "/usr/share/applications/bigsuite.desktop", 3500);
    const std::string dataList = longList("bigdata", "/usr/share/applications/viewer.desktop", 6900);
    // Guards the test itself. The list is about 265000 bytes long; were the reader's buffer made
    // larger than that, the list would fit in one run and the case would no longer be tested.
    ASSERT_GT(dataList.size(), size_t(PackageListReader::defaultBufferBytes));
    // Written after addPackage, so that the long text takes the place of the short list made
    // there.
    system.fixture.fileWithContents("root/var/lib/dpkg/info/bigsuite.list", suiteList);
    system.fixture.fileWithContents("root/var/lib/dpkg/info/bigdata.list", dataList);

    QStringList warnings;
    const auto launchers = DesktopLaunchers(system.locations(), system.root).read(warnings);
    InstalledOwnerTable::FileLists kept;
    const InstalledOwnerTable table = InstalledOwnerTable::read(
        system.locations(), system.root, warnings, [&]() -> const auto& { return launchers; }, &kept);
    // Compared character by character, so a piece lost or doubled where two runs of the reader
    // meet would show.
    EXPECT_EQ(kept.value("bigsuite").toStdString(), suiteList);
    EXPECT_FALSE(kept.contains("bigdata"));
    // Not keeping the list loses no ownership: the pass still records which package lists the
    // launcher.
    EXPECT_EQ(table.packageListing("/usr/share/applications/viewer.desktop"), QStringLiteral("bigdata"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// A desktop's lists are read on a few threads: what several lists name keeps the order of dpkg's
// info folder (the first list naming a desktop entry owns it; the listers of a path of /etc come
// in that order).
TEST_F(InstalledAppScannerTest, ManyListsReadOnSeveralThreadsKeepTheOrderOfInfo)
{
    // The number is padded to four digits, so text order and number order agree: pkg0257 comes
    // before pkg1007.
    for (int i = 0; i < 1500; ++i) {
        const QString name = QStringLiteral("pkg%1").arg(i, 4, 10, QLatin1Char('0'));
        std::map<QString, std::int64_t> files{{"/usr/share/doc/" + name + "/copyright", 10}};
        // True for 7, 257, 507, 757, 1007 and 1257. The six packages lie far apart among the
        // lists, so they are likely to be read on different threads.
        if (i % 250 == 7)
            files.emplace("/etc/shared/common.conf", 10);
        // The last package is removed but for its configuration files, so the lists also include
        // one of a package that is no longer installed.
        system.addPackage({.name = name, .files = files, .state = i == 1499 ? QStringLiteral("config-files") : QStringLiteral("installed")});
    }
    // Lists of two packages the status no longer records as installed name one entry: the first in
    // info/ owns it.
    system.systemEntry("orphan.desktop", UninstallerFixture::entry("Orphan", "orphan"));
    // The second list is written first, so an answer that followed the order of creation would
    // name zz-second and fail.
    system.fixture.fileWithContents("root/var/lib/dpkg/info/zz-second.list", "/usr/share/applications/orphan.desktop\n");
    system.fixture.fileWithContents("root/var/lib/dpkg/info/aa-first.list", "/usr/share/applications/orphan.desktop\n");

    QStringList warnings;
    const InstalledOwnerTable table = InstalledOwnerTable::read(system.locations(), system.root, warnings);
    EXPECT_EQ(table.packageListing("/usr/share/applications/orphan.desktop"), QStringLiteral("aa-first"));
    EXPECT_EQ(table.etcListers().at("/etc/shared/common.conf"),
              (QStringList{"pkg0007", "pkg0257", "pkg0507", "pkg0757", "pkg1007", "pkg1257"}));
    EXPECT_EQ(table.etcListers(), DpkgDatabase(system.root).listersBelow("/etc/", warnings));
    // A list counts as read whether or not the status file knows its package: zz-second has no
    // record there.
    EXPECT_TRUE(table.hasReadList("pkg1498") && table.hasReadList("zz-second"));
    EXPECT_TRUE(warnings.isEmpty());
}

// Several packages answer to one command: they come in the order of their lists' names, never in
// the order of a hash, which each process seeds anew (the row of a launcher that only starts the
// command named a different package from one run to the next).
TEST_F(InstalledAppScannerTest, OwnersOfOneNameComeInTheOrderOfTheirListsInEveryProcess)
{
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("tool%1").arg(i, 2, 10, QLatin1Char('0'));
        // Forty packages list the same command. With so many, an order taken from a hash would
        // hardly ever match the expected one by chance.
        system.addPackage({.name = name, .files = {{"/usr/bin/runner", 10}}});
        expected.append(name);
    }
    QStringList warnings;
    const InstalledOwnerTable table = InstalledOwnerTable::read(system.locations(), system.root, warnings);
    QStringList answering;
    for (const InstalledOwnerTable::Owner* owner : table.answering(QStringLiteral("runner")))
        answering.append(owner->name);
    EXPECT_EQ(answering, expected);
}

// Protection spreads over a package's launchers but not to another package: viewer has two
// launchers in one protected record, while libviewer keeps a record of its own although its
// launcher runs the viewer's program.
TEST_F(InstalledAppScannerTest, AProtectedEntryProtectsItsWholePackageAndOwnersStaySeparate)
{
    system.systemEntry("viewer.desktop", UninstallerFixture::entry("Viewer", "/usr/bin/viewer"));
    system.systemEntry("viewer-admin.desktop", UninstallerFixture::entry("Viewer Admin", "/usr/bin/viewer-admin"));
    system.addPackage({.name = "viewer", .priority = "important",
                       .files = {{"/usr/share/applications/viewer.desktop", 0}, {"/usr/share/applications/viewer-admin.desktop", 0}}});
    system.systemEntry("libviewer-tools.desktop", UninstallerFixture::entry("Viewer Tools", "/usr/bin/viewer"));
    // A package that can be installed for several architectures at once is named with its
    // architecture, hence the owner libviewer:amd64.
    system.addPackage({.name = "libviewer", .multiArchSame = true,
                       .files = {{"/usr/share/applications/libviewer-tools.desktop", 0}}});
    system.flatpak("org.example.Game", true, UninstallerFixture::entry("Game", "game"));
    system.flatpak("org.example.Game", false, UninstallerFixture::entry("Game", "game"));

    const InstalledAppScan result = scan();
    ASSERT_EQ(result.records.size(), 4u);
    const auto* viewer = withID(result, "viewer");
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isProtected);
    EXPECT_EQ(viewer->otherLaunchers.size(), 1u);
    const auto* tools = withID(result, "libviewer-tools");
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->owner.name, "libviewer:amd64");
    EXPECT_TRUE(tools->otherLaunchers.empty());
    // Four records and three inspections: libviewer and the two games. The protected viewer is not
    // asked about.
    EXPECT_EQ(inspections.load(), 3);
}

// Vim's shape: vim-common installs the launcher that stands for vim. Where vim-common is of the
// base system, which no uninstall takes, the row is vim's, counts vim alone and names the launcher
// that stays with its package; a launcher package that may go counts with the application.
TEST_F(InstalledAppScannerTest, ALauncherOfAPackageOfTheBaseSystemStaysAndIsNotCounted)
{
    // Each priority needs a system of its own, as both cases use the same packages and launcher.
    // The fixture's own system is left unused.
    for (const char* priority : {"important", "optional"}) {
        UninstallerFixture vimSystem;
        vimSystem.systemEntry("vim.desktop", UninstallerFixture::entry("Vim", "vim %F"));
        vimSystem.addPackage({.name = "vim", .files = {{"/usr/bin/vim.basic", 40000}}, .source = "vim"});
        vimSystem.addPackage({.name = "vim-common", .priority = priority,
                              .files = {{"/usr/share/applications/vim.desktop", 0}, {"/usr/share/vim/vimrc", 400000}}, .source = "vim"});

        // Passes no inspector, since origins play no part in this test.
        const InstalledAppScan result = InstalledAppScanner(vimSystem.locations(), vimSystem.root, {}, QStringLiteral("C")).scan();

        const InstalledAppRecord* vim = withID(result, "vim");
        ASSERT_TRUE(vim) << priority;
        EXPECT_EQ(vim->owner.name, "vim") << priority;
        EXPECT_FALSE(vim->isProtected) << priority;
        const bool base = priority == std::string("important");
        // The file vimrc of vim-common is 400000 bytes long. With priority important only vim's
        // 40000 bytes count and the total stays below that; with optional both packages count and
        // it does not.
        EXPECT_EQ(vim->allocatedBytes < 400000, base) << priority;
        // Pairs the launcher's path with the package that keeps it. In the optional case the list
        // is empty, because the launcher goes with the application.
        const std::vector<InstalledAppRecord::StayingLauncher> staying{{vim->bundleURL, "vim-common"}};
        EXPECT_EQ(vim->stayingLaunchers, base ? staying : std::vector<InstalledAppRecord::StayingLauncher>{}) << priority;
    }
}

// Names go through three steps here: the locale picks one, invisible characters are removed, and
// the rows are sorted without regard to case.
TEST_F(InstalledAppScannerTest, NamesAreLocalizedCleanedAndSortedWithoutRegardToCase)
{
    system.userEntry("gamma.desktop", UninstallerFixture::entry("Gamma", "/x/gamma", "Name[vi]=Gamma VN\n"));
    system.userEntry("beta.desktop", UninstallerFixture::entry("beta", "/x/beta"));
    // The name holds a right-to-left mark and two spaces, so nothing is left after cleaning. The
    // row must still have a name, and alpha takes its place.
    system.userEntry("alpha.desktop", "[Desktop Entry]\nType=Application\nName=\xe2\x80\x8f  \nExec=/x/alpha\n");
    // A zero-width space, a zero-width joiner and a tab are removed, which leaves Zeta.
    system.userEntry("zeta.desktop", UninstallerFixture::entry("\xe2\x80\x8bZe\xe2\x80\x8dta\t", "/x/zeta"));
    system.systemEntry("utils.desktop", UninstallerFixture::entry("Utils", "utils"));
    system.systemEntry("utils-shot.desktop", UninstallerFixture::entry("Screenshot", "utils-shot", "Name[vi]=Chụp màn hình\n"));
    system.addPackage({.name = "utils",
                       .files = {{"/usr/share/applications/utils.desktop", 0}, {"/usr/share/applications/utils-shot.desktop", 0}}});

    // The locale has a country and an encoding, but the entries offer only Name[vi]; the language
    // alone has to match.
    const InstalledAppScan result = scan(QStringLiteral("vi_VN.UTF-8"));
    QStringList names;
    for (const auto& record : result.records)
        names << record.displayName;
    EXPECT_EQ(names, (QStringList{"alpha", "beta", "Gamma VN", "Utils", "Zeta"}));
    // bundleName keeps the name without a language, while displayName is the translated one. The
    // same holds for the other launchers checked below.
    EXPECT_EQ(withID(result, "gamma")->bundleName, "Gamma");
    const AppLauncher& shot = withID(result, "utils")->otherLaunchers.at(0);
    EXPECT_EQ(shot.displayName, "Chụp màn hình");
    EXPECT_EQ(shot.bundleName, "Screenshot");
    // The literal is split before the b because b is a hexadecimal digit and would otherwise be
    // read as part of \xad. The direction mark, the control character, the soft hyphen and the
    // outer spaces go, leaving Ab.
    EXPECT_EQ(InstalledAppScanner::sanitizeDisplayName(QString::fromUtf8("\xe2\x80\x8f\x01 A\xc2\xad" "b ")), "Ab");
}

// Runs on the real machine, so it states no expected applications, only relations between the
// fields of a record. On a machine without any launchers the loop has nothing to check and the
// test passes.
TEST(InstalledAppScannerLive, EveryApplicationOfThisMachineIsWellFormed)
{
    const InstalledAppScan result = InstalledAppScanner::live(FileURL::fromPath(QDir::homePath())).scan();
    for (const auto& record : result.records) {
        SCOPED_TRACE(record.bundleURL.path().toStdString());
        EXPECT_FALSE(record.id.isEmpty());
        EXPECT_FALSE(record.displayName.isEmpty());
        EXPECT_FALSE(record.bundleName.isEmpty());
        // Cleaning a name a second time must change nothing, which shows that each displayed name
        // has already been cleaned.
        EXPECT_EQ(record.displayName, InstalledAppScanner::sanitizeDisplayName(record.displayName));
        EXPECT_TRUE(record.bundleURL.path().endsWith(".desktop"));
        EXPECT_EQ(record.pathKey, SafetyBlocklistRules::canonicalPathKey(record.bundleURL));
        EXPECT_GE(record.allocatedBytes, 0);
        // Both directions are checked at once: a user install has no owner name, and any other
        // kind of owner has one.
        EXPECT_EQ(record.owner.name.isEmpty(), record.owner.kind == OwnerKind::userInstall);
        if (record.owner.kind != OwnerKind::userInstall) {
            // The record counts itself, so 1 means that no other record has the same owner.
            // needsAdministrator is part of the comparison because one Flatpak may be installed
            // for the system and for the user.
            const auto sameOwner = std::count_if(result.records.begin(), result.records.end(), [&](const auto& other) {
                return other.owner.kind == record.owner.kind && other.owner.name == record.owner.name
                    && other.owner.needsAdministrator == record.owner.needsAdministrator;
            });
            EXPECT_EQ(sameOwner, 1) << "one application per owner";
        }
        if (record.isProtected) {
            EXPECT_FALSE(record.owner.origin);
        }
    }
}

} // namespace

// A folder of /opt that also holds a package's files is that package's, whatever a launcher
// installed by hand runs in it: it is never offered as the application's own, and the record names
// the package. A folder no package lists anything in is the application's.
TEST_F(InstalledAppScannerTest, AFolderHoldingAPackagesFilesIsNeverAHandInstallsOwn)
{
    // The package puts a file below /opt/Mixed but installs no launcher, so only its list connects
    // it with the folder.
    system.addPackage({.name = "mixed-data", .files = {{"/opt/Mixed/lib/core.bin", 100000}}});
    // The two folders and their launchers are built alike. The package's file in Mixed is the one
    // difference, so any difference in the records comes from it.
    for (const QString name : {"Mixed", "Clean"}) {
        const FileURL program = system.fixture.fileWithContents("root/opt/" + name + "/run.sh", "#!/bin/sh\n", 0755);
        system.systemEntry(name.toLower() + ".desktop", UninstallerFixture::entry(name, program.path()));
    }

    const InstalledAppScan result = scan();
    const auto* mixed = withID(result, "mixed");
    const auto* clean = withID(result, "clean");
    ASSERT_TRUE(mixed && clean);
    EXPECT_EQ(mixed->owner.kind, OwnerKind::userInstall);
    EXPECT_TRUE(mixed->owner.files.empty());
    // The record names the whole folder /opt/Mixed although the package's file lies deeper, in
    // lib.
    EXPECT_EQ(mixed->packagedFolder, (InstalledAppRecord::PackagedFolder{system.root.appendingNative("opt/Mixed"), "mixed-data"}));
    EXPECT_LT(mixed->allocatedBytes, 100000) << "the package's files are not the application's";
    // The folder as a whole is the application's, not just the run.sh its launcher starts.
    EXPECT_EQ(clean->owner.files, std::vector<FileURL>{system.root.appendingNative("opt/Clean")});
    EXPECT_FALSE(clean->packagedFolder.has_value());
}
