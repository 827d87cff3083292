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
    EXPECT_EQ(Rules::rootGroupID("com.vendor.app.helper.agent"), "com.vendor.app");
    EXPECT_EQ(Rules::rootGroupID("com.vendor.app.helperkit"), "com.vendor.app");
    EXPECT_EQ(Rules::rootGroupID("com.vendor.app.plugin.core"), "com.vendor.app.plugin.core");
    EXPECT_EQ(Rules::rootGroupID("com.vendor.helper"), "com.vendor.helper");
    EXPECT_EQ(Rules::derivedDisplayName("com.vendor.photo-editor"), "Photo Editor");
    EXPECT_EQ(Rules::derivedDisplayName("com.vendor.notes.desktop"), "Notes");
    EXPECT_EQ(Rules::derivedDisplayName("org.vendor.big_app"), "Big App");
    EXPECT_EQ(Rules::derivedDisplayName("com.vendor.---"), "com.vendor.---");
    EXPECT_TRUE(Rules::matchesBidirectionally("com.vendor.app", "com.vendor.app.agent"));
    EXPECT_TRUE(Rules::matchesBidirectionally("com.vendor.app.agent", "com.vendor.app"));
    EXPECT_FALSE(Rules::matchesBidirectionally("com.vendor.app", "com.vendor.apps"));
    EXPECT_FALSE(Rules::matchesBidirectionally("ab.c", "ab.c.x"));
}

TEST(OrphanedLeftoverRules, NeverCallsOrphanedWhatTheDesktopKorvaneOrAnInstalledOrRunningAppOwns)
{
    const std::vector<InstalledAppRecord> installed{
        UninstallerFixture::app("org.example.Editor", "Editor"),
        UninstallerFixture::app("editor-snap_editor", "Snapped", {AppInstallOwner::Kind::flatpak, "org.example.Paint", false, {}, {}})};
    RunningAppsSnapshot running;
    running.apps.push_back({QStringLiteral("org.example.Live"), QStringLiteral("Live"), std::nullopt, std::nullopt});
    const QSet<QString> known{"org.example.hidden"};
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

class OrphanedLeftoverScannerTest : public UninstallTest {
protected:
    OrphanedLeftoverScanner scanner()
    {
        return OrphanedLeftoverScanner({system.locations(), system.root, QStringLiteral("com.korvane.app"), true,
                                        [this] { return known; }, std::make_shared<PkgReceiptInspector>(system.root),
                                        [this] { return openFiles; }, [this] { return extraExecutables; }});
    }

    const std::vector<InstalledAppRecord> installed{UninstallerFixture::app("org.example.Editor", "Editor")};
    QSet<QString> known;
};

TEST_F(OrphanedLeftoverScannerTest, GroupsWhatGoneApplicationsLeftAndLeavesOutWhatIsOwnedOrInUse)
{
    system.fixture.file("home/.config/org.gone.Notes/settings.ini", 4000);
    system.fixture.file("home/.cache/org.gone.Notes.helper/blob", 9000);
    system.fixture.file("home/.var/app/org.gone.Paint/data/big", 60000);
    system.fixture.file("home/.config/org.example.Editor/keep.ini", 100);
    system.fixture.file("home/.local/share/org.example.Hidden/db", 100);
    system.fixture.file("home/.local/share/org.gone.Busy/db", 100);
    system.fixture.file("home/.local/share/org.gone.Running/bin/tool", 100);
    system.fixture.file("home/.config/google-chrome/x", 100);
    system.fixture.file("home/.config/org.freedesktop.portal/x", 100);
    system.fixture.file("home/snap/oldsnap/1/x", 30000);
    system.fixture.file("home/snap/present/1/x", 300);
    known = {"org.example.hidden", "present"};
    openFiles = {system.fixture.url("home/.local/share/org.gone.Busy/db")};
    extraExecutables = {system.fixture.url("home/.local/share/org.gone.Running/bin/tool").path()};
    system.addPackage({.name = "gonepkg", .conffiles = {"/etc/gonepkg.conf"}, .state = "config-files"});
    system.addPackage({.name = "livepkg", .conffiles = {"/etc/livepkg.conf"}});

    const OrphanedLeftoverScan scan = scanner().scan(installed, {});

    std::vector<std::pair<QString, QString>> groups;
    for (const OrphanedAppGroup& group : scan.groups)
        groups.emplace_back(group.id, group.displayName);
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
    ASSERT_EQ(scan.warnings.size(), 1u) << "the running program's folder is refused with a warning";
    EXPECT_TRUE(scan.warnings[0].startsWith("Skipped ")) << scan.warnings[0].toStdString();
}

TEST_F(OrphanedLeftoverScannerTest, AnEmptyApplicationListStopsTheScanWithItsWarning)
{
    system.fixture.file("home/.config/org.gone.Notes/a", 10);
    const OrphanedLeftoverScan empty = scanner().scan({}, {});
    EXPECT_THAT(empty.groups, IsEmpty());
    EXPECT_THAT(empty.warnings, ElementsAre(OrphanedLeftoverScanner::emptyListWarning));
}

TEST_F(OrphanedLeftoverScannerTest, AnUnreadableFolderIsAWarningAndTheOthersAreStillScanned)
{
    system.fixture.file("home/.config/org.gone.Notes/a", 10);
    system.fixture.folder("home/.cache");
    system.fixture.setMode("home/.cache", 0);
    OrphanedLeftoverScan scan;
    {
        const UnprivilegedScope unprivileged(system.fixture);
        if (!unprivileged.active())
            GTEST_SKIP() << "cannot leave the administrator's rights";
        scan = scanner().scan(installed, {});
    }
    system.fixture.setMode("home/.cache", 0755);
    ASSERT_EQ(scan.warnings.size(), 1u);
    EXPECT_TRUE(scan.warnings[0].startsWith("Cannot read ")) << scan.warnings[0].toStdString();
    ASSERT_EQ(scan.groups.size(), 1u);
}
