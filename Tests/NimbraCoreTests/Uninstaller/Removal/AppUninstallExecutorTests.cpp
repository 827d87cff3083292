/*
 * Drives the uninstall executor against an invented system in a fixture folder and checks what it
 * reports, removes and leaves. An application goes by its own files, by its package manager or in
 * one administrator batch, and its leftovers in the home stay when it could not go. Leftovers of
 * applications no longer installed take a separate call. The base fixture plays the outside world:
 * it records plans, tool runs, trashed files and stopped services, and a test sets its answers
 * before calling executor(). The outcomes come back per item, and briefs() and wentToTrash()
 * shorten them for comparison.
 */
#include "NimbraCoreTests/Uninstaller/UninstallTestSupport.h"

#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"
#include "NimbraCore/Uninstaller/Removal/ConfigPurgeSelection.h"
#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"
#include "TestSupport/ItemReplacement.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The part of an outcome the tests compare. hasCandidate tells two kinds apart: it is false for
// the application's own outcome, which carries no candidate id, and true for a leftover or a
// package that goes along.
struct Brief {
    OutcomeStatus status;
    QString message;
    std::int64_t bytes;
    bool hasCandidate;
    friend bool operator==(const Brief&, const Brief&) = default;
    // GoogleTest finds this friend by argument-dependent lookup and uses it to print a failed
    // comparison; without it the struct would appear as raw bytes.
    friend void PrintTo(const Brief& b, std::ostream* os)
    {
        *os << int(b.status) << " \"" << b.message.toStdString() << "\" " << b.bytes << (b.hasCandidate ? " item" : " app");
    }
};

std::vector<Brief> briefs(const std::vector<CleanupItemOutcome>& outcomes)
{
    std::vector<Brief> out;
    // A missing message becomes an empty QString, so an expected {} matches an outcome without a
    // message as well as one with an empty message.
    for (const auto& outcome : outcomes)
        out.push_back({outcome.status, outcome.message.value_or(QString()), outcome.reclaimedBytes, outcome.candidateID.has_value()});
    return out;
}

// Which outcomes say their item went to the Trash, in order.
std::vector<bool> wentToTrash(const std::vector<CleanupItemOutcome>& outcomes)
{
    std::vector<bool> out;
    for (const auto& outcome : outcomes)
        out.push_back(outcome.wentToTrash());
    return out;
}

// What an uninstall's watch was told when a leftover began.
struct LeftoverStart {
    QString name;
    // Counts what the same call has already settled, the application included, so the first
    // leftover starts after 1 item.
    int settledItems;
    std::int64_t settledBytes;
    friend bool operator==(const LeftoverStart&, const LeftoverStart&) = default;
    friend void PrintTo(const LeftoverStart& s, std::ostream* os)
    {
        *os << s.name.toStdString() << " after " << s.settledItems << " items, " << s.settledBytes << " bytes";
    }
};

constexpr auto ok = OutcomeStatus::succeeded;
constexpr auto skip = OutcomeStatus::skipped;
constexpr auto fail = OutcomeStatus::failed;
constexpr auto halted = OutcomeStatus::stopped;

// Takes the record by value, so the caller's copy keeps its size. The size matters because a
// removed application is counted with the bytes of its record.
InstalledAppRecord withSize(InstalledAppRecord app, std::int64_t bytes)
{
    app.allocatedBytes = bytes;
    return app;
}

} // namespace

// Running is told by the files the application's launchers run (InstalledAppRecord::runningPlaces),
// never by a program's name: a copy of the program elsewhere is another application, and an
// interpreter is the application only while it runs the application's script.
TEST(AppUninstallRunning, KnowsAnApplicationByItsIdEntryOrTheFilesItRunsNeverByAName)
{
    // The list with the AppImage is owner.files. For an application installed by hand these files
    // are both what runs and what a removal takes.
    AppInstallOwner appImage{AppInstallOwner::Kind::userInstall, {}, false, {FileURL::fromPath("/home/u/Applications/Tool.AppImage")}, {}};
    const InstalledAppRecord tool = UninstallerFixture::app("org.example.Tool", "Tool", appImage, "Tool.AppImage",
                                                            FileURL::fromPath("/home/u/.local/share/applications/tool.desktop"));
    InstalledAppRecord editor = UninstallerFixture::app("org.example.Editor", "Editor", UninstallerFixture::package("scribe"), "scribe");
    // Three sorts of place: a program file, a script that an interpreter runs, and a folder that
    // covers the programs inside it. /usr/lib/scribe/program therefore matches
    // /usr/lib/scribe/program/scribe.bin, while /opt/scribe/vim.basic matches nothing.
    editor.runningPlaces = {FileURL::fromPath("/usr/bin/vim.basic"), FileURL::fromPath("/usr/share/scribe/scribe.py"),
                            FileURL::fromPath("/usr/lib/scribe/program")};
    InstalledAppRecord terminal = UninstallerFixture::app("debian-xterm", "XTerm", UninstallerFixture::package("xterm"), "xterm");
    terminal.otherLaunchers = {{"debian-uxterm", "UXTerm", FileURL::fromPath("/usr/share/applications/debian-uxterm.desktop"),
                                "uxterm", std::nullopt, {}},
                               {"xterm-root", "XTerm (as root)", FileURL::fromPath("/usr/share/applications/xterm-root.desktop"),
                                "pkexec", std::nullopt, {}}};
    // pkexec is the executable of the second extra launcher but is left out here, as it starts
    // other programs too. A running /usr/bin/pkexec must therefore not make XTerm count as
    // running.
    terminal.runningPlaces = {FileURL::fromPath("/usr/bin/xterm"), FileURL::fromPath("/usr/bin/uxterm")};
    // Builds a snapshot with one listed process at most. That process has the interpreter as its
    // executable and "x" as its name, so a match through it can come only from the id, entry or
    // script passed in.
    const auto running = [](std::optional<QString> id, std::optional<QString> entry, QSet<QString> paths,
                            std::optional<QString> script = std::nullopt) {
        RunningAppsSnapshot snapshot;
        // Cases that pass only paths leave apps empty, which shows that executablePaths alone is
        // enough to find an application running.
        if (id || entry || script) {
            RunningAppProcessInfo process{id, QStringLiteral("x"), entry ? std::optional(FileURL::fromPath(*entry)) : std::nullopt,
                                          FileURL::fromPath("/usr/bin/python3.11")};
            if (script)
                process.scriptURL = FileURL::fromPath(*script);
            snapshot.apps.push_back(process);
        }
        snapshot.executablePaths = std::move(paths);
        snapshot.holdsProcessTable = true;
        return snapshot;
    };
    // The records are held by reference, so they must outlive the table. Two rows differ from the
    // record in letter case alone, ORG.EXAMPLE.TOOL and Tool.desktop, and both must still match.
    const struct {
        const char* name;
        const InstalledAppRecord& app;
        RunningAppsSnapshot snapshot;
        bool expected;
    } cases[] = {
        {"id in another case", tool, running(QStringLiteral("ORG.EXAMPLE.TOOL"), {}, {}), true},
        {"its own entry", tool, running({}, QStringLiteral("/home/u/.local/share/applications/Tool.desktop"), {}), true},
        {"the AppImage itself", tool, running({}, {}, {QStringLiteral("/home/u/Applications/Tool.AppImage")}), true},
        {"the file an alternative leads to", editor, running({}, {}, {QStringLiteral("/usr/bin/vim.basic")}), true},
        {"another copy of the program", editor, running({}, {}, {QStringLiteral("/opt/scribe/vim.basic")}), false},
        {"a program of the launcher's name", editor, running({}, {}, {QStringLiteral("/usr/bin/scribe")}), false},
        {"a program beside its wrapper script", editor, running({}, {}, {QStringLiteral("/usr/lib/scribe/program/scribe.bin")}), true},
        {"the script an interpreter runs", editor, running({}, {}, {}, QStringLiteral("/usr/share/scribe/scribe.py")), true},
        {"another script of that name", editor, running({}, {}, {}, QStringLiteral("/home/u/scribe.py")), false},
        {"the interpreter alone", editor, running({}, {}, {QStringLiteral("/usr/bin/python3.11")}), false},
        {"another launcher's program", terminal, running({}, {}, {QStringLiteral("/usr/bin/uxterm")}), true},
        {"another launcher's entry", terminal, running({}, QStringLiteral("/usr/share/applications/debian-uxterm.desktop"), {}), true},
        {"another launcher's id", terminal, running(QStringLiteral("debian-uxterm"), {}, {}), true},
        {"another launcher's general launcher", terminal, running({}, {}, {QStringLiteral("/usr/bin/pkexec")}), false},
        {"nothing of it", tool, running(QStringLiteral("org.example.Other"), {}, {QStringLiteral("/usr/bin/other")}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppUninstallExecutor::isRunning(c.app, c.snapshot), c.expected) << c.name;
}

// An AppImage runs as the program its runtime mounted or extracted, from a folder of its own: the
// process is the image's application by the image it was told to run from; one whose image could
// not be told keeps every AppImage running (what cannot be read counts as running), yet no quit
// asks it, as it may be another application's.
TEST(AppUninstallRunning, AnAppImagesProgramIsItsApplicationWhereverItRunsFrom)
{
    AppInstallOwner appImage{AppInstallOwner::Kind::userInstall, {}, false, {FileURL::fromPath("/home/u/Applications/Tool.AppImage")}, {}};
    const InstalledAppRecord tool = UninstallerFixture::app("org.example.Tool", "Tool", appImage, "Tool.AppImage",
                                                            FileURL::fromPath("/home/u/.local/share/applications/tool.desktop"));
    const InstalledAppRecord editor = UninstallerFixture::app("org.example.Editor", "Editor", UninstallerFixture::package("scribe"), "scribe");
    // The executable lies in the runtime's mount folder and not at the image's own path, so
    // comparing executables cannot link the process to Tool.AppImage. Only appImageURL can do
    // that.
    const auto inner = [](std::optional<const char*> image, bool untold) {
        RunningAppProcessInfo process{std::nullopt, QStringLiteral("tool"), std::nullopt,
                                      FileURL::fromPath("/tmp/.mount_ToolAb12/usr/bin/tool")};
        if (image)
            process.appImageURL = FileURL::fromPath(*image);
        process.inUntoldAppImage = untold;
        return process;
    };
    // The third row is the reason for two separate expectations: with no known image, isRunning
    // answers true for Tool while isApplicationProcess answers false. In the other rows both
    // agree.
    const struct {
        const char* name;
        const InstalledAppRecord& app;
        RunningAppProcessInfo process;
        bool running;
        bool quitAsks;
    } cases[] = {
        {"its image's program", tool, inner("/home/u/Applications/Tool.AppImage", false), true, true},
        {"another image's program", tool, inner("/home/u/Applications/Other.AppImage", false), false, false},
        {"a program of an image that cannot be told", tool, inner(std::nullopt, true), true, false},
        {"the same, for an application of a package", editor, inner(std::nullopt, true), false, false},
    };
    for (const auto& c : cases) {
        RunningAppsSnapshot snapshot;
        snapshot.apps = {c.process};
        snapshot.executablePaths = {c.process.executableURL->path()};
        snapshot.holdsProcessTable = true;
        EXPECT_EQ(AppUninstallExecutor::isRunning(c.app, snapshot), c.running) << c.name;
        EXPECT_EQ(AppUninstallExecutor::isApplicationProcess(c.app, c.process), c.quitAsks) << c.name;
    }
}

// Adds a ready application installed by hand. The inherited members hold the state of a test:
// plans, trashed, bootedOut and tools collect what the executor asked for, while answer,
// toolOutput, extraExecutables, processTable, openFiles and configItems decide what it is told.
// The collecting lists carry over from one call to the next, so a test that counts them per call
// clears them first.
class AppUninstallExecutorTest : public UninstallTest {
protected:
    // An AppImage in ~/Applications with its launcher in the user's own folder.
    InstalledAppRecord handInstalled()
    {
        // Both files are really created, so a test can call this again to bring the application
        // back after a removal. The launcher's text contains the image's path, so the image has to
        // come first.
        const FileURL image = system.fixture.file("home/Applications/Tool.AppImage", 4096);
        const FileURL entry = system.userEntry("tool.desktop", UninstallerFixture::entry("Tool", image.path()));
        AppInstallOwner owner{AppInstallOwner::Kind::userInstall, {}, false, {image}, {}};
        return withSize(UninstallerFixture::app("tool", "Tool", owner, "Tool.AppImage", entry), 4096);
    }
};

TEST_F(AppUninstallExecutorTest, RemovesAHandInstalledApplicationWithItsLeftoversAndNothingElse)
{
    const InstalledAppRecord app = handInstalled();
    system.fixture.file("home/.config/tool/settings.ini", 300);
    system.fixture.file("home/.config/systemd/user/tool-sync.service", 50);
    // toolbox and Other.AppImage are bystanders: one only starts with the application's name, the
    // other lies in the same folder as its image. Neither is passed as a leftover, so both have to
    // stay.
    system.fixture.file("home/.config/toolbox/keep.ini", 10);
    system.fixture.file("home/Applications/Other.AppImage", 10);
    const std::vector<AppLeftoverItem> leftovers{leftover(system.fixture.url("home/.config/tool"), 300),
                                                 leftover(system.fixture.url("home/.config/systemd/user/tool-sync.service"), 50)};

    // The third argument chooses deletion for good; false would send the items to the Trash.
    const auto outcomes = executor().uninstall(app, leftovers, true, {}, {}, true);

    // The image and its launcher are two files but give one outcome, counted with the record's
    // 4096 bytes.
    EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{ok, "Deleted", 4096, false}, Brief{ok, {}, 300, true}, Brief{ok, {}, 50, true}));
    EXPECT_THAT(wentToTrash(outcomes), ElementsAre(false, false, false));
    EXPECT_EQ(outcomes[0].url, app.bundleURL);
    // Outcome 0 is the application, so in this call leftover i is answered at i + 1.
    EXPECT_EQ(outcomes[1].candidateID, leftovers[0].id);
    for (const char* gone : {"home/Applications/Tool.AppImage", "home/.local/share/applications/tool.desktop",
                             "home/.config/tool", "home/.config/systemd/user/tool-sync.service"})
        EXPECT_FALSE(exists(gone)) << gone;
    EXPECT_TRUE(exists("home/.config/toolbox/keep.ini"));
    EXPECT_TRUE(exists("home/Applications/Other.AppImage"));
    // Only the unit file leads to a service being stopped; the settings folder does not.
    EXPECT_THAT(bootedOut, ElementsAre(leftovers[1].url));
    EXPECT_THAT(plans, IsEmpty());
}

// What the search offers of the home folder itself, the removal takes: the program's own
// dot-folder, and a removed package's; any other dot-folder stays.
TEST_F(AppUninstallExecutorTest, AProgramsOwnDotFolderGoesWithItAndNoOtherDotFolderDoes)
{
    const InstalledAppRecord app = handInstalled();
    system.fixture.file("home/.tool/state", 300);
    system.fixture.file("home/.toolbox/keep", 10);
    system.fixture.file("home/.claws-mail/accountrc", 20);
    system.fixture.file("home/.gone/keep", 10);
    // .toolbox is passed on purpose although it is not the program's folder. The executor has to
    // judge the place itself and answer with a skip, instead of relying on whoever listed it.
    const std::vector<AppLeftoverItem> leftovers{leftover(system.fixture.url("home/.tool"), 300),
                                                 leftover(system.fixture.url("home/.toolbox"), 10)};

    const auto outcomes = executor().uninstall(app, leftovers, true, {}, {}, true);

    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[1].status, ok) << outcomes[1].message.value_or(QString()).toStdString();
    EXPECT_EQ(outcomes[2].status, skip);
    EXPECT_FALSE(exists("home/.tool"));
    EXPECT_TRUE(exists("home/.toolbox/keep"));

    AppLeftoverItem removed = leftover(system.fixture.url("home/.claws-mail"), 20);
    // For an orphan the match kind decides whether a dot-folder directly in the home may go:
    // removedPackage and uninstalledApp allow it here, orphanedBundleID does not.
    removed.matchKind = LeftoverMatchKind::removedPackage;
    system.fixture.file("home/.prattle/state", 30);
    AppLeftoverItem uninstalled = leftover(system.fixture.url("home/.prattle"), 30);
    uninstalled.matchKind = LeftoverMatchKind::uninstalledApp;
    AppLeftoverItem unrecorded = leftover(system.fixture.url("home/.gone"), 10);
    unrecorded.matchKind = LeftoverMatchKind::orphanedBundleID;
    const auto orphans = executor().removeOrphanedLeftovers({removed, uninstalled, unrecorded}, true, {});
    EXPECT_THAT(briefs(orphans), ElementsAre(Brief{ok, {}, 20, true}, Brief{ok, {}, 30, true},
                                             Brief{skip, AppUninstallExecutor::orphanPlaceMessage, 0, true}));
    EXPECT_FALSE(exists("home/.claws-mail"));
    EXPECT_FALSE(exists("home/.prattle"));
    EXPECT_TRUE(exists("home/.gone/keep"));
}

TEST_F(AppUninstallExecutorTest, MovesToTheTrashTheProgramFirstAndItsLauncherLast)
{
    const InstalledAppRecord app = handInstalled();
    const auto outcomes = executor().uninstall(app, {}, false, {}, {}, true);
    EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{ok, "Moved to Trash", 4096, false}));
    EXPECT_THAT(wentToTrash(outcomes), ElementsAre(true));
    // ElementsAre fixes the order as well as the content. bundleURL is the launcher entry here,
    // and the program is the first of owner.files.
    EXPECT_THAT(trashed, ElementsAre(app.owner.files.front(), app.bundleURL));
}

TEST_F(AppUninstallExecutorTest, AnApplicationAlreadyGoneIsSkippedWithoutBytesWhileItsLeftoversStillGo)
{
    InstalledAppRecord app = handInstalled();
    // The record is made first and the files are removed afterwards, which leaves a record that
    // has gone stale since the scan.
    std::filesystem::remove(app.bundleURL.native());
    std::filesystem::remove(app.owner.files.front().native());
    system.fixture.file("home/.cache/tool/blob", 200);

    const auto outcomes = executor().uninstall(app, {leftover(system.fixture.url("home/.cache/tool"), 200)}, true, {}, {}, true);

    // The record still says 4096 bytes, but this call freed nothing of the application, so 0 is
    // counted. A skip for this reason does not hold the leftovers back, unlike a skip for a
    // protected or running application.
    EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{skip, "Already removed.", 0, false}, Brief{ok, {}, 200, true}));
    EXPECT_FALSE(exists("home/.cache/tool"));
}

TEST_F(AppUninstallExecutorTest, ProtectedOrRunningApplicationsAreRefusedWithEveryLeftoverUntouched)
{
    InstalledAppRecord app = handInstalled();
    system.fixture.file("home/.config/tool/settings.ini", 300);
    const std::vector<AppLeftoverItem> leftovers{leftover(system.fixture.url("home/.config/tool"), 300)};

    app.isProtected = true;
    // The leftover is answered with the application's own reason, so it still gets an outcome
    // although nothing was tried on it.
    EXPECT_THAT(briefs(executor().uninstall(app, leftovers, true, {}, {}, true)),
                ElementsAre(Brief{skip, "Tool is a protected system app.", 0, false},
                            Brief{skip, "Tool is a protected system app.", 0, true}));
    app.isProtected = false;
    // The capture adds what started after the caller's snapshot.
    extraExecutables = {app.owner.files.front().path()};
    EXPECT_THAT(briefs(executor().uninstall(app, leftovers, true, {}, {}, true)),
                ElementsAre(Brief{skip, "Tool is running. Quit it first.", 0, false},
                            Brief{skip, "Tool is running. Quit it first.", 0, true}));
    EXPECT_TRUE(exists("home/Applications/Tool.AppImage"));
    EXPECT_TRUE(exists("home/.config/tool/settings.ini"));
}

// Another user's run of the application keeps its files busy as the user's own does: the running
// check reads every user's processes, and an application only another user runs stays, with its
// leftovers.
TEST_F(AppUninstallExecutorTest, AnApplicationOnlyAnotherUserRunsIsRunningAsWell)
{
    const InstalledAppRecord app = handInstalled();
    system.fixture.file("home/.config/tool/settings.ini", 300);
    const std::vector<AppLeftoverItem> leftovers{leftover(system.fixture.url("home/.config/tool"), 300)};
    // The entry holds a process id, the executable and the owner's user id. Adding 1 to the test's
    // own id gives a user who is certainly someone else.
    processTable = {{4242, app.owner.files.front().path(), ::getuid() + 1}};

    EXPECT_THAT(briefs(executor().uninstall(app, leftovers, true, {}, {}, true)),
                ElementsAre(Brief{skip, "Tool is running. Quit it first.", 0, false},
                            Brief{skip, "Tool is running. Quit it first.", 0, true}));
    EXPECT_TRUE(exists("home/Applications/Tool.AppImage"));
    EXPECT_TRUE(exists("home/.config/tool/settings.ini"));
}

TEST_F(AppUninstallExecutorTest, APackageGoesOnlyThroughItsManagerInOneBatchWithAdministratorItemsAndItsPurge)
{
    const FileURL entry = system.systemEntry("scribble.desktop", UninstallerFixture::entry("Scribble", "scribble"));
    const InstalledAppRecord app = withSize(UninstallerFixture::app("scribble", "Scribble", UninstallerFixture::package("scribble"),
                                                                    "scribble", entry), 7000);
    const FileURL unit = system.fixture.file("root/etc/systemd/system/scribble-sync.service", 20);
    // The file is created, but the folder around it is what gets used: conf is etc/scribble below
    // the fixture's root.
    const FileURL conf = system.fixture.file("root/etc/scribble/scribble.conf", 10).deletingLastComponent();
    system.fixture.file("home/.config/scribble/state", 30);
    // Tells the executor which configuration items the package still has. The only one is also
    // chosen below, so the whole configuration may be purged.
    configItems["scribble"] = {conf};
    // The third argument of leftover() marks an item that needs the administrator.
    const std::vector<AppLeftoverItem> leftovers{leftover(system.fixture.url("home/.config/scribble"), 30),
                                                 leftover(unit, 20, true), configItem(conf, "scribble")};

    // The fifth argument names the packages whose configuration is asked to be purged along with
    // the removal.
    const auto outcomes = executor().uninstall(app, leftovers, true, {}, {"scribble"}, true);

    // One plan means one approval: the package, the unit file and the purge must not each ask the
    // user separately.
    ASSERT_EQ(plans.size(), 1u);
    const PrivilegedUninstallPlan& plan = plans.front();
    EXPECT_EQ(plan.bundlePackage, (PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::debian, "scribble"}));
    EXPECT_EQ(plan.removeBundleURL, entry);
    // The unit is both stopped and removed, so it appears in two lists of the plan.
    EXPECT_THAT(plan.bootoutSystem, ElementsAre(unit));
    ASSERT_EQ(plan.removeTargets.size(), 1u);
    EXPECT_EQ(plan.removeTargets.front().url, unit);
    // The configuration folder is kept out of removeTargets. It goes by the purge of the package
    // named in forgetPkgIDs, and as a purge target it still gets an outcome of its own.
    ASSERT_EQ(plan.purgeTargets.size(), 1u);
    EXPECT_EQ(plan.purgeTargets.front().url, conf);
    EXPECT_EQ(plan.forgetPkgIDs, QStringList{"scribble"});
    // The order is not that of the input: the home folder came first in leftovers but is answered
    // last, after the items of the administrator's batch. Pairing outcomes with leftovers must
    // therefore go by candidateID and not by position.
    EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{ok, "Removed (Admin)", 7000, false}, Brief{ok, "Removed (Admin)", 20, true},
                                              Brief{ok, "Removed (Admin)", 10, true}, Brief{ok, {}, 30, true}));
    EXPECT_EQ(outcomes[0].displayName, "Scribble");
    EXPECT_TRUE(exists("root/etc/scribble/scribble.conf")) << "configuration files only go by the purge";
    EXPECT_FALSE(exists("home/.config/scribble"));
}

TEST_F(AppUninstallExecutorTest, ASnapGoesThroughSnapAndOnePackageAlreadyGoneStillLetsTheLeftoversGo)
{
    const FileURL entry = system.systemEntry("notes_notes.desktop", UninstallerFixture::entry("Notes", "notes"),
                                             "var/lib/snapd/desktop/applications");
    const InstalledAppRecord app = withSize(UninstallerFixture::app("notes_notes", "Notes",
                                                                    {AppInstallOwner::Kind::snap, "notes", true, {}, {}}, "notes", entry), 900);
    system.fixture.file("home/snap/notes/1/data", 40);
    // Plays a run in which the package was already gone: removals(plan) lists what the plan
    // removes, and each of them gets the same skipped outcome.
    answer = [](const PrivilegedUninstallPlan& plan) {
        return PrivilegedUninstallRunner::uniformOutcomes(PrivilegedUninstallRunner::removals(plan), OutcomeStatus::skipped,
                                                          QStringLiteral("Already gone."));
    };

    const auto outcomes = executor().uninstall(app, {leftover(system.fixture.url("home/snap/notes"), 40)}, false, {}, {}, true);

    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans.front().bundlePackage, (PrivilegedPackageRemoval{PrivilegedPackageRemoval::Manager::snap, "notes"}));
    // The batch's "Already gone." is reported as "Already removed.", and this skip lets the snap's
    // folder in the home go, just as it does for an application whose files are already gone.
    EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{skip, "Already removed.", 0, false}, Brief{ok, {}, 40, true}));
    EXPECT_THAT(wentToTrash(outcomes), ElementsAre(false, true));
}

// Chosen packages only the application needs go in the approved batch with the application, never
// by path and never to the Trash; each is answered on its own, with what it freed.
TEST_F(AppUninstallExecutorTest, PackagesOnlyTheApplicationNeedsGoInItsPackageManagersRun)
{
    const FileURL entry = system.systemEntry("scribble.desktop", UninstallerFixture::entry("Scribble", "scribble"));
    const InstalledAppRecord app = withSize(UninstallerFixture::app("scribble", "Scribble", UninstallerFixture::package("scribble"),
                                                                    "scribble", entry), 7000);
    // The library's place is the file list dpkg keeps for it. It stands for the package and must
    // not itself be deleted, which a later check confirms.
    const FileURL list = system.fixture.file("root/var/lib/dpkg/info/libscribble1.list", 10);
    const AppLeftoverItem library = AppLeftoverItem::exclusivePackage({"libscribble1", 50000, list}, AppInstallOwner::Kind::debianPackage);
    system.fixture.file("home/.cache/scribble/x", 30);

    const auto outcomes = executor().uninstall(app, {library, leftover(system.fixture.url("home/.cache/scribble"), 30)}, false, {}, {}, true);

    ASSERT_EQ(plans.size(), 1u);
    ASSERT_EQ(plans.front().exclusivePackages.size(), 1u);
    // The package sits in a list apart from removeTargets, since it must go by name through the
    // package manager and not by path.
    EXPECT_EQ(plans.front().exclusivePackages.front().id, library.id);
    EXPECT_THAT(plans.front().removeTargets, IsEmpty());
    EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{ok, "Removed (Admin)", 7000, false}, Brief{ok, "Removed (Admin)", 50000, true},
                                              Brief{ok, {}, 30, true}));
    EXPECT_THAT(trashed, ElementsAre(system.fixture.url("home/.cache/scribble")));
    EXPECT_TRUE(exists("root/var/lib/dpkg/info/libscribble1.list"));

    // An application installed by hand has no package manager to take packages with it.
    const FileURL image = system.fixture.file("home/Applications/Tool.AppImage", 100);
    AppInstallOwner byHand{AppInstallOwner::Kind::userInstall, {}, false, {image}, {}};
    const FileURL toolEntry = system.userEntry("tool.desktop", UninstallerFixture::entry("Tool", image.path()));
    // plans still holds the batch of the first part, so it is emptied before the next call is
    // judged.
    plans.clear();
    const auto handOutcomes = executor().uninstall(UninstallerFixture::app("tool", "Tool", byHand, "Tool.AppImage", toolEntry),
                                                   {library}, false, {}, {}, true);
    EXPECT_THAT(plans, IsEmpty());
    ASSERT_EQ(handOutcomes.size(), 2u);
    EXPECT_EQ(handOutcomes[1].status, skip);
    EXPECT_EQ(handOutcomes[1].message, "Removed only together with its application.");
}

// The packages apt removes with the application's own, as its confirmation listed them, go in its
// one run and are answered each on its own; the application counts as removed only once its
// launcher went, which a metapackage's removal alone never takes.
TEST_F(AppUninstallExecutorTest, ThePackagesTheConfirmationListedGoWithTheApplicationWhichGoesOnlyWithItsLauncher)
{
    const FileURL entry = system.systemEntry("suite-writer.desktop", UninstallerFixture::entry("Writer", "suite --writer"));
    const InstalledAppRecord app = withSize(UninstallerFixture::app("suite-writer", "Writer", UninstallerFixture::package("suite"),
                                                                    "suite", entry), 61000);
    AppRemovalPlan confirmed;
    // This total equals the application's size, while the two packages keep larger figures of
    // their own. The outcomes below report 61000, 2000000 and 5000000 as given and do not adjust
    // one to another.
    confirmed.removedBytes = 61000;
    confirmed.packages = {{QUuid::createUuid(), "suite-writer", 2000000, entry, system.fixture.url("root/var/lib/dpkg/info/suite-writer.list")},
                          {QUuid::createUuid(), "suite-core", 5000000, std::nullopt, system.fixture.url("root/var/lib/dpkg/info/suite-core.list")}};

    // A package only it uses that apt removes with it anyway goes once, as one of those.
    const AppLeftoverItem core = AppLeftoverItem::exclusivePackage({"suite-core", 5000000, confirmed.packages[1].place},
                                                                    AppInstallOwner::Kind::debianPackage);
    // core names the same package as confirmed.packages[1]. Passed both ways it must yield one
    // outcome, so three come back in all: the application, suite-writer and suite-core.
    const auto outcomes = executor().uninstall(app, {core}, false, {}, {}, true, {}, confirmed);

    ASSERT_EQ(plans.size(), 1u);
    EXPECT_THAT(plans.front().exclusivePackages, IsEmpty());
    EXPECT_EQ(plans.front().packagesAlongside, confirmed.packages);
    EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{ok, "Removed (Admin)", 61000, false}, Brief{ok, "Removed (Admin)", 2000000, true},
                                              Brief{ok, "Removed (Admin)", 5000000, true}));
    // The outcome carries the id from the confirmation's list, so a caller can tie it to the
    // package shown there.
    EXPECT_EQ(outcomes[1].candidateID, confirmed.packages[0].id);

    // Without them, the metapackage goes and the launcher another package installs stays.
    const FileURL calc = system.systemEntry("suite-calc.desktop", UninstallerFixture::entry("Calc", "suite --calc"));
    const InstalledAppRecord calcApp = withSize(UninstallerFixture::app("suite-calc", "Calc", UninstallerFixture::package("suite"),
                                                                        "suite", calc), 61000);
    // Reports success for the package but leaves the launcher file in place, as removing the
    // metapackage alone would.
    answer = [](const PrivilegedUninstallPlan& plan) {
        return PrivilegedUninstallRunner::uniformOutcomes(PrivilegedUninstallRunner::removals(plan), OutcomeStatus::succeeded,
                                                          QStringLiteral("Removed (Admin)"));
    };
    // A reported success is not enough: the launcher still exists after the run, so the outcome
    // turns into a failure with 0 bytes in spite of the recorded 61000.
    EXPECT_THAT(briefs(executor().uninstall(calcApp, {}, false, {}, {}, true)),
                ElementsAre(Brief{fail, "Its package went, but another package still installs its launcher: the app stays installed.", 0, false}));

    // A launcher a package of the base system installs was said to stay (vim-common's of Vim):
    // its application went all the same.
    InstalledAppRecord baseLauncher = calcApp;
    // Pairs the launcher with the package that keeps it. With this entry, the same answer and the
    // same file left on disk count as success.
    baseLauncher.stayingLaunchers = {{calc, "suite-common"}};
    EXPECT_THAT(briefs(executor().uninstall(baseLauncher, {}, false, {}, {}, true)),
                ElementsAre(Brief{ok, "Removed (Admin)", 61000, false}));
}

// A Flatpak's runtime goes in the application's own flatpak run while no other Flatpak uses it; once
// another does, nothing is run.
TEST_F(AppUninstallExecutorTest, AFlatpaksRuntimeGoesInItsRunOnlyWhileNothingElseUsesIt)
{
    // The last argument is the runtime the application runs on. The same reference names the
    // leftover below, which ties the two together.
    system.flatpak("org.example.Paint", false, UninstallerFixture::entry("Paint", "paint"), "2.0", "flathub", "org.example.Platform/x86_64/1");
    const FileURL runtime = system.flatpakRuntime("org.example.Platform/x86_64/1", false, 4000);
    const InstalledAppRecord app = UninstallerFixture::app("org.example.Paint", "Paint",
                                                           {AppInstallOwner::Kind::flatpak, "org.example.Paint", false, {}, {}}, "paint");
    const AppLeftoverItem platform = AppLeftoverItem::exclusivePackage({"org.example.Platform/x86_64/1", 4000, runtime},
                                                                       AppInstallOwner::Kind::flatpak);

    auto outcomes = executor().uninstall(app, {platform}, false, {}, {}, true);
    ASSERT_EQ(tools.size(), 1u);
    // The runtime follows the application in the same command, with runtime/ in front of its
    // reference.
    EXPECT_THAT(tools.front().arguments, ElementsAre("uninstall", "--user", "--noninteractive", "org.example.Paint",
                                                     "runtime/org.example.Platform/x86_64/1"));
    ASSERT_EQ(outcomes.size(), 2u);
    // The tool run is only recorded and deletes nothing, so the runtime is still on disk. Success
    // is judged by what is left there and not by the tool's exit alone.
    EXPECT_EQ(outcomes[1].status, fail) << "the runtime is still there";

    tools.clear();
    // A second Flatpak on the same runtime appears after the leftover was made, so whether the
    // runtime is still unshared has to be checked again at removal time.
    system.flatpak("org.example.Notes", true, UninstallerFixture::entry("Notes", "notes"), "2.0", "flathub", "org.example.Platform/x86_64/1");
    outcomes = executor().uninstall(app, {platform}, false, {}, {}, true);
    EXPECT_THAT(tools, IsEmpty());
    // The whole run is dropped and not only the runtime: the application fails with the reason,
    // and the runtime is skipped because the application stayed.
    EXPECT_THAT(briefs(outcomes),
                ElementsAre(Brief{fail, "Nothing was removed: no longer needed only by this app: org.example.Platform/x86_64/1.", 0, false},
                            Brief{skip, "Not attempted: the application could not be removed.", 0, true}));
}

// The real runner with a pkexec the test plays: what the user does with the dialog becomes outcomes,
// and nothing of the user's own is touched when the application itself did not go.
TEST_F(AppUninstallExecutorTest, ADismissedOrRefusedApprovalIsAnOutcomeAndLeavesEverythingInPlace)
{
    const FileURL entry = system.systemEntry("scribble.desktop", UninstallerFixture::entry("Scribble", "scribble"));
    const InstalledAppRecord app = UninstallerFixture::app("scribble", "Scribble", UninstallerFixture::package("scribble"), "scribble", entry);
    system.fixture.file("home/.config/scribble/state", 30);
    const std::vector<AppLeftoverItem> leftovers{leftover(system.fixture.url("home/.config/scribble"), 30)};
    // pkexec exits with 126 when the user dismisses the dialog and with 127 when approval is
    // refused or cannot be obtained. The two rows with 127 therefore differ only by their error
    // text: "Not authorized" counts as cancelled, a missing authentication agent as a failure.
    const struct {
        int exit;
        const char* stderrText;
        OutcomeStatus status;
        QString message;
    } cases[] = {
        {126, "", skip, "Administrator authorization was cancelled."},
        {127, "Error executing command as another user: Not authorized", skip, "Administrator authorization was cancelled."},
        {127, "Error executing command as another user: No authentication agent found.", fail,
         PrivilegedUninstallRunner::cannotAskForPackageMessage},
    };
    for (const auto& c : cases) {
        system.fixture.folder("tmp");
        // The environment supplies the process call, the helper's place and a folder for temporary
        // files, so no real pkexec is started.
        PrivilegedUninstallRunner::Environment environment{
            [&](const ProcessRunOptions&, std::stop_token) { return ProcessOutput{c.exit, {}, QString::fromUtf8(c.stderrText)}; },
            [&] { return PrivilegedHelperLocator::Lookup{system.fixture.url("helper"), {}}; }, system.fixture.url("tmp"), 1000};
        // The environment is copied into answer, but its first function holds c by reference.
        // answer is set anew in each pass and used only inside it, while c is still in scope.
        answer = [environment](const PrivilegedUninstallPlan& plan) { return PrivilegedUninstallRunner::run(plan, environment); };

        const auto outcomes = executor().uninstall(app, leftovers, true, {}, {}, true);

        // A cancelled approval and a failed one hold the home leftover back alike, with the same
        // message.
        EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{c.status, c.message, 0, false},
                                                  Brief{skip, "Not attempted: the application could not be removed.", 0, true}))
            << c.stderrText;
        EXPECT_TRUE(exists("home/.config/scribble/state"));
    }
}

TEST_F(AppUninstallExecutorTest, AFlatpakIsUninstalledFromItsOwnInstallation)
{
    // The flag in the owner is the only difference between the two records: false means the user's
    // installation, true the system's.
    const InstalledAppRecord user = UninstallerFixture::app("org.example.Paint", "Paint",
                                                            {AppInstallOwner::Kind::flatpak, "org.example.Paint", false, {}, {}}, "paint");
    const InstalledAppRecord systemWide = UninstallerFixture::app("org.example.Paint", "Paint",
                                                                  {AppInstallOwner::Kind::flatpak, "org.example.Paint", true, {}, {}}, "paint");
    EXPECT_EQ(AppUninstallExecutor::flatpakUninstall("org.example.Paint", false).arguments,
              (std::vector<std::string>{"uninstall", "--user", "--noninteractive", "org.example.Paint"}));
    // Exit code 1 alone does not decide the outcome: the text that says "not installed" becomes a
    // skip, while the other error text is passed on as the message of a failure.
    const struct {
        const InstalledAppRecord& app;
        ProcessOutput output;
        Brief expected;
        const char* option;
    } cases[] = {
        {user, {0, {}, {}}, {ok, "Uninstalled by its package manager.", 0, false}, "--user"},
        {systemWide, {1, {}, "error: org.example.Paint/x86_64/stable not installed"}, {skip, "Already removed.", 0, false}, "--system"},
        {user, {1, {}, "error: Could not unmount revokefs-fuse"}, {fail, "error: Could not unmount revokefs-fuse", 0, false}, "--user"},
    };
    for (const auto& c : cases) {
        // Emptied in every pass, so that the size check counts this call's run alone.
        tools.clear();
        toolOutput = c.output;
        const auto outcomes = executor().uninstall(c.app, {}, false, {}, {}, true);
        ASSERT_EQ(tools.size(), 1u);
        EXPECT_EQ(tools.front().executableURL.native(), "/usr/bin/flatpak");
        EXPECT_EQ(tools.front().arguments.at(1), c.option);
        EXPECT_THAT(briefs(outcomes), ElementsAre(c.expected));
        EXPECT_THAT(wentToTrash(outcomes), ElementsAre(false)) << "its package manager removed it for good";
    }
    EXPECT_THAT(plans, IsEmpty());
}

// Administrator removal cannot use the Trash: a program outside the home goes with its launcher in
// one batch that deletes them for good, as its confirmation says, whichever way the Trash switch
// stands; its leftovers in the home follow the switch. Its launcher may lie among the packages'
// launchers, where only the administrator's removal takes it, and only as that very launcher.
TEST_F(AppUninstallExecutorTest, AHandInstalledProgramOutsideTheHomeGoesByTheAdministratorForGood)
{
    // Going up twice from bin/tool gives opt/tool below the root: the whole folder is the
    // application's part, not just the program file.
    const FileURL folder = system.fixture.file("root/opt/tool/bin/tool", 100).deletingLastComponent().deletingLastComponent();
    // The subfolders of the launchers' folders hold launchers too (Wine files a Windows program's
    // in "wine/Programs").
    for (const QString launchers : {"usr/local/share/applications", "usr/share/applications",
                                    "usr/local/share/applications/wine/Programs", "usr/share/applications/wine/Programs"}) {
        // Four launcher folders times two Trash settings give eight runs, and each must lead to
        // the same kind of plan.
        for (const bool permanently : {false, true}) {
            const FileURL entry = system.systemEntry("tool.desktop", UninstallerFixture::entry("Tool", "/opt/tool/bin/tool"), launchers);
            const InstalledAppRecord app = withSize(
                UninstallerFixture::app("tool", "Tool", {AppInstallOwner::Kind::userInstall, {}, true, {folder}, {}}, "tool", entry), 5000);
            // Written again in each pass, as the pass before took the folder away.
            system.fixture.file("home/.config/tool/a", 10);
            const std::vector<AppLeftoverItem> leftovers{leftover(system.fixture.url("home/.config/tool"), 10)};
            plans.clear();
            trashed.clear();

            const auto outcomes = executor().uninstall(app, leftovers, permanently, {}, {}, true);

            const std::string name = launchers.toStdString() + (permanently ? ", permanently" : ", to the Trash");
            ASSERT_EQ(plans.size(), 1u) << name;
            EXPECT_EQ(plans.front().removeBundleURL, entry) << name;
            EXPECT_FALSE(plans.front().bundlePackage) << name;
            // True even when permanently is false: the switch governs only the leftover in the
            // home.
            EXPECT_TRUE(plans.front().permanentlyDelete) << name;
            ASSERT_EQ(plans.front().appParts.size(), 1u) << name;
            EXPECT_EQ(plans.front().appParts.front().url, folder) << name;
            EXPECT_TRUE(plans.front().removeTargets.empty()) << name;
            // Its launcher and its folder go together or not at all, as the helper reads its parts.
            const auto manifest = PrivilegedUninstallRunner::buildManifest(plans.front(), PrivilegedUninstallRunner::removals(plans.front()));
            ASSERT_TRUE(manifest) << name;
            std::vector<PrivilegedUninstallManifest::Action> actions;
            for (const auto& line : manifest->lines)
                actions.push_back(line.action);
            EXPECT_THAT(actions, ElementsAre(PrivilegedUninstallManifest::Action::removePart, PrivilegedUninstallManifest::Action::removePart))
                << name;
            EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{ok, "Removed (Admin)", 5000, false}, Brief{ok, {}, 10, true})) << name;
            // The application is never reported as trashed; the leftover is, unless it was deleted
            // for good.
            EXPECT_THAT(wentToTrash(outcomes), ElementsAre(false, !permanently)) << name;
            EXPECT_EQ(trashed.size(), permanently ? 0u : 1u) << name;
        }
    }

    // With the user's own rights, a launcher among the packages' stays a protected system path.
    const FileURL packagedPlace = system.systemEntry("tool.desktop", UninstallerFixture::entry("Tool", "/opt/tool/bin/tool"));
    const FileURL other = system.systemEntry("other.desktop", UninstallerFixture::entry("Other", "/opt/other"));
    // Turns the guard's exception into a yes or no. Another kind of exception is not caught here
    // and would fail the test, so a refusal cannot be confused with a different error.
    const auto refuses = [&](const DeletionOperationContext& context, const FileURL& url) {
        try {
            SafetyPolicyGuard(context, system.locations(), system.root, {}).validateDeletionTarget(url);
            return false;
        } catch (const SafetyViolationError&) {
            return true;
        }
    };
    // The four checks show how narrow the exception is: the user's context refuses the launcher
    // and the administrator's context takes that same launcher, yet still refuses another one
    // beside it and the folder that holds them.
    EXPECT_TRUE(refuses(DeletionOperationContext::appUninstall(packagedPlace), packagedPlace));
    EXPECT_FALSE(refuses(DeletionOperationContext::privilegedAppUninstall(packagedPlace), packagedPlace));
    EXPECT_TRUE(refuses(DeletionOperationContext::privilegedAppUninstall(packagedPlace), other));
    EXPECT_TRUE(refuses(DeletionOperationContext::privilegedAppUninstall(packagedPlace), packagedPlace.deletingLastComponent()));
}

// The administrator's batch tells what each part freed: when one of them fails part way, the
// application's outcome counts what went of all of them, never more than the application's size.
TEST_F(AppUninstallExecutorTest, AnEscalatedApplicationThatFailsPartWayCountsWhatWentOfItsParts)
{
    const FileURL folder = system.fixture.file("root/opt/tool/bin/tool", 100).deletingLastComponent().deletingLastComponent();
    const FileURL entry = system.systemEntry("tool.desktop", UninstallerFixture::entry("Tool", "/opt/tool/bin/tool"),
                                             "usr/local/share/applications");
    const QString failure = QStringLiteral("Cannot remove bin/tool: Operation not permitted");
    // Plays the helper's report as text: item 0 is removed after freeing 4096 bytes, item 1 fails
    // after freeing 3000. The number in the second field ties each line to an entry of
    // removals(plan).
    answer = [&](const PrivilegedUninstallPlan& plan) {
        return PrivilegedUninstallRunner::parseOutcomes(
            "FREED\t0\t4096\nOK\t0\tremoved\nFREED\t1\t3000\nERR\t1\t" + failure + '\n',
            PrivilegedUninstallRunner::removals(plan));
    };
    // Both parts together freed 4096 + 3000 = 7096 bytes. With a size of 50000 that sum is counted
    // as it is; with a size of 5000 it is cut to 5000.
    for (const auto& [size, counted] : {std::pair<std::int64_t, std::int64_t>{50000, 7096}, {5000, 5000}}) {
        const InstalledAppRecord app = withSize(
            UninstallerFixture::app("tool", "Tool", {AppInstallOwner::Kind::userInstall, {}, true, {folder}, {}}, "tool", entry), size);
        EXPECT_THAT(briefs(executor().uninstall(app, {}, true, {}, {}, true)), ElementsAre(Brief{fail, failure, counted, false}))
            << size;
    }
}

// A package that failed part way counts what the helper says went of it, never more than the
// application's measured size: the plan holds no size of its own for the application's entry.
TEST_F(AppUninstallExecutorTest, APackageThatFailsPartWayCountsNoMoreThanItsSize)
{
    const FileURL entry = system.systemEntry("scribble.desktop", UninstallerFixture::entry("Scribble", "scribble"));
    const InstalledAppRecord app = withSize(UninstallerFixture::app("scribble", "Scribble", UninstallerFixture::package("scribble"),
                                                                    "scribble", entry), 7000);
    // 3000 lies below the size of 7000 and is counted unchanged, while 999999999999 is cut to
    // 7000.
    for (const auto& [told, counted] : {std::pair<std::int64_t, std::int64_t>{3000, 3000}, {999999999999, 7000}}) {
        answer = [told = told](const PrivilegedUninstallPlan& plan) {
            return PrivilegedUninstallRunner::parseOutcomes(QStringLiteral("FREED\t0\t%1\nERR\t0\tdpkg failed\n").arg(told),
                                                            PrivilegedUninstallRunner::removals(plan));
        };
        EXPECT_THAT(briefs(executor().uninstall(app, {}, false, {}, {}, true)), ElementsAre(Brief{fail, "dpkg failed", counted, false}))
            << told;
    }
}

// An application with parts on both sides: its image in the home folder, replaced since the scan,
// keeps the whole application, and the administrator is not even asked for its launcher.
TEST_F(AppUninstallExecutorTest, AReplacedHomePartKeepsAnEscalatedApplicationWhole)
{
    const FileURL image = system.fixture.file("home/Applications/Tool.AppImage", 4096);
    const FileURL entry = system.systemEntry("tool.desktop", UninstallerFixture::entry("Tool", image.path()),
                                             "usr/local/share/applications");
    InstalledAppRecord app = withSize(UninstallerFixture::app("tool", "Tool", {AppInstallOwner::Kind::userInstall, {}, true, {image}, {}},
                                                              "Tool.AppImage", entry), 4096);
    // The identity must be read before the replacement below, as it records which file the scan
    // found. The dereference relies on the image having just been created.
    app.foundParts = {{image, *ItemIdentityReading::ofEntry(image)}};
    const QString kept = ItemReplacement::replace(system.fixture, "home/Applications/Tool.AppImage", ItemReplacement::kinds()[0]);

    const auto outcomes = executor().uninstall(app, {}, true, {}, {}, true);

    ASSERT_EQ(outcomes.size(), 1u);
    // A replaced part of the application is a failure, whereas a replaced leftover is only a skip.
    EXPECT_EQ(outcomes[0].status, fail);
    EXPECT_THAT(plans, IsEmpty());
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(FixtureHome::exists(entry));
}

// Leftovers that something else replaced after the search are left whole with their
// replacements, whether they go with an application, with the administrator's batch or as orphans.
TEST_F(AppUninstallExecutorTest, LeftoversReplacedSinceTheSearchAreLeftAloneOnEveryRoad)
{
    // Creates a folder with one file and records its identity at once. The folder is replaced
    // later, so the identity keeps describing what the search saw.
    const auto found = [&](const QString& relative, bool admin = false) {
        system.fixture.file(relative + "/data", 100);
        AppLeftoverItem item = leftover(system.fixture.url(relative), 100, admin);
        item.identity = ItemIdentityReading::ofEntry(item.url);
        return item;
    };
    // Takes the kinds of replacement in turn by i % 3, so four items use kinds 0, 1, 2 and 0
    // again. The path is made relative because replace() is given the fixture and a path within
    // it.
    const auto replaceAll = [&](const std::vector<AppLeftoverItem>& items) {
        QStringList kept;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const QString relative = QDir(system.fixture.path()).relativeFilePath(items[i].url.path());
            kept << ItemReplacement::replace(system.fixture, relative, ItemReplacement::kinds()[i % 3]);
        }
        return kept;
    };
    const Brief changed{skip, changedSinceScanText, 0, true};

    const InstalledAppRecord app = handInstalled();
    const std::vector<AppLeftoverItem> leftovers{found("home/.config/tool"), found("home/.cache/tool"),
                                                 found("home/.local/share/tool"), found("root/opt/tool", true)};
    QStringList kept = replaceAll(leftovers);
    // The application was not replaced and goes as usual, while each of the four leftovers is
    // answered as changed on its own.
    EXPECT_THAT(briefs(executor().uninstall(app, leftovers, true, {}, {}, true)),
                ElementsAre(Brief{ok, "Deleted", 4096, false}, changed, changed, changed, changed));
    EXPECT_THAT(plans, IsEmpty()) << "a replaced administrator item is not asked for";

    const std::vector<AppLeftoverItem> orphans{found("home/.var/app/org.gone.Paint"), found("home/.config/org.gone.Notes"),
                                               found("home/.local/share/org.gone.Busy")};
    kept += replaceAll(orphans);
    // This call uses the Trash, so the empty trashed list checked below also proves that no
    // replacement was moved there.
    EXPECT_THAT(briefs(executor().removeOrphanedLeftovers(orphans, false, {})), ElementsAre(changed, changed, changed));

    EXPECT_THAT(trashed, IsEmpty());
    for (const QString& file : kept)
        EXPECT_TRUE(exists(file)) << file.toStdString();
}

// A user service is stopped only when its unit file goes: one replaced since the search keeps
// the user's new service running, and one already gone has nothing to stop.
TEST_F(AppUninstallExecutorTest, AUserServiceIsStoppedOnlyWhenItsOwnUnitFileGoes)
{
    const auto unit = [&](const QString& name) {
        const QString relative = "home/.config/systemd/user/" + name;
        system.fixture.file(relative, 50);
        AppLeftoverItem item = leftover(system.fixture.url(relative), 50);
        item.identity = ItemIdentityReading::ofEntry(item.url);
        return item;
    };
    const InstalledAppRecord app = handInstalled();
    // Item 0 stays as found, item 1 is deleted below, and the loop adds one replaced unit per
    // kind. Their names take the list's size before the push: tool-2, tool-3 and so on.
    std::vector<AppLeftoverItem> leftovers{unit("tool-sync.service"), unit("tool-gone.service")};
    QStringList kept;
    for (const ItemReplacement::Kind& kind : ItemReplacement::kinds()) {
        leftovers.push_back(unit(QStringLiteral("tool-%1.service").arg(leftovers.size())));
        kept << ItemReplacement::replace(system.fixture, "home/.config/systemd/user/" + leftovers.back().url.lastComponent(), kind);
    }
    // Removed only after its identity was read, so the item is known from the search but has no
    // file any more.
    std::filesystem::remove(leftovers[1].url.native());
    const Brief changed{skip, changedSinceScanText, 0, true};

    // "Already gone" and "changed" are different answers: the first means nothing is there, the
    // second that something else is.
    EXPECT_THAT(briefs(executor().uninstall(app, leftovers, true, {}, {}, true)),
                ElementsAre(Brief{ok, "Deleted", 4096, false}, Brief{ok, {}, 50, true},
                            Brief{skip, AppUninstallExecutor::alreadyGoneMessage, 0, true}, changed, changed, changed));
    EXPECT_THAT(bootedOut, ElementsAre(leftovers[0].url));
    for (const QString& file : kept)
        EXPECT_TRUE(exists(file)) << file.toStdString();
}

TEST(ConfigPurgeSelection, PurgesAPackageOnlyWhenEveryConfigurationItemLeftIsChosen)
{
    const FileURL a = FileURL::fromPath("/etc/tool");
    const FileURL b = FileURL::fromPath("/etc/default/tool");
    // What select() is told is still left for each package: tool has two items, bare has none.
    std::map<QString, std::vector<FileURL>> existing{{"tool", {a, b}}, {"bare", {}}};
    // configItem() ties each path to its package, so that the chosen items can be compared with
    // what that package has left.
    const auto items = [](QString package, std::vector<FileURL> urls) {
        std::vector<AppLeftoverItem> out;
        for (const FileURL& url : urls)
            out.push_back(UninstallTest::configItem(url, package));
        return out;
    };
    // receipts are packages whose purge is asked for by name. bare has nothing left and is purged,
    // while tool with two items nobody chose is not. In the second row the one chosen item ends up
    // in uncovered, since purging the package would also take the other.
    const struct {
        const char* name;
        std::vector<AppLeftoverItem> chosen;
        QStringList receipts;
        QStringList packages;
        std::size_t targets;
        std::size_t uncovered;
    } cases[] = {
        {"all chosen", items("tool", {a, b}), {}, {"tool"}, 2, 0},
        {"one of two chosen", items("tool", {a}), {"tool"}, {}, 0, 1},
        {"receipt with nothing left", {}, {"bare"}, {"bare"}, 0, 0},
        {"receipt with files nobody chose", {}, {"tool"}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        const auto selection = ConfigPurgeSelection::select(c.chosen, c.receipts, [&](const QString& p) { return existing[p]; });
        EXPECT_EQ(selection.packages, c.packages) << c.name;
        EXPECT_EQ(selection.targets.size(), c.targets) << c.name;
        EXPECT_EQ(selection.uncovered.size(), c.uncovered) << c.name;
    }
}

TEST_F(AppUninstallExecutorTest, APartlyChosenPackageConfigurationIsNeitherPurgedNorRemovedByPath)
{
    const FileURL entry = system.systemEntry("scribble.desktop", UninstallerFixture::entry("Scribble", "scribble"));
    const InstalledAppRecord app = UninstallerFixture::app("scribble", "Scribble", UninstallerFixture::package("scribble"), "scribble", entry);
    const FileURL chosen = system.fixture.file("root/etc/scribble.conf", 10);
    // Two items are left but only one is chosen. dpkg purges a package's configuration as a whole,
    // so a purge here would also take the file nobody chose.
    configItems["scribble"] = {chosen, system.fixture.file("root/etc/default/scribble", 10)};

    const auto outcomes = executor().uninstall(app, {configItem(chosen, "scribble")}, true, {}, {"scribble"}, true);

    // The plan is still built, because the application's package goes all the same.
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_THAT(plans.front().forgetPkgIDs, IsEmpty());
    EXPECT_THAT(plans.front().purgeTargets, IsEmpty());
    EXPECT_THAT(plans.front().removeTargets, IsEmpty());
    // The chosen file is answered with a skip and is not removed by path as a substitute for the
    // purge.
    EXPECT_EQ(briefs(outcomes).at(1).status, skip);
    EXPECT_EQ(briefs(outcomes).at(1).message, AppUninstallExecutor::partialPurgeMessage);
}

// A plain-named orphan is in use while a program of its name, or of the vendor folder it lies in,
// runs; the known places of applications outside the application folders may go too.
TEST_F(AppUninstallExecutorTest, PlainNamedOrphansWaitForTheirProgramAndKnownPlacesMayGo)
{
    system.fixture.file("home/.config/mpv/a", 10);
    system.fixture.file("home/.config/mozilla/firefox/profile/b", 10);
    system.fixture.file("home/.vscode/extensions/c", 10);
    system.fixture.file("home/.ssh/config", 10);
    RunningAppsSnapshot running;
    // No process is listed in apps, only program paths. firefox-esr keeps the mozilla/firefox
    // folder in use, so the match is wider than an equal name.
    running.executablePaths = {QStringLiteral("/usr/bin/mpv"), QStringLiteral("/usr/lib/firefox-esr/firefox-esr")};
    // leftover() without a size gives an item of 100 bytes. The outcome for .vscode counts those
    // 100 although its file was made with 10, so the figure comes from the item.
    const std::vector<AppLeftoverItem> items{leftover(system.fixture.url("home/.config/mpv")),
                                             leftover(system.fixture.url("home/.config/mozilla/firefox")),
                                             leftover(system.fixture.url("home/.vscode")),
                                             leftover(system.fixture.url("home/.ssh"))};

    const auto outcomes = executor().removeOrphanedLeftovers(items, true, running);

    const QString inUse = AppUninstallExecutor::orphanInUseMessage;
    EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{skip, inUse, 0, true}, Brief{skip, inUse, 0, true}, Brief{ok, {}, 100, true},
                                              Brief{skip, AppUninstallExecutor::orphanPlaceMessage, 0, true}));
    EXPECT_TRUE(exists("home/.config/mpv/a"));
    EXPECT_FALSE(exists("home/.vscode"));
    EXPECT_TRUE(exists("home/.ssh/config"));
}

TEST_F(AppUninstallExecutorTest, OrphanedLeftoversGoOnlyFromTheHomesApplicationFoldersWhenNothingUsesThem)
{
    system.fixture.file("home/.var/app/org.gone.Paint/data/x", 100);
    system.fixture.file("home/.config/org.gone.Notes/a", 20);
    system.fixture.file("home/.local/share/org.gone.Busy/db", 30);
    system.fixture.file("home/Documents/org.gone.Paint.txt", 5);
    const FileURL conf = system.fixture.file("root/etc/gonepkg.conf", 10);
    configItems["gonepkg"] = {conf};
    // One open file inside a folder is enough to count the whole folder as in use.
    openFiles = {system.fixture.url("home/.local/share/org.gone.Busy/db")};
    RunningAppsSnapshot running;
    // Notes is in use through the id of a running application, Busy through an open file: two
    // separate ways to the same answer.
    running.apps.push_back({QStringLiteral("org.gone.Notes"), QStringLiteral("Notes"), std::nullopt, std::nullopt});
    // The last item is the .config folder itself. It holds the folders of applications but belongs
    // to none, so it is refused as a place.
    const std::vector<AppLeftoverItem> items{leftover(system.fixture.url("home/.var/app/org.gone.Paint")),
                                             leftover(system.fixture.url("home/Documents/org.gone.Paint.txt")),
                                             leftover(system.fixture.url("home/.config/org.gone.Notes")),
                                             configItem(conf, "gonepkg"),
                                             leftover(system.fixture.url("home/.local/share/org.gone.Busy")),
                                             leftover(system.fixture.url("home/.config"))};

    const auto outcomes = executor().removeOrphanedLeftovers(items, true, running);

    const QString outside = AppUninstallExecutor::orphanPlaceMessage;
    const QString inUse = AppUninstallExecutor::orphanInUseMessage;
    // Unlike after an uninstall, the outcomes here follow the order of the items, even though the
    // configuration item went through the administrator's batch.
    EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{ok, {}, 100, true}, Brief{skip, outside, 0, true}, Brief{skip, inUse, 0, true},
                                              Brief{ok, "Removed (Admin)", 10, true}, Brief{skip, inUse, 0, true},
                                              Brief{skip, outside, 0, true}));
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(outcomes[i].candidateID, items[i].id);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans.front().forgetPkgIDs, QStringList{"gonepkg"});
    EXPECT_FALSE(exists("home/.var/app/org.gone.Paint"));
    EXPECT_TRUE(exists("home/Documents/org.gone.Paint.txt"));
    EXPECT_TRUE(exists("home/.config/org.gone.Notes/a"));
    EXPECT_TRUE(exists("home/.local/share/org.gone.Busy/db"));
}

// A leftover removed with the user's rights reports from inside (the first entry at once), after
// being announced with what the call settled before it; a stop ends it between two entries and
// skips the leftovers not begun. The application went before them and stays gone.
TEST_F(AppUninstallExecutorTest, ALeftoverReportsFromInsideAndAStopEndsItBetweenTwoEntries)
{
    const InstalledAppRecord app = handInstalled();
    // Several files are needed so that a stop after the first removed entry leaves some behind.
    for (int i = 0; i < 8; ++i)
        system.fixture.file(QStringLiteral("home/.cache/tool/blob%1").arg(i), 4096);
    system.fixture.file("home/.config/tool.ini", 10);
    const std::vector<AppLeftoverItem> leftovers{leftover(system.fixture.url("home/.cache/tool"), 32768),
                                                 leftover(system.fixture.url("home/.config/tool.ini"), 10)};
    std::vector<LeftoverStart> started;
    std::vector<RemovalProgress> reports;
    std::stop_source stop;
    // The watch takes the stop token, then the function called when a leftover starts, then the
    // one called while its entries are removed.
    UninstallWatch watch{stop.get_token(),
                         [&](const AppLeftoverItem& item, int settled, std::int64_t bytes) {
                             started.push_back({item.displayName, settled, bytes});
                         },
                         [&](const RemovalProgress& progress) { reports.push_back(progress); }};

    const auto whole = executor().uninstall(app, leftovers, true, {}, {}, true, watch);

    EXPECT_THAT(briefs(whole), ElementsAre(Brief{ok, "Deleted", 4096, false}, Brief{ok, {}, 32768, true}, Brief{ok, {}, 10, true}));
    // The application is settled first with 4096 bytes, so tool starts after 1 item. tool.ini then
    // starts after 2 items and 4096 + 32768 = 36864 bytes.
    EXPECT_THAT(started, ElementsAre(LeftoverStart{"tool", 1, 4096}, LeftoverStart{"tool.ini", 2, 4096 + 32768}));
    ASSERT_FALSE(reports.empty());
    // Progress starts with the first file removed and does not wait for the folder to be finished.
    EXPECT_EQ(reports.front().entries, 1);
    EXPECT_GT(reports.front().bytes, 0);

    // The first run removed everything, so the application and both leftovers are created again
    // under the same paths and the leftover records can be reused.
    const InstalledAppRecord again = handInstalled();
    for (int i = 0; i < 8; ++i)
        system.fixture.file(QStringLiteral("home/.cache/tool/blob%1").arg(i), 4096);
    system.fixture.file("home/.config/tool.ini", 10);
    started.clear();
    std::int64_t freedBeforeStop = 0;
    // Only the progress function is swapped. The stop source has not been used so far, and a stop
    // once requested cannot be taken back, so this has to be the last run with this watch.
    watch.onRemovalProgress = [&](const RemovalProgress& progress) {
        // Keeps the latest figure, which the stopped leftover's outcome has to match exactly.
        freedBeforeStop = progress.bytes;
        stop.request_stop();
    };

    const auto stopped = executor().uninstall(again, leftovers, true, {}, {}, true, watch);

    // The stopped leftover counts what went before the stop.
    EXPECT_GT(freedBeforeStop, 0);
    // Three different ends in one call: the application was gone before the stop, the first
    // leftover was cut short with partial bytes, and the second did not begin and counts 0.
    EXPECT_THAT(briefs(stopped), ElementsAre(Brief{ok, "Deleted", 4096, false},
                                             Brief{halted, FdTreeRemover::stoppedText, freedBeforeStop, true},
                                             Brief{skip, FdTreeRemover::cancelledText, 0, true}));
    EXPECT_THAT(started, ElementsAre(LeftoverStart{"tool", 1, 4096}));
    EXPECT_TRUE(exists("home/.cache/tool"));
    EXPECT_TRUE(exists("home/.config/tool.ini"));
    EXPECT_FALSE(exists("home/Applications/Tool.AppImage"));
}

// A run nobody watches (a batch uninstall reports no progress) still counts what each leftover's
// removal takes, so that one an error ends part way says what went; its stop is the run's.
TEST(UninstallWatch, ALeftoversRemovalCountsWhenNobodyListens)
{
    std::stop_source stop;
    // Both functions are empty, so the call to entryRemoved() below also shows that counting works
    // with no listener.
    const UninstallWatch unwatched{stop.get_token(), {}, {}};
    const RemovalWatch removal = unwatched.removalWatch();
    EXPECT_TRUE(removal.counts());
    removal.entryRemoved(4096);
    EXPECT_EQ(removal.tally().bytes, 4096);
    // The stop is requested after the removal watch was made, so that watch has to follow the
    // run's token and not a state copied at the start.
    stop.request_stop();
    EXPECT_TRUE(removal.stopRequested());
}

// Each orphan is watched the same way; the administrator batch is not (it is never cut short).
TEST_F(AppUninstallExecutorTest, AnOrphanReportsFromInsideAndAStopEndsItBetweenTwoEntries)
{
    for (int i = 0; i < 8; ++i)
        system.fixture.file(QStringLiteral("home/.config/org.gone.Big/blob%1").arg(i), 4096);
    system.fixture.file("home/.cache/org.gone.Big/a", 10);
    const std::vector<AppLeftoverItem> items{leftover(system.fixture.url("home/.config/org.gone.Big"), 32768),
                                             leftover(system.fixture.url("home/.cache/org.gone.Big"), 10)};
    std::stop_source stop;
    std::vector<RemovalProgress> reports;
    UninstallWatch watch{stop.get_token(), {}, [&](const RemovalProgress& progress) {
                             reports.push_back(progress);
                             stop.request_stop();
                         }};

    const auto outcomes = executor().removeOrphanedLeftovers(items, true, {}, watch);

    // Exactly one report: the stop requested in the first one takes effect before a second entry
    // is removed.
    ASSERT_EQ(reports.size(), 1u);
    // The stopped orphan counts what the single report said and not its full 32768 bytes.
    EXPECT_THAT(briefs(outcomes), ElementsAre(Brief{halted, FdTreeRemover::stoppedText, reports.front().bytes, true},
                                              Brief{skip, FdTreeRemover::cancelledText, 0, true}));
    EXPECT_EQ(reports.front().entries, 1);
    // Both orphans are still there, the first without one of its files and the second untouched.
    EXPECT_TRUE(exists("home/.config/org.gone.Big"));
    EXPECT_TRUE(exists("home/.cache/org.gone.Big/a"));
}
