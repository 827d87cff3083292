/*
 * Checks how files left behind by applications that are gone get recognised, grouped, named and
 * described. The plain tests call the string rules directly, without a file system. The fixture
 * tests first lay out a home folder and a system root with packages, logs and folders, set what
 * counts as present, open or running, and then run one scan and compare its groups, items, notes
 * and warnings. The scanner asks its collaborators through callbacks, so the fixture's members act
 * as the state of the machine and have to be set before the scan. One fixture scanner leaves out
 * package history and external programs, and the other reads both.
 */
#include "NimbraCoreTests/Uninstaller/UninstallTestSupport.h"

#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Packages/DpkgHistory.h"
#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverRules.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverScanner.h"
#include "NimbraCore/Uninstaller/Leftovers/PkgReceiptInspector.h"

#include "TestSupport/UnprivilegedScope.h"

#include <gmock/gmock.h>

#include <QFileInfo>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace Rules = OrphanedLeftoverRules;

TEST(OrphanedLeftoverRules, ReadsIdentifiersOnlyOffReverseDomainNames)
{
    // An accepted name comes back in lower case, without a trailing .desktop or .service. A name
    // with another file ending, such as .json, gives nothing at all rather than a shortened
    // identifier. The other refusals are for too few parts, a first part that is not accepted
    // (local), an empty part, and characters such as a space or a plus sign.
    const struct {
        const char* name;
        std::optional<QString> id;
    } cases[] = {
        {"org.vendor.App", "org.vendor.app"},
        {"com.vendor.app.desktop", "com.vendor.app"},
        {"io.vendor.tool.service", "io.vendor.tool"},
        {"co.app", std::nullopt},
        {"vendor.app", std::nullopt},
        {"de.vendor.settings.json", std::nullopt},
        {"local.vendor.app", std::nullopt},
        {"com.vendor..app", std::nullopt},
        {"com.vendor.my app", std::nullopt},
        {"com.vendor.app+", std::nullopt},
        {"google-chrome", std::nullopt},
    };
    // The name streamed after each check tells which row failed, as the whole table shares one
    // expectation.
    for (const auto& c : cases)
        EXPECT_EQ(Rules::normalizedBundleID(c.name), c.id) << c.name;
}

TEST(OrphanedLeftoverRules, GroupsHelpersUnderTheirApplicationAndNamesTheGroup)
{
    // The identifier is cut at its helper part and everything after it goes too, so
    // com.vendor.app.helper.agent loses two parts.
    EXPECT_EQ(Rules::rootGroupID("com.vendor.app.helper.agent"), "com.vendor.app");
    // A part that merely begins with helper is enough for the cut.
    EXPECT_EQ(Rules::rootGroupID("com.vendor.app.helperkit"), "com.vendor.app");
    // The word plugin does not mark a helper, so this identifier stays a group of its own.
    EXPECT_EQ(Rules::rootGroupID("com.vendor.app.plugin.core"), "com.vendor.app.plugin.core");
    // Cutting here would leave com.vendor, which would throw unrelated applications of one vendor
    // into a single group, so the identifier stays whole.
    EXPECT_EQ(Rules::rootGroupID("com.vendor.helper"), "com.vendor.helper");
    // The name is made from the last part: hyphens and underscores become spaces and each word
    // gets a capital.
    EXPECT_EQ(Rules::derivedDisplayName("com.vendor.photo-editor"), "Photo Editor");
    // A closing desktop part says nothing about the application, so the part before it gives the
    // name.
    EXPECT_EQ(Rules::derivedDisplayName("com.vendor.notes.desktop"), "Notes");
    EXPECT_EQ(Rules::derivedDisplayName("org.vendor.big_app"), "Big App");
    // With nothing but separators in the last part no word remains, and the whole identifier
    // serves as the name instead of an empty string.
    EXPECT_EQ(Rules::derivedDisplayName("com.vendor.---"), "com.vendor.---");
    // The match holds whichever side is the longer one, so a helper finds its application and an
    // application its helper.
    EXPECT_TRUE(Rules::matchesBidirectionally("com.vendor.app", "com.vendor.app.agent"));
    EXPECT_TRUE(Rules::matchesBidirectionally("com.vendor.app.agent", "com.vendor.app"));
    // A shared beginning has to end at a dot: com.vendor.apps is another application, not a part
    // of com.vendor.app.
    EXPECT_FALSE(Rules::matchesBidirectionally("com.vendor.app", "com.vendor.apps"));
    // Ending at a dot is not sufficient by itself. An identifier as short as ab.c is refused,
    // though ab.c.x does continue it.
    EXPECT_FALSE(Rules::matchesBidirectionally("ab.c", "ab.c.x"));
}

TEST(OrphanedLeftoverRules, NeverCallsOrphanedWhatTheDesktopKorvaneOrAnInstalledOrRunningAppOwns)
{
    // The second record's own id has nothing in common with org.example.Paint, which stands in its
    // install owner. The row org.example.paint therefore passes through the owner's identifier and
    // would fail if record ids alone were compared.
    const std::vector<InstalledAppRecord> installed{
        UninstallerFixture::app("org.example.Editor", "Editor"),
        UninstallerFixture::app("editor-snap_editor", "Snapped", {AppInstallOwner::Kind::flatpak, "org.example.Paint", false, {}, {}})};
    // The running application is in neither the installed list nor the known set, so
    // org.example.live depends on this snapshot alone.
    RunningAppsSnapshot running;
    running.apps.push_back({QStringLiteral("org.example.Live"), QStringLiteral("Live"), std::nullopt, std::nullopt});
    // Known names are given in lower case, like the identifiers in the table, while the installed
    // and running records keep their capitals and must match all the same.
    const QSet<QString> known{"org.example.hidden"};
    const struct {
        const char* id;
        bool owned;
    } cases[] = {
        {"org.freedesktop.portal", true}, {"org.gnome.shell.extensions", true}, {"com.korvane.app.helper", true},
        {"com.microsoft.autoupdate2", false}, {"org.example.editor.cache", true}, {"org.example.paint", true},
        {"org.example.live", true}, {"org.example.hidden", true}, {"org.example.gone", false},
    };
    // A well-known vendor is no protection by itself: com.microsoft.autoupdate2 is free because
    // nothing here owns it. The identifier org.example.editor.cache is owned because it continues
    // that of the installed Editor, and com.korvane.app.helper because it continues the identifier
    // passed in.
    for (const auto& c : cases)
        EXPECT_EQ(Rules::isExcludedOrOwned(c.id, installed, running, QStringLiteral("com.korvane.app"), known), c.owned) << c.id;
}

TEST(OrphanedLeftoverRules, TakesLauncherAndProgramNamesOnlyFromTheirOwnFolders)
{
    // Paths are relative to the package's root, without a leading slash. The list mixes accepted
    // places with near misses: a launcher one folder too deep, a text file beside the launchers,
    // and a bin folder below usr/lib.
    const QStringList paths{
        "usr/share/applications/Org.Example.Paint.desktop", "usr/share/applications/kde4/nested.desktop",
        "usr/share/applications/readme.txt",               "usr/bin/paint-tool",
        "usr/bin/paint-tool",                               "usr/games/paintball",
        "bin/paint-cli.sh",                                 "usr/bin/env",
        "usr/bin/My Paint",                                 "usr/bin/.hidden",
        "usr/sbin/paintd",                                  "usr/lib/paint/bin/inner",
        "usr/share/metainfo/org.example.Paint.metainfo.xml", "usr/share/appdata/paint-legacy.appdata.xml",
        "usr/share/metainfo/notes.txt",                     "usr/share/doc/paint/copyright",
    };
    // Names come in the order they were first met, in lower case and without repeats. The second
    // paint-tool adds nothing, and the metainfo file gives org.example.paint, which the launcher
    // already gave. Endings such as .sh and .appdata.xml are dropped. The names env, "My Paint"
    // and .hidden are refused although they lie in usr/bin, and usr/sbin is not read.
    EXPECT_EQ(Rules::launcherNames(paths), (QStringList{"org.example.paint", "paint-tool", "paintball", "paint-cli",
                                                        "paint-legacy"}));
}

// Each test gets a fresh fixture, so what it puts in known, uninstalled, openFiles or
// extraExecutables does not reach the next test.
class OrphanedLeftoverScannerTest : public UninstallTest {
protected:
    // The callbacks capture this and return the members when they are called, so a test may fill
    // them right up to the scan. For the same reason the scanner must not outlive the fixture.
    OrphanedLeftoverScanner scanner()
    {
        // Collaborators are given by position, so a new one has to be added in the same place
        // here, in recordsScanner and in the stop test. The empty places after extraExecutables
        // include the package history and the two process runners, so these scans learn of removed
        // packages from the package records alone.
        return OrphanedLeftoverScanner({system.locations(), system.root, QStringLiteral("com.korvane.app"), true,
                                        [this] { return known; }, std::make_shared<PkgReceiptInspector>(system.root),
                                        [this] { return openFiles; }, [this] { return extraExecutables; }, {}, {}, {}, {},
                                        [this] { return uninstalled; }, {}});
    }

    // A scanner that also reads the fixture's package history and apt's cache with the real dpkg-deb.
    OrphanedLeftoverScanner recordsScanner()
    {
        // The history callback takes its own copy of the root and needs nothing else from the
        // fixture.
        const FileURL root = system.root;
        // No application identifier, open files, extra executables or uninstall notes are passed
        // here, so setting openFiles, extraExecutables or uninstalled has no effect on this
        // scanner.
        return OrphanedLeftoverScanner({system.locations(), root, std::nullopt, true, [this] { return known; },
                                        std::make_shared<PkgReceiptInspector>(root), {}, {}, {},
                                        [root](QStringList& warnings) { return DpkgHistory(root).removals(warnings); },
                                        ProcessRunner::live(), ProcessRunner::liveStream(), {}, {}});
    }

    // A package archive in apt's cache made by dpkg-deb from the files given (paths below the
    // package's root; "DEBIAN/control" among them); false without dpkg-deb.
    bool cachedArchive(const QString& fileName, const std::map<QString, std::string>& files)
    {
        // This looks at the real system and not the fixture's root, since the program is really
        // run.
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/dpkg-deb")))
            return false;
        // The unpacked tree lies outside both home and root, so the scan cannot take the package's
        // own files for leftovers or for installed programs.
        const QString tree = QStringLiteral("build/") + fileName;
        for (const auto& [path, contents] : files)
            system.fixture.fileWithContents(tree + "/" + path, contents);
        // The folder has to exist before the build, as dpkg-deb does not create the folder of its
        // output file.
        system.fixture.folder("root/var/cache/apt/archives");
        ProcessRunOptions build;
        build.executableURL = FileURL::fromNative("/usr/bin/dpkg-deb");
        // With --root-owner-group the archive records its files as root's, so an ordinary user can
        // build it without changing any owner.
        build.arguments = {"--root-owner-group", "--build", system.fixture.native(tree),
                           system.fixture.native("root/var/cache/apt/archives/" + fileName)};
        const ProcessOutput output = ProcessRunner::run(build);
        // An ASSERT cannot be used in a function that returns a value. A failed build is therefore
        // recorded as a test failure with the program's error text, and the caller is told by the
        // result.
        EXPECT_EQ(output.exitCode, 0) << output.stderrText.toStdString();
        return output.succeeded();
    }

    // This list must not be empty, because a scan with no installed applications stops at once
    // with a warning.
    const std::vector<InstalledAppRecord> installed{UninstallerFixture::app("org.example.Editor", "Editor")};
    // Names that count as present on the system, in lower case. They may be reverse-domain
    // identifiers or plain names such as a snap's.
    QSet<QString> known;
    std::vector<UninstalledAppLog::Entry> uninstalled; // Korvane's note of what it uninstalled
};

TEST_F(OrphanedLeftoverScannerTest, GroupsWhatGoneApplicationsLeftAndLeavesOutWhatIsOwnedOrInUse)
{
    // The sizes decide the order expected below: Paint has 60000 bytes, oldsnap 30000, and Notes
    // 4000 + 9000 = 13000 over two folders, one of them its helper's. The small package file comes
    // last.
    system.fixture.file("home/.config/org.gone.Notes/settings.ini", 4000);
    system.fixture.file("home/.cache/org.gone.Notes.helper/blob", 9000);
    system.fixture.file("home/.var/app/org.gone.Paint/data/big", 60000);
    system.fixture.file("home/.config/org.example.Editor/keep.ini", 100);
    system.fixture.file("home/.local/share/org.example.Hidden/db", 100);
    system.fixture.file("home/.local/share/org.gone.Busy/db", 100);
    system.fixture.file("home/.local/share/org.gone.Running/bin/tool", 100);
    system.fixture.file("home/.config/org.freedesktop.portal/x", 100);
    system.fixture.file("home/snap/oldsnap/1/x", 30000);
    system.fixture.file("home/snap/present/1/x", 300);
    known = {"org.example.hidden", "present"};
    // One open file keeps the whole org.gone.Busy folder out of the result. It adds no warning,
    // unlike the running program's folder.
    openFiles = {system.fixture.url("home/.local/share/org.gone.Busy/db")};
    extraExecutables = {system.fixture.url("home/.local/share/org.gone.Running/bin/tool").path()};
    // In dpkg's terms config-files means that the package was removed but its configuration was
    // kept. That state makes gonepkg a leftover, while livepkg, added without a state, is left
    // alone.
    system.addPackage({.name = "gonepkg", .conffiles = {"/etc/gonepkg.conf"}, .state = "config-files"});
    system.addPackage({.name = "livepkg", .conffiles = {"/etc/livepkg.conf"}});
    // The administrator helper never purges a package of the base system.
    system.addPackage({.name = "basepkg", .priority = "important", .conffiles = {"/etc/basepkg.conf"}, .state = "config-files"});

    // The snapshot of running applications is empty, so the running tool is known through
    // extraExecutables alone.
    const OrphanedLeftoverScan scan = scanner().scan(installed, {});

    std::vector<std::pair<QString, QString>> groups;
    for (const OrphanedAppGroup& group : scan.groups)
        groups.emplace_back(group.id, group.displayName);
    // ElementsAre checks the order as well as the contents, and so proves that groups are sorted
    // by total size, largest first.
    EXPECT_THAT(groups, ElementsAre(std::pair<QString, QString>{"org.gone.paint", "Paint"},
                                    std::pair<QString, QString>{"oldsnap", "oldsnap"},
                                    std::pair<QString, QString>{"org.gone.notes", "Notes"},
                                    std::pair<QString, QString>{"gonepkg", "test package"}))
        << "a snap by its name and a package by its description, as written";
    const auto& notes = scan.groups[2].items;
    ASSERT_EQ(notes.size(), 2u);
    // The helper's cache, with 9000 bytes, stands before the 4000 bytes of settings although it
    // was created second.
    EXPECT_EQ(notes[0].url, system.fixture.url("home/.cache/org.gone.Notes.helper")) << "larger first";
    EXPECT_EQ(notes[0].safety, SafetyLevel::caution);
    EXPECT_FALSE(notes[0].isSelectedByDefault);
    EXPECT_EQ(notes[0].matchKind, LeftoverMatchKind::orphanedBundleID);
    const AppLeftoverItem& conf = scan.groups[3].items.at(0);
    // The package names /etc/gonepkg.conf, and the item has to point to that path below the
    // scanned root, not to the real /etc.
    EXPECT_EQ(conf.url, system.fixture.url("root/etc/gonepkg.conf"));
    EXPECT_TRUE(conf.requiresAdmin);
    EXPECT_EQ(conf.matchKind, LeftoverMatchKind::pkgReceipt);
    EXPECT_EQ(conf.pkgReceiptID, "gonepkg");
    // The identity is read again from the disk and compared with the one in the item. The first
    // half of the condition matters because two missing identities would also be equal.
    for (const AppLeftoverItem& found : {notes[0], conf})
        EXPECT_TRUE(found.identity && found.identity == ItemIdentityReading::ofEntry(found.url)) << "the entry the scan measured";
    ASSERT_EQ(scan.warnings.size(), 1u) << "the running program's folder is refused with a warning";
    EXPECT_TRUE(scan.warnings[0].startsWith("Skipped ")) << scan.warnings[0].toStdString();
}

namespace {

// What each group of a scan holds: its name and its items' paths below the fixture, sorted.
std::map<QString, std::pair<QString, QStringList>> groupContents(const OrphanedLeftoverScan& scan, const FileURL& base)
{
    // Keyed by group id, the result no longer shows the scan's order by size, so tests that use it
    // check contents and not order.
    std::map<QString, std::pair<QString, QStringList>> groups;
    for (const OrphanedAppGroup& group : scan.groups) {
        QStringList paths;
        // The extra 1 removes the slash after the base: with the base /tmp/t, the path
        // /tmp/t/home/.config/mpv becomes home/.config/mpv.
        for (const AppLeftoverItem& item : group.items)
            paths << item.url.path().mid(base.path().size() + 1);
        // Items arrive by size, and sorting by path lets the expected lists be written without
        // regard to it.
        paths.sort();
        groups[group.id] = {group.displayName, paths};
    }
    return groups;
}

using GroupContents = std::pair<QString, QStringList>;

} // namespace

// A removed package's record identifies the folders named exactly after it, whatever their length,
// for as long as nothing installed, present or running answers to the name.
TEST_F(OrphanedLeftoverScannerTest, FoldersNamedAfterARemovedPackageJoinItsGroupWhileNothingAnswersToTheName)
{
    // The record lists a single file, but /etc/mpv bears the package's name, so the expected item
    // is that folder and not the file in it.
    system.addPackage({.name = "mpv", .conffiles = {"/etc/mpv/mpv.conf"}, .state = "config-files"});
    system.fixture.file("home/.config/mpv/watch_later/a", 100);
    system.fixture.file("home/.local/state/mpv/watch_later/b", 100);
    // The folders mpv-extra and mpvx begin with the package's name without being equal to it, so
    // they must not join the group.
    system.fixture.file("home/.cache/mpv-extra/c", 100);
    system.fixture.file("home/.config/mpvx/d", 100);
    // Each name is held back for a different reason: fontconfig is a shared name, gonecli still
    // has a program, hidden is known, runner is running, painter belongs to an installed
    // application, and libthing is still installed. The conversion to std::string makes the
    // comparison one of text rather than of pointers.
    for (const char* name : {"fontconfig", "gonecli", "hidden", "runner", "painter", "libthing"}) {
        system.addPackage({.name = name, .state = name == std::string("libthing") ? "installed" : "config-files"});
        system.fixture.file(QStringLiteral("home/.config/%1/x").arg(name), 100);
    }
    system.fixture.file("root/usr/bin/gonecli", 10);
    known = {"hidden"};
    // The program lies outside the home folder, so what protects home/.config/runner is its file
    // name and not its place.
    extraExecutables = {"/opt/tools/runner"};
    std::vector<InstalledAppRecord> apps = installed;
    // The application's full id differs from the folder name painter, so the match has to come
    // from its other names.
    apps.push_back(UninstallerFixture::app("org.example.Painter", "Painter", {}, "painter"));

    const auto groups = groupContents(scanner().scan(apps, {}), system.fixture.url());

    ASSERT_EQ(groups.size(), 1u) << "shared, installed, present, running, installed-app and still-installed names stay out";
    EXPECT_EQ(groups.at("mpv"), (GroupContents{"test package", {"home/.config/mpv", "home/.local/state/mpv", "root/etc/mpv"}}));
}

// An application installed by hand leaves no record but Korvane's note of its uninstall: the folders
// named after it (in the application folders, as a dot-folder, as a KDE settings file) are its
// group's, called by its name, with the day, while no removed package and nothing present answers
// to the name. All wait for review.
TEST_F(OrphanedLeftoverScannerTest, FoldersNamedAfterAnAppKorvaneUninstalledAreFoundUnderItsName)
{
    // Each entry holds the name to show, the names its folders may bear, and the day. The entry
    // for mpv competes with a removed package, and the one for gadget with a program that is
    // present.
    uninstalled = {{"Prattle", {"prattle", "prattle-3.1"}, QDate(2026, 12, 3)},
                   {"Mpv Portable", {"mpv"}, QDate(2026, 12, 1)},
                   {"Gadget", {"gadget"}, QDate(2026, 12, 2)}};
    // Folder names match without regard to case, so both Prattle and prattle are expected. Nothing
    // accounts for the folder called other, which must stay out.
    for (const char* path : {"home/.config/Prattle/settings.json", "home/.local/share/prattle/db", "home/.prattle/x",
                             "home/.config/prattlerc", "home/.config/mpv/x", "home/.config/gadget/x", "home/.config/other/x"})
        system.fixture.file(path, 100, '\0');
    system.addPackage({.name = "mpv", .state = "config-files"});
    system.fixture.file("root/usr/bin/gadget", 10); // something present goes by that name again
    // The link's target is never created. If a dangling link counted as a program that is present,
    // prattle would be taken as still in use and its whole group would vanish.
    system.fixture.symlink("home/bin/prattle", "../Downloads/Prattle-3.1.AppImage"); // the user's link, left dangling

    const OrphanedLeftoverScan scan = scanner().scan(installed, {});
    const auto groups = groupContents(scan, system.fixture.url());

    // Two groups means that neither gadget nor other was offered.
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups.at("prattle"),
              (GroupContents{"Prattle", {"home/.config/Prattle", "home/.config/prattlerc", "home/.local/share/prattle", "home/.prattle"}}));
    // The package and the uninstall note both claim this folder, and it must appear in one group,
    // the package's.
    EXPECT_EQ(groups.at("mpv").second, QStringList{"home/.config/mpv"}) << "a removed package's record comes first";
    for (const OrphanedAppGroup& group : scan.groups) {
        for (const AppLeftoverItem& item : group.items) {
            // The mpv items come from a package record, so the kind, day and note checked below do
            // not apply to them.
            if (group.id != QLatin1String("prattle"))
                continue;
            EXPECT_EQ(item.matchKind, LeftoverMatchKind::uninstalledApp);
            EXPECT_EQ(item.removedOn, QDate(2026, 12, 3));
            EXPECT_EQ(item.note, QString::fromLatin1(OrphanedLeftoverScanner::uninstalledNote));
            EXPECT_EQ(item.safety, SafetyLevel::caution);
            EXPECT_FALSE(item.isSelectedByDefault);
        }
    }
}

// The places of the known-application table whose application nothing answers to, grouped under
// the application's name; a removed package of the application takes them into its group.
TEST_F(OrphanedLeftoverScannerTest, KnownPlacesOfAGoneApplicationAreGroupedUnderItsName)
{
    system.fixture.file("home/.config/Code/User/settings.json", 100);
    system.fixture.file("home/.vscode/extensions/x", 100);
    system.fixture.file("home/.config/discord/x", 100);
    system.fixture.file("home/.config/google-chrome/Default/x", 100);
    system.fixture.file("home/.cache/google-chrome/Default/y", 100);
    // The package's name differs from the folder name google-chrome, so an exact name match would
    // miss the folders. The table of known applications makes the connection, and the folders join
    // the package's group instead of forming a second one.
    system.addPackage({.name = "google-chrome-stable", .conffiles = {"/etc/default/google-chrome"}, .state = "config-files"});
    system.fixture.file("home/.config/mozilla/firefox/profile/x", 100);
    system.fixture.file("home/.config/Slack/x", 100);
    // A program called slack is still there, which protects home/.config/Slack although the case
    // differs.
    system.fixture.file("root/usr/bin/slack", 10);
    std::vector<InstalledAppRecord> apps = installed;
    // Firefox is installed here under another name, firefox-esr, and that has to be enough to keep
    // its profile folder out.
    apps.push_back(UninstallerFixture::app("firefox-esr", "Firefox ESR", UninstallerFixture::package("firefox-esr"), "firefox-esr"));

    const OrphanedLeftoverScan scan = scanner().scan(apps, {});
    const auto groups = groupContents(scan, system.fixture.url());

    EXPECT_EQ(groups.size(), 3u);
    // One application can have several known places: the settings folder and the dot-folder
    // .vscode end up in the same group.
    EXPECT_EQ(groups.at("code"), (GroupContents{"Visual Studio Code", {"home/.config/Code", "home/.vscode"}}));
    EXPECT_EQ(groups.at("discord"), (GroupContents{"Discord", {"home/.config/discord"}}));
    // The group keeps the package's name as its id but shows the table's name. In the shared
    // folder /etc/default the item is the single file, not the folder around it.
    EXPECT_EQ(groups.at("google-chrome-stable"),
              (GroupContents{"Google Chrome", {"home/.cache/google-chrome", "home/.config/google-chrome", "root/etc/default/google-chrome"}}));
    for (const OrphanedAppGroup& group : scan.groups) {
        for (const AppLeftoverItem& item : group.items) {
            EXPECT_EQ(item.safety, SafetyLevel::caution);
            EXPECT_FALSE(item.isSelectedByDefault);
        }
    }
}

// A row says it was left by a removed package only where dpkg's record or the package history
// shows that package removed, with the day where a log gives it; a known place, a Flatpak's or a
// snap's folder or an identifier nothing records says only that no installed copy was found. All
// of them wait for the user's review.
TEST_F(OrphanedLeftoverScannerTest, EachRowSaysWhatTheRecordsShow)
{
    // Neither log mentions mpv, so its items are expected without a day, although the record
    // proves the removal.
    system.addPackage({.name = "mpv", .conffiles = {"/etc/mpv/mpv.conf"}, .state = "config-files"});
    // The package geany was removed twice, on 20 November and on 3 December, and the later day is
    // the one expected.
    system.fixture.fileWithContents("root/var/log/dpkg.log", "2026-11-20 08:00:00 remove geany:amd64 1.38-1 <none>\n"
                                                             "2026-12-03 09:15:00 remove geany:amd64 1.38-1 <none>\n"
                                                             "2026-09-09 10:00:00 remove discord:amd64 0.0.50 <none>\n");
    // In apt's history the day stands on the Start-Date line and the package on a later line of
    // the same entry. The architecture after the colon is not part of the name, so vlc:amd64
    // accounts for the folder vlc.
    system.fixture.fileWithContents("root/var/log/apt/history.log", "Start-Date: 2026-10-01  12:00:00\n"
                                                                    "Remove: vlc:amd64 (3.0.21-0+deb12u1)\n");
    for (const char* path : {"home/.config/mpv/x", "home/.config/geany/x", "home/.cache/vlc/x", "home/.config/discord/x",
                             "home/.config/Code/User/settings.json", "home/.var/app/org.gone.Paint/x", "home/snap/oldsnap/1/x",
                             "home/.local/share/org.gone.Notes/x"})
        system.fixture.file(path, 100, '\0');

    // The days come from the logs, so this needs the scanner that is given a package history.
    const OrphanedLeftoverScan scan = recordsScanner().scan(installed, {});

    using Kind = LeftoverMatchKind;
    // The folder discord is also a known place, but a logged removal is the stronger statement and
    // decides its kind. Code, a known place without any record, stays with the weaker kind.
    const std::map<QString, std::pair<Kind, std::optional<QDate>>> expected{
        {"home/.config/mpv", {Kind::removedPackage, std::nullopt}},
        {"root/etc/mpv", {Kind::pkgReceipt, std::nullopt}},
        {"home/.config/geany", {Kind::removedPackage, QDate(2026, 12, 3)}},
        {"home/.cache/vlc", {Kind::removedPackage, QDate(2026, 10, 1)}},
        {"home/.config/discord", {Kind::removedPackage, QDate(2026, 9, 9)}},
        {"home/.config/Code", {Kind::orphanedBundleID, std::nullopt}},
        {"home/.var/app/org.gone.Paint", {Kind::orphanedBundleID, std::nullopt}},
        {"home/snap/oldsnap", {Kind::orphanedBundleID, std::nullopt}},
        {"home/.local/share/org.gone.Notes", {Kind::orphanedBundleID, std::nullopt}},
    };
    std::map<QString, std::pair<Kind, std::optional<QDate>>> found;
    for (const OrphanedAppGroup& group : scan.groups) {
        for (const AppLeftoverItem& item : group.items) {
            found[item.url.path().mid(system.fixture.path().size() + 1)] = {item.matchKind, item.removedOn};
            EXPECT_EQ(item.safety, SafetyLevel::caution);
            EXPECT_FALSE(item.isSelectedByDefault);
            // The last branch stands for items from a package's own configuration. The comparison
            // of kinds at the end would show any other kind that ended up there.
            const char* note = item.matchKind == Kind::orphanedBundleID ? OrphanedLeftoverScanner::unrecordedNote
                             : item.matchKind == Kind::removedPackage   ? OrphanedLeftoverScanner::orphanNote
                                                                        : OrphanedLeftoverScanner::configNote;
            EXPECT_EQ(item.note, QString::fromLatin1(note)) << item.url.path().toStdString();
        }
    }
    // Comparing whole maps catches an item too many as well as one that is missing or has the
    // wrong kind or day.
    EXPECT_EQ(found, expected);
}

// An orphan's note begins with what the judge of offered items finds it holds, as App Caches and
// an application's leftovers say it: a removed painting program's crash-recovery copy, a removed
// drawing program's autosave, a shell history left in a removed tool's folder, a removed chat
// program's channel logs; each names the file that decided it.
TEST_F(OrphanedLeftoverScannerTest, WhatAnOrphanHoldsLeadsItsNote)
{
    // Each folder is tied to its package by exact name, which gives all of them the same closing
    // note. The differences between the expected notes then come from the contents alone.
    for (const char* name : {"mypaint", "inkscape", "vlc", "oldshell", "catgirl", "dotkeeper"})
        system.addPackage({.name = name, .state = "config-files"});
    // Below a folder with a dot, as much as anywhere.
    system.fixture.fileWithContents("home/.local/share/dotkeeper/.sessions/hist", "cd /srv\nexport PAGER=less\n");
    // Here a folder's name, autosave, decides and the contents play no part. The note names that
    // folder and not the file inside it.
    system.fixture.file("home/.cache/mypaint/doc.2f4c81/autosave/stack.xml", 100);
    system.fixture.fileWithContents("home/.cache/inkscape/automatic-save-drawing-2024_05_06_4242.svg", "<svg/>");
    system.fixture.fileWithContents("home/.local/share/oldshell/history", "ls\n");
    // This is the counterexample: nothing in the folder is recognised, so its note must be the
    // plain one, with no line before it.
    system.fixture.file("home/.cache/vlc/art/3f2a9b_0", 100, '\0');
    system.fixture.fileWithContents("home/.local/share/catgirl/log/libera/#debian/2024-03-02.log",
                                    "[2024-03-02T18:04:15+0100] <june> has anyone tried the new kernel?\n"
                                    "[2024-03-02T18:05:02+0100] <tomas> june: works fine here on a T480\n"
                                    "[2024-03-02T18:07:12+0100] tomas leaves #debian\n");

    const OrphanedLeftoverScan scan = scanner().scan(installed, {});

    const QString orphan = QString::fromLatin1(OrphanedLeftoverScanner::orphanNote);
    const QString recovery =
        QStringLiteral("Holds autosaved or recovery copies of unsaved work. Save what you need before removing.");
    // A note has up to three parts, each on its own line: what the folder holds, where that was
    // seen, and the usual text. The path begins with the leftover's own folder name. The quoted
    // chat line is cut after 60 characters and closed with an ellipsis, while short lines such as
    // "cd /srv" are quoted whole.
    const std::map<QString, QString> expected{
        {"home/.cache/mypaint", recovery + "\nFound in mypaint/doc.2f4c81/autosave: its name says so.\n" + orphan},
        {"home/.cache/inkscape",
         recovery + "\nFound in inkscape/automatic-save-drawing-2024_05_06_4242.svg: its name says so.\n" + orphan},
        {"home/.local/share/oldshell",
         QStringLiteral("Holds the history of commands you have typed. Review before removing.\n"
                        "Found in oldshell/history: lines such as \"ls\".\n")
             + orphan},
        {"home/.cache/vlc", orphan},
        {"home/.local/share/dotkeeper",
         QStringLiteral("Holds the history of commands you have typed. Review before removing.\n"
                        "Found in dotkeeper/.sessions/hist: lines such as \"cd /srv\".\n")
             + orphan},
        {"home/.local/share/catgirl",
         QStringLiteral("Holds your conversations: chat or mail. Review before removing.\n"
                        "Found in catgirl/log/libera/#debian/2024-03-02.log: lines such as "
                        "\"[2024-03-02T18:04:15+0100] <june> has anyone tried the new k…\".\n")
             + orphan},
    };
    std::map<QString, QString> found;
    for (const OrphanedAppGroup& group : scan.groups) {
        for (const AppLeftoverItem& item : group.items) {
            // An item without a note becomes an empty string, which then shows up as a difference
            // between the maps.
            found[item.url.path().mid(system.fixture.path().size() + 1)] = item.note.value_or(QString());
            EXPECT_EQ(item.safety, SafetyLevel::caution);
            EXPECT_FALSE(item.isSelectedByDefault);
        }
    }
    EXPECT_EQ(found, expected);
}

// A removed package's group is called what its records call the application: its launcher's
// Name in the archive apt still has, the known-application table's name, its short description
// (dpkg's record, the archive, apt's lists), else its name as written; a snap by its name.
TEST_F(OrphanedLeftoverScannerTest, GroupsOfRemovedPackagesTakeTheNameTheRecordsGive)
{
    // The description given here stands in dpkg's own record, so gimp gets its name without an
    // archive or a list.
    system.addPackage({.name = "gimp", .state = "config-files", .fields = "Description: GNU Image Manipulation Program\n"});
    // The log is the sole proof of removal for these five packages, as none of them is added to
    // dpkg's records.
    system.fixture.fileWithContents("root/var/log/dpkg.log", "2026-12-01 10:00:00 remove sketchpad:all 1.0 <none>\n"
                                                             "2026-12-01 10:00:01 remove notepadx:all 2.0 <none>\n"
                                                             "2026-12-01 10:00:02 remove inkdraw:amd64 1.2-1 <none>\n"
                                                             "2026-12-01 10:00:03 remove oddtool:amd64 0.1 <none>\n"
                                                             "2026-12-01 10:00:04 remove discord:amd64 0.0.50 <none>\n");
    // The entry oddtool-data must not lend its description to oddtool, which keeps its plain name.
    // For inkdraw the spaces around the description are trimmed and the continuation line is left
    // out.
    system.fixture.fileWithContents("root/var/lib/apt/lists/deb.example.org_dists_x_main_binary-amd64_Packages",
                                    "Package: oddtool-data\nDescription: not the tool\n\n"
                                    "Package: inkdraw\nVersion: 1.2-1\nDescription:  vector drawing tool \n long text\n");
    for (const char* name : {"gimp", "sketchpad", "notepadx", "inkdraw", "oddtool", "discord"})
        system.fixture.file(QStringLiteral("home/.config/%1/x").arg(name), 100);
    system.fixture.file("home/snap/oldsnap/1/x", 100);
    const std::string desktop = "[Desktop Entry]\nType=Application\nExec=sketchpad\n";
    // Three launchers compete for the name. The one called another has no link to the package's
    // name, and the helper is marked NoDisplay, so org.example.SketchPad is chosen. Its plain Name
    // line is expected, not the translated one.
    const bool sketchpad = cachedArchive(
        "sketchpad_1.0_all.deb",
        {{"DEBIAN/control", "Package: sketchpad\nVersion: 1.0\nArchitecture: all\nMaintainer: A <a@example.org>\n"
                            "Description: sketching program\n"},
         {"DEBIAN/md5sums", "00000000000000000000000000000001  usr/bin/sketchpad\n"
                            "00000000000000000000000000000002  usr/share/applications/another.desktop\n"
                            "00000000000000000000000000000003  usr/share/applications/org.example.SketchPad.desktop\n"
                            "00000000000000000000000000000004  usr/share/applications/sketchpad-helper.desktop\n"},
         {"usr/bin/sketchpad", std::string(70000, 'x')},
         {"usr/share/applications/another.desktop", desktop + "Name=Another Tool\n"},
         {"usr/share/applications/org.example.SketchPad.desktop", desktop + "Name=Sketch Pad\nName[vi]=Bảng vẽ\n"},
         {"usr/share/applications/sketchpad-helper.desktop", desktop + "Name=Helper\nNoDisplay=true\n"}});
    // This archive has no launcher, so the name falls to the first line of the description in its
    // control data.
    const bool notepadx = cachedArchive(
        "notepadx_2.0_all.deb",
        {{"DEBIAN/control", "Package: notepadx\nVersion: 2.0\nArchitecture: all\nMaintainer: A <a@example.org>\n"
                            "Description: plain text notes\n longer text\n"},
         {"DEBIAN/md5sums", "00000000000000000000000000000001  usr/bin/notepadx\n"},
         {"usr/bin/notepadx", "#!/bin/sh\n"}});

    std::map<QString, QString> names;
    const OrphanedLeftoverScan scan = recordsScanner().scan(installed, {});
    for (const OrphanedAppGroup& group : scan.groups)
        names[group.id] = group.displayName;

    // These are the names expected when no archive could be built: sketchpad and notepadx then
    // keep their package names, and the lines below replace them where the build worked.
    std::map<QString, QString> expected{{"gimp", "GNU Image Manipulation Program"}, {"inkdraw", "vector drawing tool"},
                                        {"oddtool", "oddtool"}, {"discord", "Discord"}, {"oldsnap", "oldsnap"},
                                        {"sketchpad", "sketchpad"}, {"notepadx", "notepadx"}};
    if (sketchpad)
        expected["sketchpad"] = "Sketch Pad"; // shown, and its id ends in the package's name
    if (notepadx)
        expected["notepadx"] = "plain text notes";
    EXPECT_EQ(names, expected);
    // An archive that is not there is no reason for a warning, since the other sources or the
    // plain name take its place.
    EXPECT_THAT(scan.warnings, IsEmpty());
    // The skip comes last, so the names that need no archive have been checked even on a system
    // without dpkg-deb.
    if (!sketchpad || !notepadx)
        GTEST_SKIP() << "no dpkg-deb: the names from archives were not checked";
}

TEST_F(OrphanedLeftoverScannerTest, AnEmptyApplicationListStopsTheScanWithItsWarning)
{
    // A real leftover is present, so the empty result shows that the scan stopped and not that
    // there was nothing to find.
    system.fixture.file("home/.config/org.gone.Notes/a", 10);
    // With no installed applications known, everything in the home folder would look abandoned. An
    // empty list is therefore treated as a failed reading and not as a fact.
    const OrphanedLeftoverScan empty = scanner().scan({}, {});
    EXPECT_THAT(empty.groups, IsEmpty());
    EXPECT_THAT(empty.warnings, ElementsAre(OrphanedLeftoverScanner::emptyListWarning));
}

// Stop or leaving the tab ends a scan that has begun before its next item: nothing more is
// walked, filed or measured.
TEST_F(OrphanedLeftoverScannerTest, AStopEndsTheScanBeforeItsNextItem)
{
    // There is one candidate of each sort: an identifier, a snap, a known place and a removed
    // package. A pass that ignored the stop would give itself away by its group.
    system.fixture.file("home/.config/org.gone.Notes/a", 10);
    system.fixture.file("home/snap/oldsnap/1/x", 10);
    system.fixture.file("home/.config/Code/x", 10);
    system.addPackage({.name = "gonepkg", .conffiles = {"/etc/gonepkg.conf"}, .state = "config-files"});
    // The same folders are scanned once without a stop. Without this check, the empty result below
    // could simply mean that the setup offers nothing.
    ASSERT_FALSE(scanner().scan(installed, {}).groups.empty());

    std::stop_source source;
    OrphanedLeftoverScanner::Collaborators collaborators{system.locations(), system.root, std::nullopt, true,
                                                         [&source] {
                                                             // The stop is requested from within the scan, when
                                                             // it asks for the known names. The token is
                                                             // therefore still clear at the start and set before
                                                             // the first item, which is the case to be tested.
                                                             source.request_stop();
                                                             return QSet<QString>();
                                                         },
                                                         std::make_shared<PkgReceiptInspector>(system.root), {}, {}, {}, {}, {}, {}, {},
                                                         {}};
    const OrphanedLeftoverScan stopped = OrphanedLeftoverScanner(collaborators).scan(installed, {}, source.get_token());
    EXPECT_THAT(stopped.groups, IsEmpty());
    // A stop is the user's wish and not a failure, so it leaves no warning behind.
    EXPECT_THAT(stopped.warnings, IsEmpty());
}

// A base folder reached through a link the safety policy refuses is named in one warning, as the
// cleaners name it, and nothing where it leads is offered.
TEST_F(OrphanedLeftoverScannerTest, ARefusedLinkedPlaceIsNamedAndNothingOfItOffered)
{
    system.addPackage({.name = "mpv", .state = "config-files"});
    // An identifier, a package name and a known place lie behind the link, so the different ways
    // of finding folders all have to respect the refusal.
    system.fixture.file("home/Documents/org.gone.Notes/a", 10);
    system.fixture.file("home/Documents/mpv/b", 10);
    system.fixture.file("home/Documents/chromium/Default/c", 10); // a known place, through the link
    // This leftover is not reached through the link and must still be offered: a refused base
    // folder does not end the scan.
    system.fixture.file("home/.config/org.gone.Paint/c", 10);
    system.fixture.symlink("home/.cache", system.fixture.native("home/Documents"));
    const PlatformLocations places = system.locations();
    const std::optional<QString> refusal = places.refusal(places.cacheHome());
    // The value is read further down, so the test has to end here if there is no refusal.
    ASSERT_TRUE(refusal);

    const OrphanedLeftoverScan scan = scanner().scan(installed, {});

    // Several passes meet the same refused folder, yet the warning may appear just once, in the
    // very words of the safety policy.
    EXPECT_EQ(scan.warnings, QStringList{*refusal});
    const auto groups = groupContents(scan, system.fixture.url());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.begin()->second.second, QStringList{"home/.config/org.gone.Paint"});
}

// A base folder its variable sets to a personal folder (~/Vidéos of a French desktop without
// user-dirs.dirs) is named in one warning, and nothing in it is offered, whichever base it is.
TEST_F(OrphanedLeftoverScannerTest, ABaseFolderItsVariableSetsToAPersonalFolderIsNamedAndNothingOfItOffered)
{
    system.addPackage({.name = "mpv", .state = "config-files"});
    const QString videos = QString::fromUtf8("home/Vidéos");
    system.fixture.file(videos + "/org.gone.Notes/a", 10);
    system.fixture.file(videos + "/mpv/b", 10);
    system.fixture.file(videos + "/chromium/Default/c", 10); // a known place
    // A launcher in autostart counts as a leftover of its own under the settings folder, so it is
    // one more item that must not be offered.
    system.fixture.file(videos + "/autostart/org.gone.Notes.desktop", 10);
    system.fixture.file("home/.config/org.gone.Paint/c", 10);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        // Starting from an empty environment removes the variable of the previous round, so
        // exactly one base folder is redirected at a time.
        system.environment = QProcessEnvironment();
        // The French locale is what makes Vidéos a personal folder here, as no user-dirs.dirs
        // names it.
        system.environment.insert(QStringLiteral("LANG"), QStringLiteral("fr_FR.UTF-8"));
        system.environment.insert(QString::fromLatin1(variable), system.fixture.url(videos).path());

        // A new scanner is made in each round because it receives its locations, which depend on
        // the environment, when it is constructed.
        const OrphanedLeftoverScan scan = scanner().scan(installed, {});

        EXPECT_EQ(scan.warnings, QStringList{QStringLiteral("Skipped %1: %2 names this folder, which the safety rules protect.")
                                                 .arg(system.fixture.url(videos).path(), QString::fromLatin1(variable))});
        QStringList offered;
        for (const auto& [id, group] : groupContents(scan, system.fixture.url()))
            offered += group.second;
        // Once XDG_CONFIG_HOME points elsewhere, home/.config is no longer a base folder, so even
        // Paint is not found. With the other three variables it is. The string_view makes this a
        // comparison of text and not of pointers.
        EXPECT_EQ(offered, variable == std::string_view("XDG_CONFIG_HOME") ? QStringList() : QStringList{"home/.config/org.gone.Paint"})
            << variable;
    }
}

TEST_F(OrphanedLeftoverScannerTest, AnUnreadableFolderIsAWarningAndTheOthersAreStillScanned)
{
    system.fixture.file("home/.config/org.gone.Notes/a", 10);
    system.fixture.folder("home/.cache");
    system.fixture.setMode("home/.cache", 0);
    // Declared outside the block, because the result is checked after the ordinary rights have
    // been restored.
    OrphanedLeftoverScan scan;
    {
        // The administrator can read a folder whatever its mode, so as root the scan would meet no
        // error unless it first gave up those rights.
        const UnprivilegedScope unprivileged(system.fixture);
        if (!unprivileged.active())
            GTEST_SKIP() << "cannot leave the administrator's rights";
        scan = scanner().scan(installed, {});
    }
    // The mode is restored before the checks, since a failing ASSERT leaves the test at once and
    // would leave the folder closed.
    system.fixture.setMode("home/.cache", 0755);
    ASSERT_EQ(scan.warnings.size(), 1u);
    EXPECT_TRUE(scan.warnings[0].startsWith("Cannot read ")) << scan.warnings[0].toStdString();
    // The group from home/.config proves that the error in one base folder did not end the scan of
    // the others.
    ASSERT_EQ(scan.groups.size(), 1u);
}
