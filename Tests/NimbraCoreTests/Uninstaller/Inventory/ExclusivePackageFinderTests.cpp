#include "NimbraCore/Uninstaller/Inventory/ExclusivePackageFinder.h"

#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Uninstaller/Leftovers/AppLeftoverMatcher.h"
#include "NimbraCore/Uninstaller/Removal/PackageRemovalPlanner.h"

#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

using OwnerKind = AppInstallOwner::Kind;

class ExclusivePackageFinderTest : public ::testing::Test {
protected:
    std::shared_ptr<ExclusivePackageFinder> finder()
    {
        const ProcessRunFunction runner = [this](const ProcessRunOptions& options, std::stop_token) {
            ++configReads;
            EXPECT_EQ(options.executableURL.path(), "/usr/bin/apt-config");
            return ProcessOutput{0, "APT::AutoRemove::SuggestsImportant \"false\";\n", {}};
        };
        return std::make_shared<ExclusivePackageFinder>(ExclusivePackageFinder::Collaborators{system.locations(), system.root, runner});
    }

    InstalledAppScan scan(const std::shared_ptr<ExclusivePackageFinder>& finder)
    {
        return InstalledAppScanner(system.locations(), system.root, {}, QStringLiteral("C"), finder).scan();
    }

    static const InstalledAppRecord& named(const InstalledAppScan& scan, const QString& owner)
    {
        const auto found = std::find_if(scan.records.begin(), scan.records.end(),
                                        [&](const InstalledAppRecord& record) { return record.owner.name == owner; });
        EXPECT_NE(found, scan.records.end()) << owner.toStdString();
        return *found;
    }

    void package(const QString& name, const std::string& fields = {}, const QString& entry = {}, const QString& source = {})
    {
        UninstallerFixture::Package record{
            .name = name, .files = {{"/usr/share/doc/" + name + "/copyright", 10}}, .source = source, .fields = fields};
        if (!entry.isEmpty()) {
            system.systemEntry(entry + ".desktop", UninstallerFixture::entry(entry, "/usr/bin/" + entry));
            record.files.emplace("/usr/share/applications/" + entry + ".desktop", 0);
        }
        system.addPackage(record);
    }

    UninstallerFixture system;
    int configReads = 0;
};

// The packages apt pulled in for the application alone go with it; one another kept package also
// needs, one installed by hand, one a suggestion would keep (not counted here) and one of the base
// system, which apt's autoremove would take but the administrator helper never does, stay.
TEST_F(ExclusivePackageFinderTest, DebianPackagesOnlyTheApplicationNeedsWithTheirSizes)
{
    package("player", "Depends: libplayer1, libshared, libmanual, libpolicy\nRecommends: player-data\nSuggests: player-extras\n", "player");
    system.addPackage({.name = "libpolicy", .priority = "important", .fields = "Installed-Size: 32\n"});
    package("libplayer1", "Installed-Size: 2048\nDepends: libcodec\n");
    package("libcodec", "Installed-Size: 512\n");
    package("player-data", "Installed-Size: 4096\n");
    package("player-extras", "Installed-Size: 64\n");
    package("libshared", "Installed-Size: 128\n");
    package("libmanual", "Installed-Size: 256\n");
    package("editor", "Depends: libshared\n", "editor");
    package("orphan", "Installed-Size: 999\n");
    system.markAutoInstalled({"libplayer1", "libcodec", "player-data", "player-extras", "libshared", "orphan", "libpolicy"});

    const auto exclusive = finder();
    const InstalledAppScan first = scan(exclusive);
    const InstalledAppRecord& player = named(first, "player");
    const auto listOf = [&](const char* name) { return system.root.appendingNative("var/lib/dpkg/info").appending(QString::fromLatin1(name) + ".list"); };
    EXPECT_EQ(player.exclusivePackages, (std::vector<ExclusivePackage>{{"libcodec", 512 * 1024, listOf("libcodec")},
                                                                       {"libplayer1", 2048 * 1024, listOf("libplayer1")},
                                                                       {"player-data", 4096 * 1024, listOf("player-data")}}));
    EXPECT_EQ(player.bytesWithExclusivePackages(), player.allocatedBytes + (512 + 2048 + 4096) * 1024);
    EXPECT_TRUE(named(first, "editor").exclusivePackages.empty());

    // Kept while nothing it rests on changes; made again once dpkg's status or apt's marks change,
    // and apt's configuration asked again only once its files change.
    (void)scan(exclusive);
    EXPECT_EQ(configReads, 1);
    system.markAutoInstalled({"libplayer1", "libcodec", "player-data", "player-extras", "libshared", "orphan", "libmanual", "libpolicy"});
    const InstalledAppScan marked = scan(exclusive);
    EXPECT_EQ(named(marked, "player").exclusivePackages.size(), 4u);
    package("tool", "Depends: libmanual\n", "tool");
    EXPECT_EQ(named(scan(exclusive), "player").exclusivePackages.size(), 3u);
    EXPECT_EQ(configReads, 1);
    system.fixture.fileWithContents("root/etc/apt/apt.conf.d/99local", "APT::AutoRemove::SuggestsImportant \"false\";\n");
    (void)scan(exclusive);
    EXPECT_EQ(configReads, 2);
}

// A package apt would take with the application that is another application of the list (its
// package, or the one installing its launcher) names that application, and so does a package only
// such an application needs besides; the application's figure leaves them out. A part of the
// application's own source that nothing else left needs stays its own.
TEST_F(ExclusivePackageFinderTest, PackagesOfOtherApplicationsNameThoseApplications)
{
    package("office-writer", "Depends: office-core, office-common, office-filters, libwriter\nRecommends: office-math\n", "writer",
            "office");
    package("office-math", "Installed-Size: 4096\nDepends: office-core, office-common\n", "math", "office");
    package("office-common", "Installed-Size: 2048\n", "startcenter", "office");
    package("office-core", "Installed-Size: 8192\n", {}, "office");
    package("office-filters", "Installed-Size: 256\n", {}, "office");
    package("libwriter", "Installed-Size: 512\n");
    system.markAutoInstalled({"office-math", "office-common", "office-core", "office-filters", "libwriter"});

    const InstalledAppScan found = scan(finder());
    const InstalledAppRecord& writer = named(found, "office-writer");
    const InstalledAppRecord& math = named(found, "office-math");
    const InstalledAppRecord& start = named(found, "office-common");
    const auto applicationsOf = [&](const char* name) {
        for (const ExclusivePackage& package : writer.exclusivePackages) {
            if (package.name == QLatin1String(name))
                return package.applications;
        }
        ADD_FAILURE() << name;
        return std::vector<ExclusivePackage::Application>{};
    };
    using App = ExclusivePackage::Application;
    EXPECT_EQ(writer.exclusivePackages.size(), 5u);
    EXPECT_TRUE(applicationsOf("libwriter").empty());
    EXPECT_TRUE(applicationsOf("office-filters").empty());
    EXPECT_EQ(applicationsOf("office-math"), (std::vector<App>{{math.pathKey, math.displayName, true}}));
    EXPECT_EQ(applicationsOf("office-common"),
              (std::vector<App>{{start.pathKey, start.displayName, true}, {math.pathKey, math.displayName, false}}));
    EXPECT_EQ(applicationsOf("office-core"), (std::vector<App>{{math.pathKey, math.displayName, false}}));
    EXPECT_EQ(writer.bytesWithExclusivePackages(), writer.allocatedBytes + (512 + 256) * 1024);
    EXPECT_EQ(writer.otherApplicationsPackageBytes(), (4096 + 2048 + 8192) * 1024);
    EXPECT_EQ(writer.otherApplications(), (std::vector<App>{{start.pathKey, start.displayName, true}, {math.pathKey, math.displayName, true}}));
}

// A mail program recommends its translations, which depend on it and were installed for it: apt's
// autoremove would take them once the program is gone, and apt removes them with it anyway. They
// stand among the packages apt removes with it only, and the figure is apt's: what dpkg records of
// each package the removal takes.
TEST_F(ExclusivePackageFinderTest, PackageThatNeedsTheApplicationStandsOnlyAmongThoseAptRemovesWithIt)
{
    package("mailer", "Installed-Size: 2322\nDepends: libmailer1\nRecommends: mailer-i18n\n", "mailer");
    package("mailer-i18n", "Installed-Size: 4442\nDepends: mailer (>= 1.0)\n");
    package("libmailer1", "Installed-Size: 897\n");
    system.markAutoInstalled({"mailer-i18n", "libmailer1"});
    const InstalledAppScan found = scan(finder());
    const InstalledAppRecord& mailer = named(found, "mailer");
    std::vector<QString> exclusive;
    for (const ExclusivePackage& package : mailer.exclusivePackages)
        exclusive.push_back(package.name);
    ASSERT_EQ(exclusive, (std::vector<QString>{"libmailer1", "mailer-i18n"}));

    std::vector<std::vector<std::string>> asked;
    const ProcessRunFunction apt = [&](const ProcessRunOptions& options, std::stop_token) {
        asked.push_back(options.arguments);
        return ProcessOutput{0, "Remv mailer-i18n [1.0-1]\nRemv mailer [1.0-1]\n", {}};
    };
    const AppRemovalPlan plan = PackageRemovalPlanner::plan(mailer, *found.owners, apt);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::count(asked.front().begin(), asked.front().end(), "mailer-i18n"), 0);
    ASSERT_EQ(plan.packages.size(), 1u);
    EXPECT_EQ(plan.packages.front().name, "mailer-i18n");
    EXPECT_TRUE(plan.takes(QStringLiteral("mailer-i18n")));
    // What apt frees: the two packages it removes, as dpkg records them.
    EXPECT_EQ(plan.removedBytes + plan.packageBytes(), (2322 + 4442) * 1024);
    const std::vector<ExclusivePackage> own = plan.onlyItsOwn(mailer.exclusivePackages);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own.front().name, "libmailer1");
    EXPECT_EQ(plan.bytesWithExclusivePackages(mailer), (2322 + 4442 + 897) * 1024);
}

// A suite's launchers, installed by other packages, run the program its metapackage is named
// after: one row, owned by the metapackage. Uninstalling it takes the metapackage and the packages
// of its launchers: the row counts their files, and what apt's autoremove then takes is reckoned
// with all of them gone (the core only they need), so that it never reads next to nothing.
TEST_F(ExclusivePackageFinderTest, SuiteRowOwnedByItsMetapackageCountsThePackagesOfItsLaunchers)
{
    const FileURL writerEntry = system.systemEntry("suite-writer.desktop", UninstallerFixture::entry("Suite Writer", "suite --writer"));
    system.systemEntry("suite-calc.desktop", UninstallerFixture::entry("Suite Calc", "suite --calc"));
    system.addPackage({.name = "suite", .files = {{"/usr/share/doc/suite/copyright", 10}},
                       .fields = "Depends: suite-writer, suite-calc\nInstalled-Size: 24\n"});
    system.addPackage({.name = "suite-writer", .files = {{"/usr/share/applications/suite-writer.desktop", 0},
                                                         {"/usr/lib/suite/writer.bin", 1 << 20}},
                       .source = "suite", .fields = "Depends: suite-core\nInstalled-Size: 1030\n"});
    system.addPackage({.name = "suite-calc", .files = {{"/usr/share/applications/suite-calc.desktop", 0},
                                                       {"/usr/lib/suite/calc.bin", 2 << 20}},
                       .source = "suite", .fields = "Depends: suite-core\nInstalled-Size: 2050\n"});
    system.addPackage({.name = "suite-core", .files = {{"/usr/lib/suite/core.bin", 4 << 20}}, .source = "suite",
                       .fields = "Installed-Size: 4100\n"});
    system.markAutoInstalled({"suite-core"});

    const InstalledAppScan found = scan(finder());
    const InstalledAppRecord& suite = named(found, "suite");
    EXPECT_EQ(std::count_if(found.records.begin(), found.records.end(),
                            [](const InstalledAppRecord& app) { return app.owner.name == QLatin1String("suite"); }),
              1);
    EXPECT_TRUE(suite.bundleURL == writerEntry || suite.otherLaunchers.size() == 1u);
    EXPECT_GE(suite.allocatedBytes, 3 << 20);
    EXPECT_LT(suite.allocatedBytes, 4 << 20);
    ASSERT_EQ(suite.exclusivePackages.size(), 1u);
    EXPECT_EQ(suite.exclusivePackages.front().name, "suite-core");
    EXPECT_TRUE(suite.exclusivePackages.front().applications.empty());
    EXPECT_EQ(suite.bytesWithExclusivePackages(), suite.allocatedBytes + 4100 * 1024);
}

// The runtime no other application or runtime of either installation uses goes with its
// application; a shared one, or one next to a ref whose metadata cannot be read, stays.
TEST_F(ExclusivePackageFinderTest, FlatpakRuntimeNothingElseUses)
{
    system.flatpak("org.example.Paint", false, UninstallerFixture::entry("Paint", "paint"), "2.0", "flathub", "org.example.Platform/x86_64/1");
    system.flatpak("org.example.Notes", true, UninstallerFixture::entry("Notes", "notes"), "2.0", "flathub", "org.example.Shared/x86_64/5");
    system.flatpak("org.example.Mail", true, UninstallerFixture::entry("Mail", "mail"), "2.0", "flathub", "org.example.Shared/x86_64/5");
    system.flatpakRuntime("org.example.Platform/x86_64/1", false, 40000);
    system.flatpakRuntime("org.example.Shared/x86_64/5", true, 30000);

    const InstalledAppScan found = scan(finder());
    const auto& paint = named(found, "org.example.Paint").exclusivePackages;
    ASSERT_EQ(paint.size(), 1u);
    EXPECT_EQ(paint[0].name, "org.example.Platform/x86_64/1");
    EXPECT_GE(paint[0].bytes, 40000);
    EXPECT_TRUE(named(found, "org.example.Notes").exclusivePackages.empty());

    // An SDK installed for the runtime keeps it.
    system.flatpakRuntime("org.example.Sdk/x86_64/1", false, 100, "org.example.Platform/x86_64/1");
    EXPECT_TRUE(named(scan(finder()), "org.example.Paint").exclusivePackages.empty());
    std::filesystem::remove_all(system.fixture.native("home/.local/share/flatpak/runtime/org.example.Sdk"));
    ASSERT_EQ(named(scan(finder()), "org.example.Paint").exclusivePackages.size(), 1u);
    system.fixture.fileWithContents("home/.local/share/flatpak/runtime/org.example.Other/x86_64/1/4567cdef/files/x", "");
    system.fixture.symlink("home/.local/share/flatpak/runtime/org.example.Other/x86_64/1/active", "4567cdef");
    EXPECT_TRUE(named(scan(finder()), "org.example.Paint").exclusivePackages.empty());
}

// Bases and content snaps only the snap uses go with it, through one another; nothing is told when
// some snap's description cannot be read.
TEST_F(ExclusivePackageFinderTest, SnapBasesAndContentNothingElseUses)
{
    system.snap("notes", "12", "5.0", UninstallerFixture::entry("Notes", "notes"),
                "base: core22\nplugs:\n  gnome-42-2204:\n    interface: content\n    default-provider: gnome-42-2204\n"
                "  gtk-3-themes:\n    default-provider: \"gtk-common-themes:gtk-3-themes\"\n");
    system.snap("chat", "3", "1.0", UninstallerFixture::entry("Chat", "chat"), "base: core20\n");
    system.snapWithoutLauncher("gnome-42-2204", "base: core22\nslots:\n  gnome-42-2204:\n    interface: content\n", 30000);
    system.snapWithoutLauncher("gtk-common-themes", "slots:\n  gtk-3-themes:\n    interface: content\n", 20000);
    system.snapWithoutLauncher("core22", "type: base\n", 10000);
    system.snapWithoutLauncher("core20", "type: base\n", 10000);
    system.snapWithoutLauncher("snapd", "type: snapd\n", 10000);

    const InstalledAppScan found = scan(finder());
    const auto& notes = named(found, "notes").exclusivePackages;
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].name, "core22");
    EXPECT_EQ(notes[1].name, "gnome-42-2204");
    EXPECT_EQ(notes[2].name, "gtk-common-themes");
    EXPECT_GE(notes[1].bytes, 30000);
    EXPECT_EQ(notes[0].place, system.root.appendingNative("snap/core22"));
    const auto& chat = named(found, "chat").exclusivePackages;
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0].name, "core20");

    std::filesystem::remove(system.fixture.native("root/snap/core20/7/meta/snap.yaml"));
    EXPECT_TRUE(named(scan(finder()), "notes").exclusivePackages.empty());
}

} // namespace

namespace {

// An editor in the shape of Debian's Vim: its launcher is kedit-common's, its program "kedit" a
// Debian alternative whose choices are kedit.basic (kedit) and kedit.gtk (kedit-gtk, installed by
// hand); the GUI's launcher is kedit-gui-common's and starts "gkedit", an alternative kedit.gtk
// alone provides. kedit-gtk depends on both launchers' packages, so apt takes it with either.
// A client with a launcher of its own (kedit-qt) depends on kedit.
void editorFamily(UninstallerFixture& system)
{
    system.systemEntry("kedit.desktop", UninstallerFixture::entry("KEdit", "kedit %F"));
    system.systemEntry("gkedit.desktop", UninstallerFixture::entry("GKEdit", "gkedit -f %F"));
    system.systemEntry("kedit-qt.desktop", UninstallerFixture::entry("KEdit-Qt", "kedit-qt -- %F"));
    system.addPackage({.name = "kedit-common", .files = {{"/usr/share/applications/kedit.desktop", 0}},
                       .source = "kedit", .fields = "Installed-Size: 250\n"});
    system.addPackage({.name = "kedit", .files = {{"/usr/bin/kedit.basic", 4096}}, .fields = "Depends: kedit-common, kedit-runtime\n"});
    system.addPackage({.name = "kedit-gui-common", .files = {{"/usr/share/applications/gkedit.desktop", 0}}, .source = "kedit"});
    system.addPackage({.name = "kedit-gtk", .files = {{"/usr/bin/kedit.gtk", 4096}}, .source = "kedit",
                       .fields = "Depends: kedit-common, kedit-gui-common, kedit-runtime, libgui\nInstalled-Size: 4600\n"});
    system.addPackage({.name = "kedit-runtime", .fields = "Installed-Size: 37000\n"});
    system.addPackage({.name = "libgui", .fields = "Installed-Size: 25000\n"});
    system.addPackage({.name = "kedit-qt", .files = {{"/usr/share/applications/kedit-qt.desktop", 0}, {"/usr/bin/kedit-qt", 4096}},
                       .fields = "Depends: kedit, libmsg\n"});
    system.addPackage({.name = "libmsg", .fields = "Installed-Size: 60\n"});
    system.markAutoInstalled({"kedit-common", "kedit-gui-common", "kedit-runtime", "libgui", "libmsg"});
    // As update-alternatives leaves them, written relative so that they stay below the fixture's root.
    system.fixture.symlink("root/usr/bin/kedit", "../../etc/alternatives/kedit");
    system.fixture.symlink("root/etc/alternatives/kedit", "../../usr/bin/kedit.gtk");
    system.fixture.symlink("root/usr/bin/gkedit", "../../etc/alternatives/gkedit");
    system.fixture.symlink("root/etc/alternatives/gkedit", "../../usr/bin/kedit.gtk");
    system.fixture.fileWithContents("root/var/lib/dpkg/alternatives/kedit",
                                    "auto\n/usr/bin/kedit\nkedit.1.gz\n/usr/share/man/man1/kedit.1.gz\n\n"
                                    "/usr/bin/kedit.basic\n30\n/usr/share/man/man1/kedit.basic.1.gz\n"
                                    "/usr/bin/kedit.gtk\n50\n\n\n");
    system.fixture.fileWithContents("root/var/lib/dpkg/alternatives/gkedit", "auto\n/usr/bin/gkedit\n\n/usr/bin/kedit.gtk\n50\n\n");
}

std::vector<QString> namesOf(const std::vector<ExclusivePackage::Application>& applications)
{
    std::vector<QString> names;
    for (const ExclusivePackage::Application& application : applications)
        names.push_back(application.displayName + (application.isItsPackage ? " (its package)" : ""));
    return names;
}

} // namespace

// What apt's remove takes along may be another application's package (KEdit-Qt's) or the only
// provider of another application's program (kedit-gtk for GKEdit, whose launcher stays): the
// packages that go name that application, and what only it needs is its, not the editor's own.
// Where another choice of the alternative stays (kedit.basic for KEdit), nothing is said.
TEST_F(ExclusivePackageFinderTest, ApplicationsWhoseProgramAptTakesAlongAreNamed)
{
    editorFamily(system);
    const InstalledAppScan found = scan(finder());
    const InstalledAppRecord& editor = named(found, "kedit");
    const InstalledAppRecord& gui = named(found, "kedit-gui-common");
    ASSERT_EQ(gui.startedPrograms.size(), 1u);
    EXPECT_EQ(gui.startedPrograms.front().path, "/usr/bin/gkedit");
    EXPECT_EQ(gui.startedPrograms.front().providers,
              (std::vector<InstalledAppRecord::StartedProgram::Provider>{{"/usr/bin/kedit.gtk", "kedit-gtk"}}));
    ASSERT_EQ(editor.startedPrograms.size(), 1u);
    EXPECT_EQ(editor.startedPrograms.front().providers.size(), 2u);

    std::map<QString, std::vector<QString>> exclusive;
    for (const ExclusivePackage& package : editor.exclusivePackages)
        exclusive[package.name] = namesOf(package.applications);
    EXPECT_EQ(exclusive, (std::map<QString, std::vector<QString>>{
                             {"kedit-gui-common", {"GKEdit (its package)"}}, {"kedit-runtime", {"GKEdit"}},
                             {"libgui", {"GKEdit"}}, {"libmsg", {"KEdit-Qt"}}}));
    EXPECT_EQ(editor.exclusivePackageBytes(), 0);
    // Without the editor's own package, GKEdit's uninstall takes kedit-gtk, and KEdit keeps kedit.basic.
    for (const ExclusivePackage& package : gui.exclusivePackages)
        EXPECT_TRUE(package.applications.empty()) << package.name.toStdString();

    const auto plannedFor = [&](const InstalledAppRecord& app, const char* removals) {
        const ProcessRunFunction apt = [&](const ProcessRunOptions&, std::stop_token) { return ProcessOutput{0, removals, {}}; };
        return PackageRemovalPlanner::plan(app, *found.owners, apt, {}, found.records);
    };
    const AppRemovalPlan plan =
        plannedFor(editor, "Remv kedit-qt [1.0-1]\nRemv kedit-gtk [1.0-1]\nRemv kedit [1.0-1]\nRemv kedit-common [1.0-1]\n");
    std::map<QString, std::vector<QString>> planned;
    for (const PlannedPackage& package : plan.packages)
        planned[package.name] = namesOf(package.applications);
    EXPECT_EQ(planned, (std::map<QString, std::vector<QString>>{
                           {"kedit-common", {}}, {"kedit-gtk", {"GKEdit"}}, {"kedit-qt", {"KEdit-Qt (its package)"}}}));
    const auto going = plan.goingApplications(editor.owner.name);
    ASSERT_EQ(going.size(), 2u); // in apt's order
    EXPECT_EQ(going[0].application.displayName, "KEdit-Qt");
    EXPECT_TRUE(going[0].application.isItsPackage);
    EXPECT_EQ(going[1].application.displayName, "GKEdit");
    EXPECT_EQ(going[1].packages, QStringList{"kedit-gtk"});

    const AppRemovalPlan guiPlan = plannedFor(gui, "Remv kedit-gtk [1.0-1]\nRemv kedit-gui-common [1.0-1]\n");
    EXPECT_TRUE(guiPlan.goingApplications(gui.owner.name).empty());

    // Once the editor went, GKEdit's launcher stays and its row says that its program is gone.
    EXPECT_TRUE(gui.missingPrograms.isEmpty());
    ASSERT_EQ(::unlink(system.root.appendingNative("usr/bin/gkedit").c_str()), 0);
    const InstalledAppScan after = scan(finder());
    EXPECT_EQ(named(after, "kedit-gui-common").missingPrograms, QStringList{"gkedit"});
    EXPECT_TRUE(named(after, "kedit").missingPrograms.isEmpty());
}

namespace {

// How a package only the application uses is offered: the commands that start its program,
// whether it is ticked, and its safety.
struct OfferedPackage {
    QStringList commands;
    bool ticked;
    SafetyLevel safety;
    friend bool operator==(const OfferedPackage&, const OfferedPackage&) = default;
    friend void PrintTo(const OfferedPackage& offered, std::ostream* os)
    {
        *os << offered.commands.join(u',').toStdString() << ' ' << offered.ticked << ' ' << int(offered.safety);
    }
};

} // namespace

// A player's interface packages put scripts on the search path that only start its program
// (qplayer runs /usr/bin/player -I qt): once the player goes they run nothing, so the packages only
// it uses that hold nothing but such commands go with it by default and say why. One with a
// command of its own besides stays unticked and names the script; one whose script starts another
// program, or one with no command, is as before; and while the program stays, nothing starts a
// program that goes.
TEST_F(ExclusivePackageFinderTest, PackagesWhoseCommandsOnlyStartTheProgramGoWithItByDefault)
{
    system.systemEntry("player.desktop", UninstallerFixture::entry("Player", "/usr/bin/player --started-from-file %U"));
    system.addPackage({.name = "player", .files = {{"/usr/share/applications/player.desktop", 0}},
                       .fields = "Depends: player-bin, player-qt, player-skins, player-tools, player-other, libplay\n"});
    system.addPackage({.name = "player-bin", .files = {{"/usr/bin/player", 4096}}, .source = "player"});
    const auto script = [&](const QString& package, const QString& command, const std::string& lines,
                            std::map<QString, std::int64_t> more = {}) {
        system.fixture.fileWithContents("root" + command, "#! /bin/sh\n" + lines);
        more.emplace(command, 0);
        system.addPackage({.name = package, .files = more, .source = "player"});
    };
    script("player-qt", "/usr/bin/qplayer", "exec /usr/bin/player -I \"qt\" \"$@\"\n");
    script("player-skins", "/usr/bin/splayer", "# the skinned interface\nexec player -I skins \"$@\"\n");
    script("player-tools", "/usr/bin/rplayer", "exec player --remote \"$@\"\n", {{"/usr/bin/player-probe", 4096}});
    script("player-other", "/usr/bin/xplayer", "exec /usr/bin/other-player \"$@\"\n");
    system.addPackage({.name = "libplay", .files = {{"/usr/lib/libplay.so.1", 4096}}});
    system.markAutoInstalled({"player-bin", "player-qt", "player-skins", "player-tools", "player-other", "libplay"});

    const InstalledAppScan found = scan(finder());
    const InstalledAppRecord& player = named(found, "player");
    ASSERT_EQ(player.programPackages.size(), 1u);
    const auto shownOf = [&](const InstalledAppRecord& app) {
        std::map<QString, OfferedPackage> shown;
        for (const AppLeftoverItem& item : AppLeftoverMatcher(system.locations(), system.root, nullptr).inspectApp(app, found.records).items) {
            if (item.isExclusivePackage())
                shown[item.displayName] = {item.commandsStartingProgram, item.isSelectedByDefault, item.safety};
        }
        return shown;
    };
    const std::map<QString, OfferedPackage> shown = shownOf(player);
    EXPECT_EQ(shown.at("player-qt"), (OfferedPackage{{"/usr/bin/qplayer"}, true, SafetyLevel::safe}));
    EXPECT_EQ(shown.at("player-skins"), (OfferedPackage{{"/usr/bin/splayer"}, true, SafetyLevel::safe}));
    EXPECT_EQ(shown.at("player-tools"), (OfferedPackage{{"/usr/bin/rplayer"}, false, SafetyLevel::caution}));
    EXPECT_EQ(shown.at("player-other"), (OfferedPackage{{}, false, SafetyLevel::caution}));
    EXPECT_EQ(shown.at("libplay"), (OfferedPackage{{}, false, SafetyLevel::caution}));

    // Its program kept, nothing of it goes: no command is left without it.
    InstalledAppRecord keeping = player;
    keeping.programPackages.clear();
    for (const auto& [name, item] : shownOf(keeping))
        EXPECT_EQ(item, (OfferedPackage{{}, false, SafetyLevel::caution})) << name.toStdString();
}
