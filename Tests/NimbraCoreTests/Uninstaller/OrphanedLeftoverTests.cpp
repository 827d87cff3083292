/*
 * Tests the search for files left by applications that are gone, first the naming rules by
 * themselves and then whole scans of a fixture tree. The rules turn folder names into identifiers,
 * group helpers under their application and decide whether something still owns a name. The
 * scanner applies this to home folders, snap folders, known places and the records of removed
 * packages, and returns groups plus warnings. Its scans read the lists of known names, open files
 * and running programs through callbacks, so a test fills those fields before it scans.
 */
#include "NimbraCoreTests/Uninstaller/UninstallTestSupport.h"

#include "NimbraCore/Uninstaller/OrphanedLeftoverRules.h"
#include "NimbraCore/Uninstaller/OrphanedLeftoverScanner.h"
#include "NimbraCore/Uninstaller/PkgReceiptInspector.h"

#include "TestSupport/UnprivilegedScope.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace Rules = OrphanedLeftoverRules;

TEST(OrphanedLeftoverRules, ReadsIdentifiersOnlyOffReverseDomainNames)
{
    // Each row pairs a name with the identifier expected, or nullopt where it must not be read as
    // one. A suffix such as .desktop or .service goes first and the rest needs at least three
    // labels: com.vendor.app.desktop gives com.vendor.app, while co.app has too few. Other rows
    // fail for an unknown first label, an empty label, a space, a plus sign or a .json ending.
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
    for (const auto& c : cases)
        EXPECT_EQ(Rules::normalizedBundleID(c.name), c.id) << c.name;
}

TEST(OrphanedLeftoverRules, GroupsHelpersUnderTheirApplicationAndNamesTheGroup)
{
    // The name is cut at the helper label together with what follows it, which leaves
    // com.vendor.app.
    EXPECT_EQ(Rules::rootGroupID("com.vendor.app.helper.agent"), "com.vendor.app");
    // A label that merely begins with "helper" is cut as well.
    EXPECT_EQ(Rules::rootGroupID("com.vendor.app.helperkit"), "com.vendor.app");
    EXPECT_EQ(Rules::rootGroupID("com.vendor.app.plugin.core"), "com.vendor.app.plugin.core");
    // Cutting here would leave com.vendor, which stands for a vendor and not an application, so
    // the identifier stays whole.
    EXPECT_EQ(Rules::rootGroupID("com.vendor.helper"), "com.vendor.helper");
    EXPECT_EQ(Rules::derivedDisplayName("com.vendor.photo-editor"), "Photo Editor");
    // The closing "desktop" says nothing about the application, so the label before it gives the
    // name.
    EXPECT_EQ(Rules::derivedDisplayName("com.vendor.notes.desktop"), "Notes");
    EXPECT_EQ(Rules::derivedDisplayName("org.vendor.big_app"), "Big App");
    // The last label has no letters to make a name from, so the full identifier is shown instead.
    EXPECT_EQ(Rules::derivedDisplayName("com.vendor.---"), "com.vendor.---");
    EXPECT_TRUE(Rules::matchesBidirectionally("com.vendor.app", "com.vendor.app.agent"));
    EXPECT_TRUE(Rules::matchesBidirectionally("com.vendor.app.agent", "com.vendor.app"));
    // One text begins with the other, but the match has to end at a dot, or app would claim apps.
    EXPECT_FALSE(Rules::matchesBidirectionally("com.vendor.app", "com.vendor.apps"));
    // The dot is in the right place, yet "ab.c" is too slight a name to claim what lies below it.
    EXPECT_FALSE(Rules::matchesBidirectionally("ab.c", "ab.c.x"));
}

TEST(OrphanedLeftoverRules, NeverCallsOrphanedWhatTheDesktopKorvaneOrAnInstalledOrRunningAppOwns)
{
    const std::vector<InstalledAppRecord> installed{
        UninstallerFixture::app("org.example.Editor", "Editor"),
        UninstallerFixture::app("editor-snap_editor", "Snapped", {AppInstallOwner::Kind::flatpak, "org.example.Paint", false, {}, {}})};
    RunningAppsSnapshot running;
    running.apps.push_back({QStringLiteral("org.example.Live"), QStringLiteral("Live"), std::nullopt, std::nullopt});
    // Names in this set are in lower case, the form in which the identifiers are compared.
    const QSet<QString> known{"org.example.hidden"};
    // Ownership can come from the desktop's own prefixes, from the ID passed for the program
    // itself, or from an installed, running or known application. org.example.editor.cache counts
    // because it lies below the installed org.example.Editor, while org.example.gone has nobody to
    // claim it.
    const struct {
        const char* id;
        bool owned;
    } cases[] = {
        {"org.freedesktop.portal", true}, {"org.gnome.shell.extensions", true}, {"com.korvane.app.helper", true},
        {"com.microsoft.autoupdate2", false}, {"org.example.editor.cache", true}, {"org.example.paint", true},
        {"org.example.live", true}, {"org.example.hidden", true}, {"org.example.gone", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules::isExcludedOrOwned(c.id, installed, running, QStringLiteral("com.korvane.app"), known), c.owned) << c.id;
}

TEST(OrphanedLeftoverRules, TakesLauncherAndProgramNamesOnlyFromTheirOwnFolders)
{
    // The paths have no leading slash. Entries in the wrong place (kde4, sbin, usr/lib/paint/bin),
    // with the wrong ending, with a space or hidden give no name, nor does the common program env.
    // Launchers, programs and metadata files do, each name once: the second paint-tool and the
    // metainfo file of org.example.Paint add nothing new.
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
    // The names keep the order of first appearance, in lower case and without endings, so
    // paint-cli.sh becomes paint-cli.
    EXPECT_EQ(Rules::launcherNames(paths), (QStringList{"org.example.paint", "paint-tool", "paintball", "paint-cli",
                                                        "paint-legacy"}));
}

// Adds to the shared uninstall fixture a scanner wired to its tree, with one installed application
// as the usual starting point.
class OrphanedLeftoverScannerTest : public UninstallTest {
protected:
    // Builds a new scanner per call. Its callbacks capture this and read the fields when the scan
    // asks for them, so changes made before scan() count, and the scanner must not outlive the
    // test object.
    OrphanedLeftoverScanner scanner()
    {
        return OrphanedLeftoverScanner({system.locations(), system.root, QStringLiteral("com.korvane.app"), true,
                                        [this] { return known; }, std::make_shared<PkgReceiptInspector>(system.root),
                                        [this] { return openFiles; }, [this] { return extraExecutables; }, {}, {}, {}});
    }

    // Must not be empty, because the scanner refuses to work without installed applications.
    const std::vector<InstalledAppRecord> installed{UninstallerFixture::app("org.example.Editor", "Editor")};
    QSet<QString> known;
};

TEST_F(OrphanedLeftoverScannerTest, GroupsWhatGoneApplicationsLeftAndLeavesOutWhatIsOwnedOrInUse)
{
    // File sizes are far apart so that the order of the groups is certain. The notes group adds up
    // to 4000 + 9000 = 13000 bytes, between the snap's 30000 and the small configuration file.
    system.fixture.file("home/.config/org.gone.Notes/settings.ini", 4000);
    // Carries the helper's name but has to end up in the group org.gone.notes.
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
    // An open file inside the folder marks it as in use, so org.gone.Busy stays out although no
    // application claims it.
    openFiles = {system.fixture.url("home/.local/share/org.gone.Busy/db")};
    extraExecutables = {system.fixture.url("home/.local/share/org.gone.Running/bin/tool").path()};
    // In dpkg, config-files is the state of a package that was removed but whose configuration
    // remains. livepkg below lacks that state and must not be listed.
    system.addPackage({.name = "gonepkg", .conffiles = {"/etc/gonepkg.conf"}, .state = "config-files"});
    system.addPackage({.name = "livepkg", .conffiles = {"/etc/livepkg.conf"}});

    const OrphanedLeftoverScan scan = scanner().scan(installed, {});

    std::vector<std::pair<QString, QString>> groups;
    for (const OrphanedAppGroup& group : scan.groups)
        groups.emplace_back(group.id, group.displayName);
    // Groups come largest first: 60000, 30000, 13000, then the package's file. The snap folder and
    // the package have no reverse domain name and go by their plain names.
    EXPECT_THAT(groups, ElementsAre(std::pair<QString, QString>{"org.gone.paint", "Paint"},
                                    std::pair<QString, QString>{"oldsnap", "Oldsnap"},
                                    std::pair<QString, QString>{"org.gone.notes", "Notes"},
                                    std::pair<QString, QString>{"gonepkg", "Gonepkg"}));
    const auto& notes = scan.groups[2].items;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].url, system.fixture.url("home/.cache/org.gone.Notes.helper")) << "larger first";
    EXPECT_EQ(notes[0].safety, SafetyLevel::caution);
    EXPECT_FALSE(notes[0].isSelectedByDefault);
    EXPECT_EQ(notes[0].matchKind, LeftoverMatchKind::orphanedBundleID);
    const AppLeftoverItem& conf = scan.groups[3].items.at(0);
    EXPECT_EQ(conf.url, system.fixture.url("root/etc/gonepkg.conf"));
    EXPECT_TRUE(conf.requiresAdmin);
    EXPECT_EQ(conf.matchKind, LeftoverMatchKind::pkgReceipt);
    EXPECT_EQ(conf.pkgReceiptID, "gonepkg");
    // The test that an identity exists comes first, because two missing ones would compare as
    // equal.
    for (const AppLeftoverItem& found : {notes[0], conf})
        EXPECT_TRUE(found.identity && found.identity == ItemIdentity::ofEntry(found.url)) << "the entry the scan measured";
    // Several entries are left out of this scan, yet one warning is expected in total, so the
    // others go without a message.
    ASSERT_EQ(scan.warnings.size(), 1u) << "the running program's folder is refused with a warning";
    EXPECT_TRUE(scan.warnings[0].startsWith("Skipped ")) << scan.warnings[0].toStdString();
}

namespace {

// What each group of a scan holds: its name and its items' paths below the fixture, sorted.
std::map<QString, std::pair<QString, QStringList>> groupContents(const OrphanedLeftoverScan& scan, const FileURL& base)
{
    // A map drops the scan's order by size, so tests using this compare contents alone. Groups are
    // keyed by ID, and a repeated ID would replace the earlier group.
    std::map<QString, std::pair<QString, QStringList>> groups;
    for (const OrphanedAppGroup& group : scan.groups) {
        QStringList paths;
        // The extra 1 skips the slash after the base, giving paths such as "home/.config/mpv".
        for (const AppLeftoverItem& item : group.items)
            paths << item.url.path().mid(base.path().size() + 1);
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
    system.addPackage({.name = "mpv", .conffiles = {"/etc/mpv/mpv.conf"}, .state = "config-files"});
    system.fixture.file("home/.config/mpv/watch_later/a", 100);
    system.fixture.file("home/.local/state/mpv/watch_later/b", 100);
    // This folder and mpvx merely begin with the package name, which is not enough to join its
    // group.
    system.fixture.file("home/.cache/mpv-extra/c", 100);
    system.fixture.file("home/.config/mpvx/d", 100);
    // Each name has its own reason to stay out: fontconfig is a shared folder, gonecli still has a
    // program in usr/bin, hidden is known, runner is running, painter is an installed application
    // and libthing is still installed.
    for (const char* name : {"fontconfig", "gonecli", "hidden", "runner", "painter", "libthing"}) {
        // Comparing with a std::string compares the characters; two plain character pointers would
        // be compared by address.
        system.addPackage({.name = name, .state = name == std::string("libthing") ? "installed" : "config-files"});
        system.fixture.file(QStringLiteral("home/.config/%1/x").arg(name), 100);
    }
    system.fixture.file("root/usr/bin/gonecli", 10);
    known = {"hidden"};
    // The program lies far from the folder in .config, so its file name alone has to protect that
    // folder.
    extraExecutables = {"/opt/tools/runner"};
    std::vector<InstalledAppRecord> apps = installed;
    apps.push_back(UninstallerFixture::app("org.example.Painter", "Painter", {}, "painter"));

    const auto groups = groupContents(scanner().scan(apps, {}), system.fixture.url());

    ASSERT_EQ(groups.size(), 1u) << "shared, installed, present, running, installed-app and still-installed names stay out";
    // The package lists the file /etc/mpv/mpv.conf, but the item is the folder /etc/mpv, which
    // bears the package's name.
    EXPECT_EQ(groups.at("mpv"), (GroupContents{"Mpv", {"home/.config/mpv", "home/.local/state/mpv", "root/etc/mpv"}}));
}

// The places of the known-application table whose application nothing answers to, grouped under
// the application's name; a removed package of the application takes them into its group.
TEST_F(OrphanedLeftoverScannerTest, KnownPlacesOfAGoneApplicationAreGroupedUnderItsName)
{
    // Neither Code nor .vscode is a reverse domain name, so the table has to bring the two
    // together under one application.
    system.fixture.file("home/.config/Code/User/settings.json", 100);
    system.fixture.file("home/.vscode/extensions/x", 100);
    system.fixture.file("home/.config/discord/x", 100);
    system.fixture.file("home/.config/google-chrome/Default/x", 100);
    system.fixture.file("home/.cache/google-chrome/Default/y", 100);
    // The package name differs from the folder name google-chrome. The group is expected under the
    // package's ID, but with the application's name from the table.
    system.addPackage({.name = "google-chrome-stable", .conffiles = {"/etc/default/google-chrome"}, .state = "config-files"});
    system.fixture.file("home/.config/mozilla/firefox/profile/x", 100);
    system.fixture.file("home/.config/Slack/x", 100);
    // This program is what still answers for Slack, so home/.config/Slack must not be reported.
    system.fixture.file("root/usr/bin/slack", 10);
    std::vector<InstalledAppRecord> apps = installed;
    // The installed firefox-esr answers for the Mozilla folder, although the names are not the
    // same.
    apps.push_back(UninstallerFixture::app("firefox-esr", "Firefox ESR", UninstallerFixture::package("firefox-esr"), "firefox-esr"));

    const OrphanedLeftoverScan scan = scanner().scan(apps, {});
    const auto groups = groupContents(scan, system.fixture.url());

    EXPECT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups.at("code"), (GroupContents{"Visual Studio Code", {"home/.config/Code", "home/.vscode"}}));
    EXPECT_EQ(groups.at("discord"), (GroupContents{"Discord", {"home/.config/discord"}}));
    EXPECT_EQ(groups.at("google-chrome-stable"),
              (GroupContents{"Google Chrome", {"home/.cache/google-chrome", "home/.config/google-chrome", "root/etc/default/google-chrome"}}));
    for (const OrphanedAppGroup& group : scan.groups) {
        for (const AppLeftoverItem& item : group.items) {
            EXPECT_EQ(item.safety, SafetyLevel::caution);
            EXPECT_FALSE(item.isSelectedByDefault);
        }
    }
}

TEST_F(OrphanedLeftoverScannerTest, AnEmptyApplicationListStopsTheScanWithItsWarning)
{
    // A genuine leftover, so the empty result below comes from the empty application list. With
    // nothing installed to compare against, everything found would look orphaned.
    system.fixture.file("home/.config/org.gone.Notes/a", 10);
    const OrphanedLeftoverScan empty = scanner().scan({}, {});
    EXPECT_THAT(empty.groups, IsEmpty());
    EXPECT_THAT(empty.warnings, ElementsAre(OrphanedLeftoverScanner::emptyListWarning));
}

// Stop or leaving the tab ends a scan that has begun before its next item: nothing more is
// walked, filed or measured.
TEST_F(OrphanedLeftoverScannerTest, AStopEndsTheScanBeforeItsNextItem)
{
    system.fixture.file("home/.config/org.gone.Notes/a", 10);
    system.fixture.file("home/snap/oldsnap/1/x", 10);
    system.fixture.file("home/.config/Code/x", 10);
    system.addPackage({.name = "gonepkg", .conffiles = {"/etc/gonepkg.conf"}, .state = "config-files"});
    // Shows first that a scan without a stop finds something here; otherwise the empty result
    // below would prove nothing.
    ASSERT_FALSE(scanner().scan(installed, {}).groups.empty());

    std::stop_source source;
    // The callback for known names asks for the stop, so the request arrives once the scan has
    // begun. The scan has to ask for those names before it files an item, or groups would be left
    // in the result.
    OrphanedLeftoverScanner::Collaborators collaborators{system.locations(), system.root, std::nullopt, true,
                                                         [&source] {
                                                             source.request_stop();
                                                             return QSet<QString>();
                                                         },
                                                         std::make_shared<PkgReceiptInspector>(system.root), {}, {}, {}, {}, {}};
    const OrphanedLeftoverScan stopped = OrphanedLeftoverScanner(collaborators).scan(installed, {}, source.get_token());
    EXPECT_THAT(stopped.groups, IsEmpty());
    // A stop is the user's wish and not a problem, so it leaves no warning behind.
    EXPECT_THAT(stopped.warnings, IsEmpty());
}

TEST_F(OrphanedLeftoverScannerTest, AnUnreadableFolderIsAWarningAndTheOthersAreStillScanned)
{
    system.fixture.file("home/.config/org.gone.Notes/a", 10);
    system.fixture.folder("home/.cache");
    system.fixture.setMode("home/.cache", 0);
    // Declared outside the block so that the result outlives the lowered privileges.
    OrphanedLeftoverScan scan;
    {
        // Lasts until the closing brace, so the usual rights are back before the folder's mode is
        // restored.
        const UnprivilegedScope unprivileged(system.fixture);
        if (!unprivileged.active())
            GTEST_SKIP() << "cannot leave the administrator's rights";
        scan = scanner().scan(installed, {});
    }
    system.fixture.setMode("home/.cache", 0755);
    ASSERT_EQ(scan.warnings.size(), 1u);
    EXPECT_TRUE(scan.warnings[0].startsWith("Cannot read ")) << scan.warnings[0].toStdString();
    // The one group is org.gone.Notes from .config, which the unreadable .cache must not hold
    // back.
    ASSERT_EQ(scan.groups.size(), 1u);
}
