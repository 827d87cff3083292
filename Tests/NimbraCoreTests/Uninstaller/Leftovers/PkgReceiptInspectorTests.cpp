/*
 * Exercises PkgReceiptInspector against dpkg records written below a throwaway root: which package
 * counts as an application's receipt, and which configuration paths are reported for it. The tests
 * describe packages through addPackage, adjust single files below the root where a case needs it,
 * and then put questions to an inspector built on that root. Two tests change the dpkg status
 * between questions to the same inspector, so there the first answers have to come before the
 * change. Expected paths are either cut to their part below the root or built as full URLs by the
 * fixture.
 */
#include "NimbraCore/Uninstaller/Leftovers/PkgReceiptInspector.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Category = AppComponentCategory;

// Cuts the root's length off each path, so an entry at <root>/etc/editor becomes /etc/editor. The
// prefix is not compared, so entries must lie below root. Sorting frees callers from the
// inspector's order, but their expected lists must then be sorted too: /etc/editor comes before
// /etc/editor-extra.conf, and UXTerm before XTerm.
QStringList entryPathsBelow(const std::vector<PkgReceiptInspector::DiscoveredEntry>& entries, const FileURL& root)
{
    QStringList paths;
    for (const auto& entry : entries)
        paths << entry.url.path().mid(root.path().size());
    paths.sort();
    return paths;
}

// GoogleTest builds a new instance for each test, so packages added in one test are not there in
// the next.
class PkgReceiptInspectorTest : public ::testing::Test {
protected:
    UninstallerFixture system;
    // The id differs from the package name on purpose: a match on "editor" has to come from the
    // owner, not from org.example.Editor.
    const InstalledAppRecord editor = UninstallerFixture::app("org.example.Editor", "Editor", UninstallerFixture::package("editor"));
};

TEST_F(PkgReceiptInspectorTest, OnlyAnInstalledPackageThatOwnsTheApplicationIsItsReceipt)
{
    system.addPackage({.name = "editor"});
    // dpkg's state for a package that was removed but not purged: it still has a record, yet is no
    // longer installed.
    system.addPackage({.name = "gone", .state = "config-files"});
    PkgReceiptInspector inspector(system.root);
    EXPECT_EQ(inspector.matchingReceipts(editor, {editor}), QStringList{"editor"});
    // A copy that differs in one flag, so the empty answer can only come from isProtected.
    InstalledAppRecord protectedEditor = editor;
    protectedEditor.isProtected = true;
    EXPECT_TRUE(inspector.matchingReceipts(protectedEditor, {editor}).isEmpty());
    const InstalledAppRecord gone = UninstallerFixture::app("gone", "Gone", UninstallerFixture::package("gone"));
    EXPECT_TRUE(inspector.matchingReceipts(gone, {gone}).isEmpty());
    // Same id and name as editor, whose package is installed; only the owner differs, and that
    // alone must prevent a match.
    const InstalledAppRecord flatpak = UninstallerFixture::app("org.example.Editor", "Editor",
                                                               {AppInstallOwner::Kind::flatpak, "org.example.Editor", false, {}, {}});
    EXPECT_TRUE(inspector.matchingReceipts(flatpak, {flatpak}).isEmpty());
}

// apt run in a terminal while the program is open: dpkg renames a new status file over the old
// one, and the next question reads it, so the removed package's leftovers are not taken for an
// installed package's.
TEST_F(PkgReceiptInspectorTest, APackageRemovedWhileTheProgramRunsIsSeenAtTheNextQuestion)
{
    system.addPackage({.name = "editor"});
    // Built before the status changes and kept to the end of the test. A new inspector after the
    // rename would read the new file anyway and prove nothing.
    PkgReceiptInspector inspector(system.root);
    ASSERT_TRUE(inspector.isInstalledPackage("editor"));
    ASSERT_TRUE(inspector.removedWithConfig().empty());

    const std::string status = system.fixture.native("root/var/lib/dpkg/status");
    // A failed read turns into an empty array, which the next assertion stops before an empty
    // status could be written back.
    QByteArray text = BoundedFileReader::read(FileURL::fromNative(status), 1 << 20).value_or(QByteArray());
    ASSERT_TRUE(text.contains("install ok installed"));
    text.replace("install ok installed", "deinstall ok config-files");
    system.fixture.fileWithContents("root/var/lib/dpkg/status-new", text.toStdString());
    // The new file is in the same directory, so rename replaces the old one in a single step and a
    // reader sees either the whole old text or the whole new one.
    ASSERT_EQ(std::rename((status + "-new").c_str(), status.c_str()), 0);

    EXPECT_FALSE(inspector.isInstalledPackage("editor"));
    // The same package has moved from one answer to the other: it was installed with nothing
    // removed before, and is now the one removed package with configuration.
    ASSERT_EQ(inspector.removedWithConfig().size(), 1U);
    EXPECT_TRUE(inspector.matchingReceipts(editor, {editor}).isEmpty());

    // A status file that can no longer be read answers nothing rather than the old answers.
    std::remove(status.c_str());
    EXPECT_TRUE(inspector.removedWithConfig().empty());
}

TEST_F(PkgReceiptInspectorTest, ConfigurationFilesAreReportedAsTheItemsTheyBelongTo)
{
    system.addPackage({.name = "editor",
                       .files = {{"/usr/bin/editor", 100}},
                       .conffiles = {"/etc/editor/editor.conf", "/etc/editor/keys/default.conf",
                                     "/etc/xdg/autostart/editor.desktop", "/etc/default/editor", "/etc/passwd",
                                     "/opt/editor/editor.conf", "/etc/removed.conf"}});
    system.fixture.file("root/etc/editor-extra.conf");
    std::remove(system.fixture.native("root/etc/removed.conf").c_str());
    // The link's target does not exist, yet the link is expected among the entries: it is the link
    // itself that counts, not what it points to.
    system.fixture.symlink("root/etc/systemd/system/editor.service", "/nonexistent");
    // These two paths are not in the addPackage call above. The expected list holds items from
    // both places, so neither source may hide the other.
    system.fixture.fileWithContents("root/var/lib/dpkg/info/editor.conffiles",
                                    "/etc/editor-extra.conf\n/etc/systemd/system/editor.service\n");

    PkgReceiptInspector inspector(system.root);
    const auto discovery = inspector.discoverPaths(editor, {editor});
    EXPECT_EQ(discovery.receiptIDs, QStringList{"editor"});
    // Of the seven paths given to addPackage, the two below /etc/editor fold into that folder, and
    // the autostart and default files stand for themselves. /etc/passwd, the file below /opt and
    // the deleted removed.conf drop out. With the two paths written afterwards that makes five;
    // the program in /usr/bin is not among them.
    EXPECT_EQ(entryPathsBelow(discovery.entries, system.root),
              (QStringList{"/etc/default/editor", "/etc/editor", "/etc/editor-extra.conf",
                           "/etc/systemd/system/editor.service", "/etc/xdg/autostart/editor.desktop"}));
    for (const auto& entry : discovery.entries) {
        EXPECT_EQ(entry.pkgID, "editor");
        EXPECT_TRUE(entry.requiresAdmin);
        const bool launch = entry.url.path().contains("autostart") || entry.url.path().contains("systemd");
        EXPECT_EQ(entry.category, launch ? Category::launchServices : Category::systemFiles) << entry.url.path().toStdString();
    }
}

// A folder another package also lists stays when the package is purged: only the package's own
// entries in it are its items, each with its own size; a file another package lists too is none.
TEST_F(PkgReceiptInspectorTest, AFolderAnotherPackageListsIsSharedAndOnlyThePackagesOwnFilesInItAreItems)
{
    system.addPackage({.name = "xterm",
                       .conffiles = {"/etc/X11/app-defaults/XTerm", "/etc/X11/app-defaults/UXTerm"},
                       .folders = {"/etc", "/etc/X11", "/etc/X11/app-defaults"}});
    system.addPackage({.name = "x11-utils",
                       .conffiles = {"/etc/X11/app-defaults/Editres"},
                       .folders = {"/etc", "/etc/X11", "/etc/X11/app-defaults"}});
    system.addPackage({.name = "editor",
                       .conffiles = {"/etc/editor/editor.conf", "/etc/editor/keys/default.conf", "/etc/shared/moved.conf"},
                       .folders = {"/etc/editor", "/etc/editor/keys"}});
    // Lists the same moved.conf as editor, which takes that file away from editor's items.
    system.addPackage({.name = "editor-moved", .conffiles = {"/etc/shared/moved.conf"}, .folders = {"/etc/shared"}});
    system.fixture.file("root/etc/X11/app-defaults/XTerm", 5000);

    PkgReceiptInspector inspector(system.root);
    const InstalledAppRecord xterm = UninstallerFixture::app("debian-xterm", "XTerm", UninstallerFixture::package("xterm"));
    const auto discovery = inspector.discoverPaths(xterm, {xterm});
    EXPECT_EQ(entryPathsBelow(discovery.entries, system.root),
              (QStringList{"/etc/X11/app-defaults/UXTerm", "/etc/X11/app-defaults/XTerm"}));
    // Vectors compare in order, and this order is that of the package's conffiles, XTerm first,
    // unlike the sorted list above.
    std::vector<FileURL> expected{system.fixture.url("root/etc/X11/app-defaults/XTerm"),
                                  system.fixture.url("root/etc/X11/app-defaults/UXTerm")};
    EXPECT_EQ(inspector.packageConfigItems("xterm"), expected);
    EXPECT_EQ(inspector.packageConfigItems("x11-utils"), std::vector<FileURL>{system.fixture.url("root/etc/X11/app-defaults/Editres")});
    EXPECT_EQ(inspector.packageConfigItems("editor"), std::vector<FileURL>{system.fixture.url("root/etc/editor")})
        << "a folder only its package lists is one item; a file another package lists is none";
}

// With the inventory's owner table the inspector takes dpkg's records from it rather than reading
// them again, and answers as it would alone; once dpkg changed its status (a package removed,
// its list gone) the table's reading is stale and the records are read again.
TEST_F(PkgReceiptInspectorTest, TheInventorysReadingOfDpkgGivesTheSameAnswersWhileItHolds)
{
    system.addPackage({.name = "xterm",
                       .conffiles = {"/etc/X11/app-defaults/XTerm", "/etc/X11/app-defaults/UXTerm"},
                       .folders = {"/etc", "/etc/X11", "/etc/X11/app-defaults"}});
    system.addPackage({.name = "editor", .conffiles = {"/etc/editor/editor.conf", "/etc/shared/moved.conf"}, .folders = {"/etc/editor"}});
    system.addPackage({.name = "editor-moved", .conffiles = {"/etc/shared/moved.conf"}, .folders = {"/etc/shared"}});
    QStringList warnings;
    const auto table = std::make_shared<const InstalledOwnerTable>(InstalledOwnerTable::read(system.locations(), system.root, warnings));
    PkgReceiptInspector alone(system.root);
    // The callback hands out the same table every time, so after the status changes below the
    // inspector has to notice by itself that the table no longer holds.
    PkgReceiptInspector withTable(system.root, [table] { return table; });
    const InstalledAppRecord xterm = UninstallerFixture::app("debian-xterm", "XTerm", UninstallerFixture::package("xterm"));
    // Equal answers would also pass if both inspectors found nothing; the fixed expectations after
    // the loop rule that out for editor.
    for (const InstalledAppRecord& app : {xterm, editor}) {
        const auto expected = alone.discoverPaths(app, {app});
        const auto found = withTable.discoverPaths(app, {app});
        EXPECT_EQ(found.receiptIDs, expected.receiptIDs) << app.id.toStdString();
        EXPECT_EQ(found.entries, expected.entries) << app.id.toStdString();
    }
    EXPECT_EQ(withTable.packageConfigItems("editor"), std::vector<FileURL>{system.fixture.url("root/etc/editor")});
    EXPECT_TRUE(withTable.isInstalledPackage("editor-moved"));

    const std::string status = system.fixture.native("root/var/lib/dpkg/status");
    // Stanzas in the status file are separated by an empty line, so splitting there gives one
    // string for each package.
    QStringList stanzas = QString::fromUtf8(BoundedFileReader::read(FileURL::fromNative(status), 1 << 20).value_or(QByteArray()))
                              .split(QStringLiteral("\n\n"));
    // Drops the whole record instead of marking it config-files. The newline in the prefix keeps a
    // package whose name merely begins with editor-moved from matching.
    stanzas.removeIf([](const QString& stanza) { return stanza.startsWith(QLatin1String("Package: editor-moved\n")); });
    system.fixture.fileWithContents("root/var/lib/dpkg/status-new", stanzas.join(QStringLiteral("\n\n")).toStdString());
    ASSERT_EQ(std::rename((status + "-new").c_str(), status.c_str()), 0);
    std::remove(system.fixture.native("root/var/lib/dpkg/info/editor-moved.list").c_str());

    EXPECT_FALSE(withTable.isInstalledPackage("editor-moved"));
    // moved.conf was shared before and so was no item of editor. With editor-moved gone it is
    // editor's alone, and its folder is reported as one item although the addPackage call for
    // editor names only /etc/editor as a folder.
    EXPECT_EQ(withTable.packageConfigItems("editor"),
              (std::vector<FileURL>{system.fixture.url("root/etc/editor"), system.fixture.url("root/etc/shared")}))
        << "no other package lists /etc/shared now";
}

// A folder of a shared folder's layout is not the package's even when it alone lists it now;
// one named after the package is.
TEST_F(PkgReceiptInspectorTest, InsideASharedFolderOnlyAFolderNamedAfterThePackageIsOneItem)
{
    system.addPackage({.name = "evince",
                       .conffiles = {"/etc/apparmor.d/abstractions/evince", "/etc/apparmor.d/usr.bin.evince"},
                       .folders = {"/etc/apparmor.d", "/etc/apparmor.d/abstractions"}});
    // The folder is written Editor and the package editor; the difference in case must not keep
    // the folder from counting as the package's own.
    system.addPackage({.name = "editor", .conffiles = {"/etc/xdg/Editor/editor.conf"}, .folders = {"/etc/xdg/Editor"}});
    system.fixture.file("root/etc/apparmor.d/abstractions/evince", 300);
    // Named by no package here. It shows what is at stake: reporting the abstractions folder as
    // one item would take this file along with evince's.
    system.fixture.file("root/etc/apparmor.d/abstractions/base", 300);
    system.fixture.file("root/etc/apparmor.d/usr.bin.evince", 300);
    system.fixture.file("root/etc/xdg/Editor/editor.conf", 300);

    PkgReceiptInspector inspector(system.root);
    EXPECT_EQ(inspector.packageConfigItems("evince"),
              (std::vector<FileURL>{system.fixture.url("root/etc/apparmor.d/abstractions/evince"),
                                    system.fixture.url("root/etc/apparmor.d/usr.bin.evince")}));
    EXPECT_EQ(inspector.packageConfigItems("editor"), std::vector<FileURL>{system.fixture.url("root/etc/xdg/Editor")});
}

TEST_F(PkgReceiptInspectorTest, AReceiptWhoseFileListCannotBeReadIsSkippedNotTakenFromTheRoot)
{
    system.addPackage({.name = "editor", .conffiles = {"/etc/editor/editor.conf"}});
    // Only the file list goes; the status record stays, so the package still counts as installed.
    std::remove(system.fixture.native("root/var/lib/dpkg/info/editor.list").c_str());
    PkgReceiptInspector inspector(system.root);
    const auto discovery = inspector.discoverPaths(editor, {editor});
    // The receipt is still named because the match does not need the list, while the entries stay
    // empty even though the package has a configuration file.
    EXPECT_EQ(discovery.receiptIDs, QStringList{"editor"});
    EXPECT_TRUE(discovery.entries.empty());
}

} // namespace
