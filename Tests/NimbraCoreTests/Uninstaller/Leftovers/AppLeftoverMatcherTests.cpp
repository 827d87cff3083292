/*
 * Runs AppLeftoverMatcher over a small home and system root written to disk, and checks what it
 * offers as the leftovers of an installed application. A test first lays down folders, links and
 * package records, then describes the applications as records, and only then searches, because the
 * matcher reads what is on disk at that moment. findLeftovers is the light search of the user's
 * folders, while inspectApp adds system places, package settings, known places and exclusive
 * packages. Both take the application and the list of installed ones, since another copy or
 * edition in that list can lock an item or make it one to review. The checks then follow each
 * item's kind, safety, default selection, lock and note, and the warnings for places that were
 * refused.
 */
#include "NimbraCore/Uninstaller/Leftovers/AppLeftoverMatcher.h"

#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Scanners/Caches/AppCacheCleaner.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"
#include "TestSupport/PolicyAcceptedFolder.h"
#include "TestSupport/VouchedCacheFile.h"

#include <gtest/gtest.h>

namespace {

using Kind = LeftoverMatchKind;
using Category = AppComponentCategory;

// Members are built in the order they are declared, so the default XDG folders are in force before
// the fixture home is made, and both are ready when SetUp runs.
class AppLeftoverMatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture home is placed beside the test executable, so where the program was built
        // decides whether the safety policy can accept anything in it. A skip in SetUp keeps the
        // test body from running, where every expected item would otherwise be missing for a
        // reason that has nothing to do with the matcher.
        if (PolicyAcceptedFolder::liesInSystemFolder(system.fixture.path()))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    // Builds a new matcher at each call, with the locations as they are then. A test that changes
    // system.environment must do so before the call, and a search after new files were written
    // needs no reset.
    AppLeftoverMatcher matcher() const
    {
        return AppLeftoverMatcher(system.locations(), system.root, std::make_shared<PkgReceiptInspector>(system.root));
    }

    // Finds the item whose URL is exactly the given path below the fixture, so a parent or a child
    // of it does not count. The pointer leads into the caller's vector: keep the search result in
    // a variable for as long as the pointer is used. Null means that the path was not offered,
    // which several tests expect.
    const AppLeftoverItem* item(const std::vector<AppLeftoverItem>& items, const QString& relative) const
    {
        for (const auto& candidate : items) {
            if (candidate.url == system.fixture.url(relative))
                return &candidate;
        }
        return nullptr;
    }

    // The safety rules follow the XDG variables; the fixture home uses the default folders.
    DefaultXdgFolders xdg;
    UninstallerFixture system{FixtureHome::Placement::besideExecutable};
    // The identifier and the short program name differ, so a folder called org.example.Scribble
    // and one called scribble test two separate ways of being found.
    const InstalledAppRecord scribble = UninstallerFixture::app("org.example.Scribble", "Scribble",
                                                                UninstallerFixture::package("scribble"), "scribble");
};

// One item of each sort is laid out beside decoys, and the whole result is compared: seven items,
// one warning, the package's details, and the shorter list of the light search.
TEST_F(AppLeftoverMatcherTest, FullInspectionAttributesValidatesMeasuresAndSortsEveryKindOfItem)
{
    system.fixture.file("home/.local/share/org.example.Scribble/notes.db", 90000);
    // The folder's name is the identifier with a suffix, which must still count as an identifier
    // match. The cache is expected to start selected, so its file takes its name and bytes from
    // VouchedCacheFile instead of plain filler.
    system.fixture.fileWithContents("home/.cache/org.example.Scribble.helper/" + VouchedCacheFile::name(),
                                    VouchedCacheFile::bytes(50000));
    system.fixture.file("home/.config/scribble/settings.ini", 20000);
    system.fixture.file("home/.config/autostart/org.example.Scribble.desktop", 100);
    system.fixture.file("home/.local/share/applications/org.example.Scribble.desktop", 100);
    // A decoy: its name has nothing in common with the application, so it must not add to the
    // seven items.
    system.fixture.file("home/.config/unrelated/x", 100);
    system.fixture.file("elsewhere/scribble/x", 100);
    // The link bears the application's name but leads out of the state folder. It must be refused
    // and reported, not followed, so it yields the single warning checked below and no item.
    system.fixture.symlink("home/.local/state/scribble", system.fixture.native("elsewhere/scribble"));
    system.fixture.file("root/etc/xdg/autostart/org.example.Scribble.desktop", 100);
    // The settings file is declared as a conffile, and only the package's record ties it to the
    // application's receipt: this is the item expected with the kind pkgReceipt.
    system.addPackage({.name = "scribble", .files = {{"/usr/bin/scribble", 100}}, .conffiles = {"/etc/default/scribble"}});

    // The list of installed applications includes the one inspected. With no other in it, no item
    // can be claimed by a second copy, which is why isSharedLocked must be false throughout.
    const AppInspectionResult result = matcher().inspectApp(scribble, {scribble});
    // Five items come from the home and two from the root's etc folder. The count stops the test
    // when it is wrong, since front() on an empty result would be undefined.
    ASSERT_EQ(result.items.size(), 7u) << result.warnings.join('\n').toStdString();
    EXPECT_EQ(result.items.front().url, system.fixture.url("home/.local/share/org.example.Scribble"));
    // Largest first. The comparison is strict, so neighbours of equal size pass, as the three
    // launcher files of 100 bytes may well be.
    EXPECT_TRUE(std::is_sorted(result.items.begin(), result.items.end(),
                               [](const auto& a, const auto& b) { return a.allocatedBytes > b.allocatedBytes; }));

    struct Expected {
        const char* path;
        // The folder home/.config/scribble is expected as bundleID although it bears the short
        // name, while home/.cache/paint of the Flatpak application further down is expected as
        // exactAppName. The kind therefore cannot be told from the look of the name alone.
        Kind kind;
        Category category;
        // The text shown to the user, naming the folder that holds the item: the fixture's home is
        // written as ~ and its root is dropped, so root/etc/default/scribble gives /etc/default.
        const char* folder;
        // Caution and selection are separate answers. The user's own autostart entry and launcher
        // copy are not marked caution, yet they do not start selected either.
        bool caution;
        bool selected;
        // True for the two items below the root's etc folder and false for the five in the home.
        bool admin;
    };
    // Only the cache starts selected; the data and settings folders are for review.
    const Expected expected[] = {
        {"home/.local/share/org.example.Scribble", Kind::bundleID, Category::appSupport, "~/.local/share", true, false, false},
        {"home/.cache/org.example.Scribble.helper", Kind::bundleID, Category::caches, "~/.cache", false, true, false},
        {"home/.config/scribble", Kind::bundleID, Category::preferences, "~/.config", true, false, false},
        {"home/.config/autostart/org.example.Scribble.desktop", Kind::bundleID, Category::launchServices,
         "~/.config/autostart", false, false, false},
        {"home/.local/share/applications/org.example.Scribble.desktop", Kind::bundleID, Category::launchServices,
         "~/.local/share/applications", false, false, false},
        {"root/etc/xdg/autostart/org.example.Scribble.desktop", Kind::bundleID, Category::launchServices,
         "/etc/xdg/autostart", true, false, true},
        {"root/etc/default/scribble", Kind::pkgReceipt, Category::systemFiles, "/etc/default", true, false, true},
    };
    for (const Expected& e : expected) {
        const AppLeftoverItem* found = item(result.items, e.path);
        ASSERT_TRUE(found) << e.path;
        EXPECT_EQ(found->matchKind, e.kind) << e.path;
        EXPECT_EQ(found->componentCategory, e.category) << e.path;
        EXPECT_EQ(found->folder, e.folder) << e.path;
        EXPECT_EQ(found->safety == SafetyLevel::caution, e.caution) << e.path;
        EXPECT_EQ(found->isSelectedByDefault, e.selected) << e.path;
        EXPECT_EQ(found->requiresAdmin, e.admin) << e.path;
        EXPECT_EQ(found->displayName, found->url.lastComponent());
        EXPECT_FALSE(found->isSharedLocked);
        // The identity must be present as well as equal to a fresh reading of the entry, so an
        // item without one fails even if the reading yields none either.
        EXPECT_TRUE(found->identity && found->identity == ItemIdentityReading::ofEntry(found->url)) << e.path;
    }
    const AppLeftoverItem* receipt = item(result.items, "root/etc/default/scribble");
    EXPECT_EQ(receipt->pkgReceiptID, "scribble");
    EXPECT_EQ(receipt->note, "Settings the package scribble installed. Purging the package removes them, with administrator approval.");
    // Space on disk is counted in whole blocks, so the size is only bounded from below: with
    // blocks of 4096 bytes, 90000 bytes fill 22 of them, which is 90112.
    EXPECT_GE(item(result.items, "home/.local/share/org.example.Scribble")->allocatedBytes, 90000);
    EXPECT_EQ(result.warnings.size(), 1);
    EXPECT_TRUE(result.warnings.value(0).startsWith("Skipped scribble: Refusing symlink in path: "))
        << result.warnings.value(0).toStdString();
    EXPECT_EQ(result.bundle.pkgReceiptIDs, QStringList{"scribble"});
    ASSERT_EQ(result.bundle.ownFiles.size(), 1u);

    // The same disk and the same records give five items here: the seven less the autostart entry
    // and the package's settings file, both in the root's etc folder.
    const auto light = matcher().findLeftovers(scribble, {scribble});
    EXPECT_EQ(light.items.size(), 5u) << "no system, receipt or rule items in the light search";
}

// Found by its name first, a package's /etc item still reads like any package's: only the note
// changes, the flags stay those of what found it first.
TEST_F(AppLeftoverMatcherTest, ANameTheReceiptAlsoListsBecomesAReceiptItemKeepingWhatFoundItFirst)
{
    InstalledAppRecord tool = UninstallerFixture::app("tool-box", "Tool Box", UninstallerFixture::package("toolbox"), "toolbox");
    system.fixture.folder("root/etc/toolbox");
    system.addPackage({.name = "toolbox", .conffiles = {"/etc/toolbox/a.conf"}});
    const auto result = matcher().inspectApp(tool, {tool});
    // The name leads to the folder /etc/toolbox and the receipt to a.conf inside it. They must
    // come out as one item, or the same settings would be offered twice.
    ASSERT_EQ(result.items.size(), 1u) << result.warnings.join('\n').toStdString();
    EXPECT_EQ(result.items[0].matchKind, Kind::pkgReceipt);
    EXPECT_EQ(result.items[0].pkgReceiptID, "toolbox");
    EXPECT_EQ(result.items[0].note, "Settings the package toolbox installed. Purging the package removes them, with administrator approval.");
    EXPECT_FALSE(result.items[0].isSelectedByDefault);
}

// Firefox keeps its files in folders named after mozilla, which neither the identifier firefox-esr
// nor the name Firefox ESR would lead to. They are found by a rule for the known application, and
// such a find stays unlocked even with a second copy installed.
TEST_F(AppLeftoverMatcherTest, KnownPlacesPassTheSafetyPolicyAndAreNeverLockedByAnotherCopy)
{
    const InstalledAppRecord firefox = UninstallerFixture::app("firefox-esr", "Firefox ESR", UninstallerFixture::package("firefox-esr"),
                                                               "firefox-esr");
    InstalledAppRecord copy = firefox;
    copy.bundleURL = FileURL::fromPath("/usr/local/share/applications/firefox-esr.desktop");
    // The key is derived from the launcher's URL and came along with the copied record. Without
    // computing it again, the two records would differ in URL but share one key.
    copy.pathKey = SafetyBlocklistRules::canonicalPathKey(copy.bundleURL);
    system.fixture.file("home/.mozilla/firefox/profiles.ini", 8192);
    system.fixture.file("home/.cache/mozilla/firefox/cache2", 4096, '\0');

    const auto result = matcher().inspectApp(firefox, {firefox, copy});
    ASSERT_EQ(result.items.size(), 2u) << result.warnings.join('\n').toStdString();
    const AppLeftoverItem* profile = item(result.items, "home/.mozilla/firefox");
    const AppLeftoverItem* cache = item(result.items, "home/.cache/mozilla/firefox");
    ASSERT_TRUE(profile && cache);
    EXPECT_EQ(profile->matchKind, Kind::knownAppRule);
    EXPECT_EQ(profile->safety, SafetyLevel::caution);
    EXPECT_FALSE(profile->isSelectedByDefault);
    // The folder is the item's direct parent, so for a place two levels below ~/.cache it includes
    // the level between.
    EXPECT_EQ(cache->folder, "~/.cache/mozilla");
    EXPECT_TRUE(cache->isSelectedByDefault);
    EXPECT_FALSE(profile->isSharedLocked || cache->isSharedLocked);
}

TEST_F(AppLeftoverMatcherTest, AnotherCopyLocksWhatTheIdentifierOrSandboxClaims)
{
    // Makes the user's or the system-wide installation of the same Flatpak application. The two
    // records agree in identifier, name and program, and differ in the launcher's path and in the
    // owner's systemWide flag.
    const auto flatpak = [&](bool systemWide) {
        const FileURL entry = FileURL::fromPath(systemWide ? "/var/lib/flatpak/exports/share/applications/org.example.Paint.desktop"
                                                           : "/home/u/.local/share/flatpak/exports/share/applications/org.example.Paint.desktop");
        return UninstallerFixture::app("org.example.Paint", "Paint",
                                       {AppInstallOwner::Kind::flatpak, "org.example.Paint", systemWide, {}, {}}, "paint", entry);
    };
    const InstalledAppRecord user = flatpak(false);
    const InstalledAppRecord shared = flatpak(true);
    system.fixture.file("home/.var/app/org.example.Paint/config/x", 4096);
    system.fixture.file("home/.cache/paint/x", 4096);

    // With no other copy listed, both the sandbox folder and the cache are found. The second
    // search changes nothing but the list, so any lock that appears comes from the added record.
    const auto alone = matcher().findLeftovers(user, {user});
    ASSERT_EQ(alone.items.size(), 2u);
    const auto copies = matcher().findLeftovers(user, {user, shared});
    const AppLeftoverItem* sandbox = item(copies.items, "home/.var/app/org.example.Paint");
    ASSERT_TRUE(sandbox);
    EXPECT_EQ(sandbox->matchKind, Kind::containerMetadata);
    EXPECT_TRUE(sandbox->isSharedLocked);
    EXPECT_FALSE(sandbox->isSelectedByDefault);
    EXPECT_EQ(sandbox->note, "Another installed copy of this app uses it.");
    // The other copy bears the name Paint as well, yet this item stays unlocked: a find by name
    // alone is not locked by a second copy, unlike the sandbox folder, which belongs to the shared
    // identifier.
    const AppLeftoverItem* byName = item(copies.items, "home/.cache/paint");
    ASSERT_TRUE(byName);
    EXPECT_FALSE(byName->isSharedLocked);
    EXPECT_EQ(byName->matchKind, Kind::exactAppName);
}

TEST_F(AppLeftoverMatcherTest, VendorFoldersProductFoldersOnlyAndEditionsForReview)
{
    const InstalledAppRecord studio = UninstallerFixture::app("android-studio_android-studio", "Android Studio",
                                                              {AppInstallOwner::Kind::snap, "android-studio", true, {}, {}});
    const InstalledAppRecord preview = UninstallerFixture::app("android-studio-preview_android-studio-preview",
                                                               "Android Studio Preview",
                                                               {AppInstallOwner::Kind::snap, "android-studio-preview", true, {}, {}});
    // The vendor's folder is shared by several products. AndroidStudio2024.1 is the application's
    // in both bases, while googleupdater and Chrome lie right beside it and must be left alone,
    // which leaves two items.
    system.fixture.folder("home/.config/Google/AndroidStudio2024.1");
    system.fixture.folder("home/.cache/Google/AndroidStudio2024.1");
    system.fixture.folder("home/.cache/Google/googleupdater");
    system.fixture.folder("home/.config/Google/Chrome");

    const auto alone = matcher().findLeftovers(studio, {studio});
    ASSERT_EQ(alone.items.size(), 2u) << alone.warnings.join('\n').toStdString();
    for (const auto& found : alone.items) {
        EXPECT_EQ(found.matchKind, Kind::vendorSubdir);
        // The base folder decides both flags: ~/.cache/Google gives a selected item without
        // caution, ~/.config/Google an unselected one with caution.
        const bool cache = found.folder.startsWith("~/.cache");
        EXPECT_EQ(found.isSelectedByDefault, cache) << "the settings folder is for review";
        EXPECT_EQ(found.safety == SafetyLevel::caution, !cache);
        EXPECT_TRUE(found.folder.endsWith("/Google"));
    }
    // With the preview edition installed as well, a folder named AndroidStudio2024.1 may belong to
    // either. Even the cache then loses its tick, and the note tells the user why.
    for (const auto& found : matcher().findLeftovers(studio, {studio, preview}).items) {
        EXPECT_EQ(found.safety, SafetyLevel::caution);
        EXPECT_FALSE(found.isSelectedByDefault);
        EXPECT_EQ(found.note, AppLeftoverMatcher::anotherEditionNote);
    }
}

TEST_F(AppLeftoverMatcherTest, ProtectedApplicationsAndTheApplicationsOwnFilesAreNeverLeftovers)
{
    // This folder bears the identifier and would be found for an unprotected application, so the
    // empty result below is due to isProtected. The bundle must equal the empty inspection too:
    // protection holds back the package's details along with the items.
    system.fixture.file("home/.config/org.example.Scribble/x");
    InstalledAppRecord protectedApp = scribble;
    protectedApp.isProtected = true;
    const auto result = matcher().inspectApp(protectedApp, {protectedApp});
    EXPECT_TRUE(result.items.empty());
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(result.bundle, AppBundleInspection::empty());

    // A launcher in this folder that bears the application's identifier normally counts as a
    // leftover, as the first test shows. Here it is the very file the record was made from, so it
    // is part of the application itself.
    const FileURL launcher = system.fixture.file("home/.local/share/applications/tool.desktop");
    const InstalledAppRecord tool = UninstallerFixture::app("tool", "Tool", {}, "tool", launcher);
    EXPECT_TRUE(matcher().findLeftovers(tool, {tool}).items.empty());
}

// A user's copy of a launcher and the folders a launcher's program keeps are the package's
// leftovers, whichever of its launchers they belong to; the known places of a launcher's program too.
TEST_F(AppLeftoverMatcherTest, EveryLauncherOfThePackageFindsItsLeftovers)
{
    system.fixture.file("home/.local/share/applications/debian-uxterm.desktop", 300);
    system.fixture.file("home/.config/uxterm/settings", 400);
    system.fixture.file("home/.config/lxterm/settings", 400);
    system.fixture.file("home/.config/mozilla/firefox/profiles.ini", 500);
    InstalledAppRecord xterm = UninstallerFixture::app("debian-xterm", "XTerm", UninstallerFixture::package("xterm"), "xterm");
    // The second launcher's identifier and name say nothing of Mozilla. Only its program, firefox,
    // can lead to the known place home/.config/mozilla/firefox, so that item proves that the
    // programs of the other launchers are looked up as well.
    xterm.otherLaunchers = {{"debian-uxterm", "UXTerm", system.root.appending("usr/share/applications/debian-uxterm.desktop"),
                             "uxterm", QStringLiteral("UXTerm"), {}},
                            {"browser-window", "Browser Window", system.root.appending("usr/share/applications/bw.desktop"),
                             "firefox", std::nullopt, {}}};
    // The package's commands include lxterm, which none of the three launchers runs. Its settings
    // folder exists but must not be offered, while that of uxterm, which a launcher does run, must
    // be.
    xterm.programs = {"lxterm", "uxterm", "xterm"};

    const auto items = matcher().inspectApp(xterm, {xterm}).items;
    const AppLeftoverItem* copy = item(items, "home/.local/share/applications/debian-uxterm.desktop");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->safety, SafetyLevel::safe);
    EXPECT_FALSE(copy->isSelectedByDefault) << "only caches start selected";
    const AppLeftoverItem* settings = item(items, "home/.config/uxterm");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->safety, SafetyLevel::caution);
    EXPECT_FALSE(settings->isSelectedByDefault);
    EXPECT_NE(item(items, "home/.config/mozilla/firefox"), nullptr);
    EXPECT_EQ(item(items, "home/.config/lxterm"), nullptr) << "a command no launcher runs names nothing";
}

// A package only the application needs goes on a line that names no launcher, which the
// administrator helper takes only where nothing of the package is an application: one that ships a
// launcher the menu shows, at any depth, or whose maintainer scripts may write one, stays, locked
// with why; one whose only launcher the menu never shows, or a library, is offered.
TEST_F(AppLeftoverMatcherTest, APackageOnlyTheApplicationNeedsThatMayBeAnApplicationStaysLocked)
{
    // The two launchers test depth and visibility apart: deep.desktop lies five folders down and
    // is shown in the menu, hidden.desktop lies one down and has NoDisplay=true. The entry
    // supplies the launcher's text and the package record says who ships it, so both are needed.
    system.systemEntry("deep.desktop", UninstallerFixture::entry("Deep", "deep"), "usr/share/applications/a/b/c/d/e");
    system.systemEntry("hidden.desktop", UninstallerFixture::entry("Hidden", "hidden %u", "NoDisplay=true\n"), "usr/share/applications/a");
    system.addPackage({.name = "scribble-deep", .files = {{"/usr/share/applications/a/b/c/d/e/deep.desktop", 0}}});
    system.addPackage({.name = "scribble-hidden", .files = {{"/usr/share/applications/a/hidden.desktop", 0}}});
    // This package lists no file at all, so only the text of its postinst script can make it count
    // as an application.
    system.addPackage({.name = "scribble-menu"});
    system.fixture.fileWithContents("root/var/lib/dpkg/info/scribble-menu.postinst",
                                    "#!/bin/sh\nxdg-desktop-menu install /usr/share/scribble/menu.desktop\n");
    system.addPackage({.name = "libscribble1", .files = {{"/usr/lib/libscribble.so.1", 100}}});
    InstalledAppRecord app = scribble;
    // The record is told outright that only the application needs these packages. The test does
    // not derive that from dependencies, it checks what the matcher then makes of each one.
    for (const char* name : {"scribble-deep", "scribble-hidden", "scribble-menu", "libscribble1"})
        app.exclusivePackages.emplace_back(name, 4096, system.root.appendingNative(std::string("var/lib/dpkg/info/") + name + ".list"));

    // Alone, and with the listing's table, whose pass over the lists the check reuses.
    QStringList warnings;
    // The table is a snapshot, so it is read after all the packages have been added. The function
    // given to the matcher holds a share in it, which keeps it alive for as long as the matcher
    // may ask.
    const auto owners = std::make_shared<const InstalledOwnerTable>(InstalledOwnerTable::read(system.locations(), system.root, warnings));
    const AppLeftoverMatcher withTable(system.locations(), system.root, nullptr, [owners] { return owners; });
    for (const AppLeftoverMatcher& searching : {matcher(), withTable}) {
        const auto items = searching.inspectApp(app, {app}).items;
        const struct {
            const char* name;
            bool locked;
        } cases[] = {{"scribble-deep", true}, {"scribble-hidden", false}, {"scribble-menu", true}, {"libscribble1", false}};
        for (const auto& c : cases) {
            // These items are looked up by display name, which is the package's name, since they
            // stand for a package and not for a path in the home.
            const auto found = std::find_if(items.begin(), items.end(), [&](const AppLeftoverItem& item) { return item.displayName == c.name; });
            ASSERT_NE(found, items.end()) << c.name;
            EXPECT_TRUE(found->isExclusivePackage()) << c.name;
            EXPECT_EQ(found->isSharedLocked, c.locked) << c.name;
            // One check that works both ways: scribble-hidden must carry the usual note, and
            // scribble-deep must carry a different one.
            EXPECT_EQ(found->note == AppLeftoverItem::exclusivePackageNote, !c.locked) << c.name << ": a locked one says why";
        }
    }
}

// A cache leftover is ticked only on the word of the judge App Caches asks: a painting program's
// crash-recovery copy or a drawing program's autosave makes it one to review, with the note App
// Caches gives the same folder; so does what a settings folder turns out to hold, before the note
// that says why it is the application's.
TEST_F(AppLeftoverMatcherTest, WhatALeftoverHoldsIsJudgedAsAppCachesJudgesIt)
{
    const std::string drawing = "<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\"><rect/></svg>\n";
    system.fixture.file("home/.cache/mypaint/doc.2f4c81/autosave/stack.xml", 4096);
    system.fixture.file("home/.cache/mypaint/doc.2f4c81/autosave/data/layer000.png", 64 * 1024);
    system.fixture.fileWithContents("home/.cache/inkscape/automatic-save-drawing-2024_05_06_4242.svg", drawing);
    system.fixture.file("home/.cache/scribble/brushcache/x", 4096, '\0');
    system.fixture.fileWithContents("home/.config/scribble/history", "rm -rf build\n");
    const InstalledAppRecord painter =
        UninstallerFixture::app("mypaint", "MyPaint", UninstallerFixture::package("mypaint"), "mypaint");
    const InstalledAppRecord drawer =
        UninstallerFixture::app("org.inkscape.Inkscape", "Inkscape", UninstallerFixture::package("inkscape"), "inkscape");
    const std::vector<InstalledAppRecord> all{painter, drawer, scribble};

    // Searches anew at each call, so files written later in the test are seen. The item is
    // returned as a copy because the vector it lies in ends with the call, and a missing one comes
    // back as a default item instead of a null pointer.
    const auto cacheOf = [&](const InstalledAppRecord& app, const QString& relative) {
        const auto items = matcher().findLeftovers(app, all).items;
        const AppLeftoverItem* found = item(items, relative);
        return found ? *found : AppLeftoverItem();
    };
    // App Caches scans the same home, and its note is then compared with the leftover's. The
    // wording is not repeated here, so the two can only drift apart by failing this test.
    const AppCacheCleaner::ScanResult offered = AppCacheCleaner(system.home, {}, false, {}).scan({});
    for (const auto& [app, name] : {std::pair{painter, "mypaint"}, std::pair{drawer, "inkscape"}}) {
        const AppLeftoverItem leftover = cacheOf(app, QStringLiteral("home/.cache/") + QLatin1String(name));
        ASSERT_EQ(leftover.componentCategory, Category::caches) << name;
        EXPECT_EQ(leftover.safety, SafetyLevel::caution) << name;
        EXPECT_FALSE(leftover.isSelectedByDefault) << name;
        EXPECT_EQ(leftover.note, CleanerTests::named(offered.appCaches, QLatin1String(name)).warningNote) << name;
        // Equality alone would also hold if neither side had a note, so the beginning of the text
        // is checked as well.
        EXPECT_TRUE(leftover.note && leftover.note->startsWith("Holds autosaved or recovery copies")) << name;
    }
    const AppLeftoverItem plain = cacheOf(scribble, "home/.cache/scribble");
    EXPECT_EQ(plain.safety, SafetyLevel::safe);
    EXPECT_TRUE(plain.isSelectedByDefault);
    EXPECT_FALSE(plain.note);
    const AppLeftoverItem settings = cacheOf(scribble, "home/.config/scribble");
    EXPECT_EQ(settings.safety, SafetyLevel::caution);
    // The note has three parts in a fixed order: what was found, the file and line that show it,
    // then the reason the folder is the application's. The file is named from the leftover's own
    // folder on, as scribble/history.
    EXPECT_EQ(settings.note, "Holds the history of commands you have typed. Review before removing.\n"
                             "Found in scribble/history: lines such as \"rm -rf build\".\n"
                                 + QString::fromLatin1(LeftoverMatchingRules::programFolderNote));
    // What a folder with a dot below the leftover keeps is judged as much as the rest.
    system.fixture.fileWithContents("home/.local/share/scribble/.state/hist", "cd /srv\nexport GIT_DIR=/srv/repo\n");
    const AppLeftoverItem data = cacheOf(scribble, "home/.local/share/scribble");
    EXPECT_EQ(data.safety, SafetyLevel::caution);
    EXPECT_TRUE(data.note && data.note->startsWith("Holds the history of commands you have typed. Review before removing.\n"
                                                   "Found in scribble/.state/hist: lines such as \"cd /srv\"."));
}

// A base folder reached through a link the safety policy refuses (~/.cache leading to a personal
// folder) is named in one warning, as the cleaners name it, and nothing of it is offered.
TEST_F(AppLeftoverMatcherTest, ARefusedLinkedPlaceIsNamedAndNothingOfItOffered)
{
    // Something must lie behind the link, or finding nothing would prove nothing: followed through
    // ~/.cache, this folder would look like a cache named after the application.
    system.fixture.file("home/Documents/scribble/report.txt", 4096);
    system.fixture.file("home/.config/scribble/settings.ini", 100);
    system.fixture.symlink("home/.cache", system.fixture.native("home/Documents"));
    const PlatformLocations places = system.locations();
    // The expected warning is asked of the locations themselves, so the test holds the matcher to
    // the same words without fixing them here.
    const std::optional<QString> refusal = places.refusal(places.cacheHome());
    ASSERT_TRUE(refusal);

    for (const auto& search : {matcher().findLeftovers(scribble, {scribble}).items,
                               matcher().inspectApp(scribble, {scribble}).items}) {
        // Both spellings are checked, since the folder could be offered under the link's path or
        // under the one it leads to. The settings folder must still be found: one refused base
        // does not end the search.
        EXPECT_EQ(item(search, "home/.cache/scribble"), nullptr);
        EXPECT_EQ(item(search, "home/Documents/scribble"), nullptr);
        EXPECT_NE(item(search, "home/.config/scribble"), nullptr);
    }
    EXPECT_EQ(matcher().findLeftovers(scribble, {scribble}).warnings, QStringList{*refusal});
    EXPECT_EQ(matcher().inspectApp(scribble, {scribble}).warnings, QStringList{*refusal});

    // A known place in it, through the link, is not offered either.
    system.fixture.file("home/Documents/chromium/Default/x", 4096);
    const InstalledAppRecord browser =
        UninstallerFixture::app("chromium", "Chromium", UninstallerFixture::package("chromium"), "chromium");
    const AppInspectionResult inspected = matcher().inspectApp(browser, {browser});
    EXPECT_EQ(item(inspected.items, "home/.cache/chromium"), nullptr);
    // Still a single warning: the known place inside the refused base does not add one of its own.
    EXPECT_EQ(inspected.warnings, QStringList{*refusal});
}

// A base folder its variable sets to a personal folder (~/Vidéos of a French desktop without
// user-dirs.dirs) is named in one warning, and nothing in it is offered, whichever base it is.
TEST_F(AppLeftoverMatcherTest, ABaseFolderItsVariableSetsToAPersonalFolderIsNamedAndNothingOfItOffered)
{
    const QString videos = QString::fromUtf8("home/Vidéos");
    // The same folder serves as each base in turn, so it holds bait for all of them: folders with
    // the short name and with the identifier, an autostart entry as the settings base has, and a
    // launcher as the data base has.
    system.fixture.file(videos + "/scribble/wedding.mp4", 4096);
    system.fixture.file(videos + "/org.example.Scribble/family.jpg", 4096);
    system.fixture.file(videos + "/autostart/org.example.Scribble.desktop", 100);
    system.fixture.file(videos + "/applications/org.example.Scribble.desktop", 100);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        // Starting from an empty environment leaves one variable set per round, so the warning can
        // name only that one. The French locale is needed each time, as it is what makes Vidéos a
        // personal folder.
        system.environment = QProcessEnvironment();
        system.environment.insert(QStringLiteral("LANG"), QStringLiteral("fr_FR.UTF-8"));
        system.environment.insert(QString::fromLatin1(variable), system.fixture.url(videos).path());
        const QString warning = QStringLiteral("Skipped %1: %2 names this folder, which the safety rules protect.")
                                    .arg(system.fixture.url(videos).path(), QString::fromLatin1(variable));
        // The slash added to the path limits the check to what lies inside the folder:
        // Vidéos/scribble would fail it, a neighbour such as Vidéos2 would not.
        const auto check = [&](const std::vector<AppLeftoverItem>& items, const QStringList& warnings) {
            for (const AppLeftoverItem& found : items)
                EXPECT_FALSE(found.url.path().startsWith(system.fixture.url(videos).path() + u'/'))
                    << variable << " " << found.url.native();
            EXPECT_EQ(warnings, QStringList{warning}) << variable;
        };
        const auto found = matcher().findLeftovers(scribble, {scribble});
        check(found.items, found.warnings);
        const auto inspected = matcher().inspectApp(scribble, {scribble});
        check(inspected.items, inspected.warnings);
    }
}

// The selection that asked has moved on: a stopped search ends without measuring anything.
TEST_F(AppLeftoverMatcherTest, AStoppedSearchEndsWithoutMeasuring)
{
    // A real leftover, which the last search finds without a token. The two empty results before
    // it are therefore the work of the stop, requested before either search begins.
    system.fixture.file("home/.config/scribble/settings.ini", 20000);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(matcher().inspectApp(scribble, {scribble}, stop.get_token()).items.empty());
    EXPECT_TRUE(matcher().findLeftovers(scribble, {scribble}, stop.get_token()).items.empty());
    EXPECT_FALSE(matcher().inspectApp(scribble, {scribble}).items.empty());
}

} // namespace
