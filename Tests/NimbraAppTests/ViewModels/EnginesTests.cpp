/*
 * Drives the engines and the live services built on them from scan step to cleanup outcome, using
 * throwaway homes. Most tests fetch a step, run it, hand its candidates back for cleaning and
 * compare the outcomes with what was recorded or what is left on disk. Where a recording trash
 * function is used, files stay in place after a successful cleanup; the live services, given only
 * another home, really move or delete. The remaining tests pin the step order, the Docker size
 * figures and the thread on which process snapshots are taken.
 */
#include "FixtureEngines.h"
#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCore/CommandLineTools/CLIToolScanResult.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Models/Cleanup/ContainerRuntimeKind.h"
#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileCleaner.h"
#include "NimbraCore/Scanners/Personal/LargeFileCleaner.h"
#include "NimbraCore/Scanners/Personal/OldInstallerCleaner.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "StoreTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <sys/stat.h>

namespace {

// One runtime as the size calculation reads it. The values are given by position in the tests,
// physical before logical, so swapping the two fields would silently swap the totals.
struct FakeRuntime {
    ContainerRuntimeKind kind;
    std::int64_t physicalBytes;
    std::int64_t logicalBytes;
};

// Lets the size calculation run without a Docker installation. It is passed straight to
// Engines::sizeInfo, which reads it by member name, so these names must match what that function
// uses. With its defaults it describes a machine with neither a runtime nor a raw image.
struct FakeInspection {
    std::optional<FileURL> rawURL;
    std::int64_t physicalBytes = 0;
    bool hostOverrideActive = false;
    std::vector<FakeRuntime> runtimes;
};

// Finds a step by id, which must be present in the list. The result refers into the vector passed
// in, so that vector has to outlive it. The check is an EXPECT because GoogleTest's fatal
// assertions cannot be used in a function that returns a value.
const ScanStep& stepNamed(const std::vector<ScanStep>& steps, const QString& id)
{
    const auto found = std::find_if(steps.begin(), steps.end(), [&](const ScanStep& s) { return s.id == id; });
    EXPECT_NE(found, steps.end()) << id.toStdString();
    return *found;
}

QStringList summaryNamesOf(const CleanupCategorySummary& summary)
{
    QStringList names;
    for (const auto& c : summary.candidates)
        names << c.displayName;
    return names;
}

// A home with one finding for each general cleaner, and a temporary folder of its own.
class LiveEnginesTest : public ::testing::Test {
protected:
    LiveEnginesTest()
    {
        fixture.file("home/.cache/com.example.app/data", 8192);
        fixture.file("home/.config/tool/tool.log", 4096);
        fixture.file("home/.local/share/Trash/files/old.txt", 4096);
        fixture.fileWithContents("home/.local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\n");
        fixture.file("sys/tmp/build.bin", 2'000'000);
    }

    // Declared first so that the variable is already unset when the fixture and the home are made;
    // a value inherited from the session could place the Trash outside the fixture.
    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.url("home");
    std::vector<FileURL> trashed;
    // Only records the path. A cleanup through it succeeds while the entry stays on disk, so
    // removals are checked against this list rather than against the file system.
    TrashFunction fakeTrash = [this](const FileURL& url) { trashed.push_back(url); };
};

} // namespace

TEST_F(LiveEnginesTest, GeneralCleanersRunTheirStepsAndCleanTheirCategories)
{
    // The temporary folder and its parent are the fixture's too, so the temporary-file step does
    // not touch the machine's own.
    const Engines engines = Engines::live({home, fakeTrash, fixture.url("sys/tmp"), fixture.url("sys"), {}, {}});
    const auto steps = engines.scanSteps();
    QStringList phases;
    // Keeps each phase text once, in order of first appearance, so the number of updates per phase
    // does not matter to the comparison below.
    const ScanProgressHandler onProgress = [&](const ScanProgressUpdate& u) {
        if (!phases.contains(u.phase))
            phases << u.phase;
    };
    std::vector<CleanupCategorySummary> found;
    for (const char* id : {"appCaches", "appLogs", "temporaryFiles"}) {
        auto output = stepNamed(steps, id).runWithProgress({}, RunningAppsSnapshot::empty(), onProgress, {});
        EXPECT_FALSE(output.docker);
        found.insert(found.end(), output.summaries.begin(), output.summaries.end());
    }
    // Three steps give four summaries because the cache step also reports the Trash: caches at 0,
    // Trash at 1, logs at 2, temporary files at 3. The indexes below depend on this.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].kind, CleanupCategoryKind::appCaches);
    EXPECT_EQ(summaryNamesOf(found[0]), QStringList{"com.example.app"});
    EXPECT_EQ(found[1].kind, CleanupCategoryKind::trash);
    EXPECT_EQ(summaryNamesOf(found[1]), QStringList{"old.txt"});
    EXPECT_EQ(summaryNamesOf(found[2]), QStringList{"tool / tool.log"});
    EXPECT_EQ(summaryNamesOf(found[3]), QStringList{"build.bin"});
    for (const auto& summary : found)
        EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('|').toStdString();
    EXPECT_EQ(phases, (QStringList{"Scanning ~/.cache", "Scanning ~/.local/share/Trash", "Scanning application logs",
                                   "Measuring logs", "Scanning /tmp"}));

    // Counts how often the cleanup asks the host for running apps. Four items are cleaned but
    // three snapshots are expected, since the Trash entry takes none.
    int snapshots = 0;
    HostActions host = HostActions::inert();
    host.captureRunningApps = [&] {
        ++snapshots;
        return RunningAppsSnapshot::empty();
    };
    // Permanent removal is off for all four items, which makes the vanished Trash entry at the end
    // telling: it is deleted although the options ask for the Trash.
    const CleanupOptions toTrash{false, {}, host, {}, {}};
    for (const auto& summary : found) {
        ASSERT_FALSE(summary.candidates.empty()) << rawValue(summary.kind).toStdString();
        const auto outcomes = engines.clean(summary.candidates.front(), toTrash);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or("").toStdString();
    }
    EXPECT_EQ(snapshots, 3) << "one fresh snapshot per cache, log and temporary item";
    // The order is that of the cleaning loop, and index 1 is missing because the Trash entry never
    // passes through the trash function.
    EXPECT_EQ(trashed, (std::vector<FileURL>{found[0].candidates[0].url, found[2].candidates[0].url,
                                             found[3].candidates[0].url}));
    EXPECT_FALSE(FixtureHome::exists(found[1].candidates[0].url)) << "Trash entries are deleted permanently";
    // The entry's description goes with it; left behind, it would describe a file that no longer
    // exists.
    EXPECT_FALSE(FixtureHome::exists(home.appending(".local/share/Trash/info/old.txt.trashinfo")));
}

// Reaches the Trash through the services' own scan rather than through a step, then deletes its
// entry and a cache for good. No trash function is faked here, so the proof is that the files are
// gone.
TEST_F(LiveEnginesTest, LiveServicesScanAndEmptyTheUsersTrash)
{
    auto options = CleanerServices::liveOptions();
    options.home = home;
    const auto services = CleanerServices::live(options);
    ASSERT_TRUE(services.scanTrash);
    const auto trash = services.scanTrash();
    EXPECT_EQ(trash.kind, CleanupCategoryKind::trash);
    ASSERT_EQ(summaryNamesOf(trash), QStringList{"old.txt"});

    const auto caches = stepNamed(services.scanSteps, "appCaches").runWithProgress({}, RunningAppsSnapshot::empty(), {}, {});
    // The cache step reports the caches first and the Trash second, so index 0 is the cache
    // summary.
    ASSERT_EQ(caches.summaries.size(), 2u);
    ASSERT_EQ(summaryNamesOf(caches.summaries[0]), QStringList{"com.example.app"});

    const CleanupOptions permanently{true, {}, HostActions::inert(), {}, {}};
    for (const auto& candidate : {trash.candidates[0], caches.summaries[0].candidates[0]}) {
        const auto outcomes = services.cleanItem(candidate, permanently);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
        EXPECT_FALSE(FixtureHome::exists(candidate.url));
    }
    EXPECT_FALSE(FixtureHome::exists(home.appending(".local/share/Trash/info/old.txt.trashinfo")));
}

// Services built for a home move what they remove into that home's Trash, whichever home the
// process itself was started with: a cleaned cache and a removed orphaned leftover alike.
TEST_F(LiveEnginesTest, LiveServicesMoveIntoTheTrashOfTheirHome)
{
    // The leftover is placed under the home's .config, so a configuration folder set in the
    // session must not take its place.
    ScopedEnvironment config{"XDG_CONFIG_HOME", std::nullopt};
    // The helper gives the URL of the file it wrote; its parent, the org.example.Gone folder, is
    // what gets removed.
    const FileURL leftover = fixture.file("home/.config/org.example.Gone/state.ini", 200).deletingLastComponent();
    auto options = CleanerServices::liveOptions();
    options.home = home;
    const auto services = CleanerServices::live(options);
    const auto caches = stepNamed(services.scanSteps, "appCaches").runWithProgress({}, RunningAppsSnapshot::empty(), {}, {});
    ASSERT_FALSE(caches.summaries.empty());
    ASSERT_EQ(summaryNamesOf(caches.summaries[0]), QStringList{"com.example.app"});

    const auto cleaned = services.cleanItem(caches.summaries[0].candidates[0], CleanupOptions{false, {}, HostActions::inert(), {}, {}});
    ASSERT_EQ(cleaned.size(), 1u);
    EXPECT_EQ(cleaned[0].status, OutcomeStatus::succeeded) << cleaned[0].message.value_or("").toStdString();
    // Made by hand instead of found by a scan, so the test covers only where a removed leftover
    // goes.
    AppLeftoverItem orphan(QUuid::createUuid(), leftover, QStringLiteral("Gone"), QStringLiteral(".config"), 4096,
                           LeftoverMatchKind::bundleID, std::nullopt, SafetyLevel::safe, true, false, false, std::nullopt,
                           std::nullopt);
    const auto removed = services.removeOrphanedLeftovers({orphan}, false, RunningAppsSnapshot::empty(), {});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].status, OutcomeStatus::succeeded) << removed[0].message.value_or("").toStdString();

    // Each removed item must leave a pair in the Trash: the entry under files and its description
    // under info, which desktops need to restore it.
    for (const char* name : {"com.example.app", "org.example.Gone"}) {
        EXPECT_TRUE(FixtureHome::exists(home.appending(QStringLiteral(".local/share/Trash/files/") + QLatin1String(name)))) << name;
        EXPECT_TRUE(FixtureHome::exists(home.appending(QStringLiteral(".local/share/Trash/info/") + QLatin1String(name)
                                                       + QStringLiteral(".trashinfo"))))
            << name;
    }
}

// The command-line tab's removal, built for a home, moves a tool's leftovers into that home's Trash
// too. The package manager is a Homebrew of the fixture's, found in the home's own prefix.
TEST_F(LiveEnginesTest, LiveCommandLineUninstallMovesLeftoversIntoTheTrashOfItsHome)
{
    // Both places are asked because a Homebrew in the usual Linux prefix may exist without being
    // on the login shell's path.
    if (!LoginShellPathResolver::shared().resolveAllCLIs(QStringLiteral("brew")).empty()
        || FixtureHome::exists(FileURL::fromPath("/home/linuxbrew/.linuxbrew/bin/brew")))
        GTEST_SKIP() << "this machine's own Homebrew would be listed before the fixture's";
    // This folder is the fake package manager's whole state: the script lists the tool while it
    // exists, and uninstalling removes it, so a later listing comes back empty.
    fixture.folder("home/.linuxbrew/Cellar/mytool/1.0");
    fixture.fileWithContents("home/.linuxbrew/installed.json",
                             R"({"formulae": [{"name": "mytool", "full_name": "mytool", "installed": [{"version": "1.0", )"
                             R"("runtime_dependencies": [], "installed_as_dependency": false, "installed_on_request": true}], )"
                             R"("linked_keg": "1.0", "pinned": false}], "casks": []})");
    // The script derives its prefix from its own location, so it works wherever the fixture lies.
    // Commands other than info and uninstall match no case, print nothing and still exit with
    // success.
    fixture.fileWithContents("home/.linuxbrew/bin/brew", "#!/bin/sh\n"
                                                         "prefix=$(dirname \"$0\")/..\n"
                                                         "case \"$1\" in\n"
                                                         "info) if [ -d \"$prefix/Cellar/mytool\" ]; then cat \"$prefix/installed.json\"; "
                                                         "else echo '{\"formulae\": [], \"casks\": []}'; fi ;;\n"
                                                         "uninstall) rm -rf \"$prefix/Cellar/mytool\" ;;\n"
                                                         "esac\n");
    // The script is started as a program, so it needs the execute permission.
    fixture.setMode("home/.linuxbrew/bin/brew", 0755);
    fixture.file("home/.config/mytool/settings.ini", 100);
    auto options = CleanerServices::liveOptions();
    options.home = home;
    const auto services = CleanerServices::live(options);
    const CLIToolScanResult listed = services.loadCLITools({});
    const auto tool = std::find_if(listed.records.begin(), listed.records.end(), [](const CLIToolRecord& record) {
        return record.manager == CLIToolManager::brew && record.name == QLatin1String("mytool");
    });
    ASSERT_NE(tool, listed.records.end()) << listed.warnings.join('|').toStdString();
    // A locked tool is not a fair subject for the removal below. The JSON describes one installed
    // on request, unpinned and not as a dependency.
    ASSERT_FALSE(tool->lockReason) << tool->lockReason->toStdString();

    AppLeftoverItem leftover;
    leftover.id = QUuid::createUuid();
    leftover.url = home.appending(".config/mytool");
    leftover.displayName = QStringLiteral("mytool");
    leftover.folder = QStringLiteral(".config");
    leftover.allocatedBytes = 4096;
    leftover.matchKind = LeftoverMatchKind::cliToolName;
    const auto outcomes = services.uninstallCLITool(*tool, {leftover}, false, {});
    // One tool and one leftover make two outcomes, and both have to succeed.
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or("").toStdString();
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::succeeded) << outcomes[1].message.value_or("").toStdString();
    // Finding the settings file below the trashed folder shows that the folder moved whole, with
    // its contents.
    EXPECT_TRUE(FixtureHome::exists(home.appending(".local/share/Trash/files/mytool/settings.ini")));
    EXPECT_TRUE(FixtureHome::exists(home.appending(".local/share/Trash/info/mytool.trashinfo")));
}

// The order is a contract for other tests as well: some take the project step from the front or
// pick personal-file steps by number, so inserting or moving a step breaks them even if each step
// still works.
TEST(Engines, TwelveStepsInTheirFixedOrder)
{
    using K = CleanupCategoryKind;
    struct Row {
        const char* id;
        const char* title;
        // Empty for the steps that belong to no developer category; callers use this to tell the
        // two groups apart.
        std::optional<K> developerCategory;
    };
    const Row expected[] = {
        {"projects", "Project artifacts", K::projectArtifacts},
        {"xcode", "Xcode & Simulators", K::xcodeAndSimulators},
        {"packages", "Package managers", K::packageManagers},
        {"aiModels", "AI Models", K::aiModels},
        {"aiAgentData", "AI Agents & Workspaces", K::aiAgentData},
        {"appCaches", "App caches & Trash", std::nullopt},
        {"appLogs", "App logs", std::nullopt},
        {"temporaryFiles", "Temporary files", std::nullopt},
        {"oldInstallers", "Old installers", std::nullopt},
        {"largeFiles", "Large & Old Files", std::nullopt},
        {"duplicateFiles", "Duplicate files", std::nullopt},
        {"docker", "Docker & Containers", K::docker},
    };
    FixtureHome fixture;
    const auto steps = fixtureEngines(fixture, fixture.url("home")).scanSteps();
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].id, QLatin1String(expected[i].id));
        EXPECT_EQ(steps[i].title, QLatin1String(expected[i].title));
        EXPECT_EQ(steps[i].developerCategory, expected[i].developerCategory) << expected[i].id;
    }
}

// All three files have 5000 bytes. The package is filled differently, so only the two .bin files
// are duplicates and one copy is offered, while the original is not. With the large-file threshold
// at 1, two candidates are expected from that step.
TEST(Engines, PersonalFileStepsAndCleanupsRunTheirEngines)
{
    FixtureHome fixture(FixtureHome::Placement::besideExecutable);
    const FileURL home = fixture.folder("home");
    fixture.file("home/Documents/a.bin", 5000);
    fixture.file("home/Desktop/b.bin", 5000);
    fixture.file("home/Downloads/old.pkg", 5000, 'p');
    fixture.setModifiedDaysAgo("home/Downloads/old.pkg", 30);
    std::vector<FileURL> trashed;
    const TrashFunction trash = [&](const FileURL& url) { trashed.push_back(url); };
    // Answers that the mounts were read and none was found, so the outcome does not hang on the
    // test machine.
    const auto nothingMounted = [] { return std::optional<QSet<QString>>(QSet<QString>()); };

    Engines engines = fixtureEngines(fixture, home, trash);
    engines.oldInstallers = std::make_shared<OldInstallerCleaner>(home, trash, OldInstallerCleaner::Clock{}, nothingMounted);
    engines.largeFiles = std::make_shared<LargeFileCleaner>(home, 1, std::nullopt, trash);
    engines.duplicates = std::make_shared<DuplicateFileCleaner>(home, 1, std::nullopt, trash);
    const auto steps = engines.scanSteps();
    const CleanupOptions options{false, {}, HostActions::inert(), {}, {}};
    struct Row {
        size_t step;
        CleanupCategoryKind kind;
        size_t candidates;
    };
    // The numbers are zero-based positions in the fixed step order: 8 is old installers, 9 large
    // files and 10 duplicates.
    for (const Row& row : {Row{8, CleanupCategoryKind::oldInstallers, 1}, Row{9, CleanupCategoryKind::largeFiles, 2},
                           Row{10, CleanupCategoryKind::duplicateFiles, 1}}) {
        const auto output = steps[row.step].runWithProgress({}, RunningAppsSnapshot::empty(), {}, {});
        ASSERT_EQ(output.summaries.size(), 1u);
        const CleanupCategorySummary& summary = output.summaries[0];
        EXPECT_EQ(summary.kind, row.kind);
        EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join("; ").toStdString();
        ASSERT_EQ(summary.candidates.size(), row.candidates) << rawValue(row.kind).toStdString();
        const auto outcomes = engines.clean(summary.candidates.front(), options);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or("").toStdString();
        // Compared with the last entry because the list grows across the rows. Since nothing
        // really leaves the disk, a file recorded as large is still there for the duplicate scan
        // after it.
        EXPECT_EQ(trashed.back(), summary.candidates.front().url);
    }
}

// The engines' cleanup refuses an application instead of passing it to a cleaner. It still answers
// with one outcome, tied to the candidate by id and name and reclaiming nothing, so the caller can
// show why the item stayed.
TEST(Engines, ApplicationsAreLeftToTheUninstaller)
{
    FixtureHome fixture;
    const CleanupOptions options{false, {}, HostActions::inert(), {}, {}};
    const auto app = makeCandidate(CleanupCategoryKind::appUninstaller, 1, SafetyLevel::caution, false, "Editor.app");
    const auto outcomes = fixtureEngines(fixture, fixture.url("home")).clean(app, options);
    ASSERT_EQ(outcomes.size(), 1u);
    const CleanupItemOutcome& outcome = outcomes[0];
    EXPECT_EQ(outcome.status, OutcomeStatus::skipped);
    EXPECT_EQ(outcome.reclaimedBytes, 0);
    EXPECT_EQ(outcome.candidateID, app.id);
    EXPECT_EQ(outcome.message, QStringLiteral("Apps are removed from the Uninstaller screen."));
    EXPECT_EQ(outcome.displayName, QStringLiteral("Editor.app"));
    // An outcome has an id of its own; the link to the candidate is candidateID.
    EXPECT_NE(outcome.id, app.id);
}

// Covers the three sources of the figures in turn: located runtimes, nothing at all, and the raw
// image alone.
TEST(Engines, SizeInfoFromLocatedRuntimesOrTheRawImage)
{
    FakeInspection two;
    two.hostOverrideActive = true;
    two.rawURL = FileURL::fromPath("/nonexistent/Docker.raw");
    two.runtimes = {{ContainerRuntimeKind::dockerDesktop(), 100, 1000}, {ContainerRuntimeKind::colima("work"), 20, 300}};
    // The runtimes are summed, 100 + 20 = 120 physical and 1000 + 300 = 1300 logical bytes. The
    // raw image is also set but adds nothing once runtimes are known, and the override flag is
    // carried over.
    EXPECT_EQ(Engines::sizeInfo(two),
              (DockerSizeInfo{120, 1300, true, {QStringLiteral("Docker Desktop"), QStringLiteral("Colima (work)")}}));

    EXPECT_FALSE(Engines::sizeInfo(FakeInspection{}));

    // The image cannot be read at this path, so its logical size is unknown and the physical 4096
    // bytes serve for both figures.
    FakeInspection unreadable{FileURL::fromPath("/nonexistent/Docker.raw"), 4096, false, {}};
    EXPECT_EQ(Engines::sizeInfo(unreadable), (DockerSizeInfo{4096, 4096, false, {QStringLiteral("Docker Desktop")}}));

    FixtureHome home;
    const FileURL raw = home.sparseFile("Docker.raw", 64 * 1024 * 1024);
    const FileURL link = home.symlink("link.raw", raw.native());
    // The allocated size is taken from the inspection, 8192 bytes, and the logical size from the
    // file itself, 64 * 1024 * 1024 = 67,108,864 bytes. A sparse file keeps the two far apart, so
    // a mix-up would show.
    const auto sparse = Engines::sizeInfo(FakeInspection{raw, 8192, false, {}});
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->allocatedBytes, 8192);
    EXPECT_EQ(sparse->logicalBytes, 64 * 1024 * 1024);
    // A symbolic link's own size is the length of the path it stores, hence the comparison with
    // the length of the target's path.
    const auto viaLink = Engines::sizeInfo(FakeInspection{link, 8192, false, {}});
    EXPECT_EQ(viaLink->logicalBytes, std::int64_t(raw.native().size())) << "the link itself, not its target";
}

// Calls the provider from a worker thread while the main thread runs its event loop. Each capture
// is numbered in its snapshot, so a cached result would show as a second "1".
TEST(CleanupOptions, ProcessProviderTakesAFreshSnapshotOnTheGuiThreadAtEveryCall)
{
    int captures = 0;
    bool allOnGuiThread = true;
    HostActions host = HostActions::inert();
    host.captureRunningApps = [&] {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        RunningAppsSnapshot snapshot;
        snapshot.executablePaths.insert(QString::number(++captures));
        return snapshot;
    };
    const CleanupOptions options{false, {}, host, {}, {}};
    auto fromWorker = std::async(std::launch::async, [provider = options.processProvider()] {
        // The first call gets a statement of its own because C++ does not fix the order in which
        // function arguments are evaluated; with both calls inside make_pair, "1" and "2" could
        // change places.
        auto first = provider();
        return std::make_pair(std::move(first), provider());
    });
    // The capture has to run on this thread, so events are processed while waiting. Blocking on
    // the future at once would leave the worker waiting for an event loop that never turns.
    while (fromWorker.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    const auto [first, second] = fromWorker.get();
    EXPECT_TRUE(first.executablePaths.contains("1"));
    EXPECT_TRUE(second.executablePaths.contains("2"));
    EXPECT_TRUE(allOnGuiThread);
}

TEST(CleanupOptions, QuitHandlerPassesTheHostAnswerThrough)
{
    HostActions host = HostActions::inert();
    int quits = 0;
    host.quitDockerApp = [&] { return ++quits == 1; };
    // The options are a temporary that is gone after this statement, so the handler must keep what
    // it needs itself. The counter makes the host answer true on the first call and false on the
    // second, which shows that both answers come through and none is remembered.
    const auto handler = CleanupOptions{false, {}, host, {}, {}}.quitHandler();
    EXPECT_TRUE(handler());
    EXPECT_FALSE(handler());
}

// Builds the live services for a made-up home and asks the harmless ones for answers. Where
// something cannot be read, the expected result is an empty one, not invented figures.
TEST(CleanerServices, LiveRecordStartsNothingAndReadsTheSystemHonestly)
{
    auto options = CleanerServices::liveOptions();
    options.home = FileURL::fromPath("/home/someone");
    const auto services = CleanerServices::live(options);
    EXPECT_EQ(services.home, options.home);
    EXPECT_EQ(services.scanSteps.size(), 12u);
    EXPECT_TRUE(services.scanTrash);
    EXPECT_FALSE(services.volumeSnapshot()) << "a volume that cannot be read gives no figures";
    EXPECT_FALSE(services.volumeSnapshotAfterCommit()) << "nor once it committed";
    EXPECT_EQ(services.fullDiskAccess(), FullDiskAccessStatus::granted) << "there is no such gate here";
    EXPECT_EQ(services.detectDeveloperEnvironment({}), DetectedDeveloperEnvironment::none());
    // Checks only that these functions are set; calling them is left to other tests.
    EXPECT_TRUE(services.loadInstalledApps && services.findLeftovers && services.inspectAppBundle && services.clearCaches);
    ASSERT_TRUE(services.hardwareHealth);
    EXPECT_TRUE(services.hardwareHealth(false).updatedAt.isValid()) << "the live readers answer on any machine";
    // The candidate is invented and permanent deletion is requested, yet the result must be a skip
    // and not a success or a failure.
    const auto outcomes = services.cleanItem(makeCandidate(CleanupCategoryKind::largeFiles, 10, SafetyLevel::safe),
                                             CleanupOptions{true, {}, HostActions::inert(), {}, {}});
    EXPECT_EQ(outcomes.at(0).status, OutcomeStatus::skipped);

    // A detector given in the options takes the place of the live one. The services are built
    // again because the earlier record was made before this option was set.
    options.detectDeveloperEnvironment = [](const std::vector<FileURL>&) { return DetectedDeveloperEnvironment::all(); };
    EXPECT_EQ(CleanerServices::live(options).detectDeveloperEnvironment({}), DetectedDeveloperEnvironment::all());
}
