#include "FixtureEngines.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraApp/ViewModels/UninstallerTab.h"
#include "NimbraCore/CommandLineTools/CLIToolCommands.h"
#include "NimbraCore/CommandLineTools/CLIToolScanner.h"
#include "NimbraCore/CommandLineTools/CLIToolUninstaller.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupDriver.h"
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheCleaner.h"
#include "StoreRunSupport.h"
#include "TestSupport/ProcessGroupProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

using K = CleanupCategoryKind;

// The live runner, with a fixed login PATH so that no login shell is probed.
ProcessOutput runWithFixedPath(const ProcessRunOptions& options, std::stop_token stop)
{
    return ProcessRunner::run(options, std::move(stop), [] { return QStringLiteral("/usr/bin:/bin"); });
}

// A tool that the clean failed to stop would keep the test waiting for its own time limit.
void endLeftoverTool(pid_t group)
{
    if (group > 0 && !ProcessGroupProbe::liveMembers(group).empty())
        ::killpg(group, SIGKILL);
}

QSet<QString> noProcesses()
{
    return {};
}

// A home the safety policy accepts, a fake tool that waits until it is killed, and real engines
// that find that tool where they look for theirs.
class ToolCancellation {
public:
    ToolCancellation()
    {
        const std::string body = ProcessGroupProbe::waitingToolScript(pidFile);
        tool = fixture.fileWithContents(QStringLiteral("bin/tool"), body);
        fixture.setMode(QStringLiteral("bin/tool"), 0755);
    }

    // The fixture path of a URL below it, for the fixture's helpers.
    [[nodiscard]] QString relative(const FileURL& url) const { return url.path().mid(fixture.path().size() + 1); }
    FileURL folder(const FileURL& url) { return fixture.folder(relative(url)); }

    [[nodiscard]] std::shared_ptr<PackageManagerCacheCleaner> packages() const
    {
        const auto found = [tool = tool] { return std::optional(tool); };
        return std::make_shared<PackageManagerCacheCleaner>(home, trash(), found, found,
                                                            HomebrewCleanupSupport::liveRunner(&runWithFixedPath),
                                                            &noProcesses, &runWithFixedPath);
    }

    [[nodiscard]] static CleanupCandidate candidate(K kind, const FileURL& url, CliCleanupAction action)
    {
        CleanupCandidate c = makeCandidate(kind, 4096, SafetyLevel::caution, false, url.lastComponent());
        c.url = url;
        c.cliAction = std::move(action);
        return c;
    }

    [[nodiscard]] TrashFunction trash() const
    {
        return [](const FileURL&) { ADD_FAILURE() << "a tool road never uses the Trash"; };
    }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder(QStringLiteral("home"));
    FileURL pidFile = fixture.url(QStringLiteral("tool.pid"));
    FileURL tool;
};

struct ToolRoad {
    const char* name;
    std::function<CleanupCandidate(ToolCancellation&, Engines&)> prepare;
    OutcomeStatus status;
    const char* message;
};

std::vector<ToolRoad> toolRoads()
{
    return {
        {"pnpm store prune",
         [](ToolCancellation& t, Engines& engines) {
             engines.packages = t.packages();
             const FileURL store = t.folder(BasePlaceRule::livePlaces(t.home).pnpmStore());
             return ToolCancellation::candidate(K::packageManagers, store, CliCleanupAction::pnpmStorePrune());
         },
         OutcomeStatus::failed, "Cancelled: pnpm store prune was stopped before it finished."},
        {"brew cleanup",
         [](ToolCancellation& t, Engines& engines) {
             engines.packages = t.packages();
             const FileURL cache = t.folder(PackageManagerCacheCleaner::homebrewCacheFolder(t.home));
             return ToolCancellation::candidate(K::packageManagers, cache, CliCleanupAction::brewCleanup());
         },
         OutcomeStatus::failed, "Cancelled: brew cleanup was stopped before it finished."},
        {"git status of an agent worktree",
         [](ToolCancellation& t, Engines& engines) {
             const AIAgentDataCleaner::GitTools git{&runWithFixedPath, [tool = t.tool] { return std::optional(tool); }};
             engines.aiAgentData = std::make_shared<AIAgentDataCleaner>(
                 t.home, t.trash(), false, [] { return QDateTime::currentDateTime(); }, [] { return 7; },
                 [git](const FileURL& worktree, std::stop_token stop) {
                     return AIAgentDataCleaner::worktreeStatus(worktree, git, std::move(stop));
                 });
             t.fixture.fileWithContents(QStringLiteral("home/orca/workspaces/app/wt/.git"), "gitdir: /elsewhere\n");
             return ToolCancellation::candidate(K::aiAgentData, t.home.appending("orca/workspaces/app/wt"),
                                                CliCleanupAction::none());
         },
         OutcomeStatus::skipped, "Cancelled: git status was stopped before it finished."},
        {"docker prune of the Docker Engine",
         [](ToolCancellation& t, Engines& engines) {
             t.fixture.socket(QStringLiteral("sys/run/docker.sock"));
             DockerCleanupDependencies::LiveOptions docker;
             docker.resolveDocker = [tool = t.tool] { return std::optional(tool); };
             docker.runProcess = &runWithFixedPath;
             docker.systemctl = t.tool;
             docker.runningExecutablePaths = &noProcesses;
             engines.docker = std::make_shared<DockerCleanupDriver>(t.home, DockerCleanupDependencies::live(docker),
                                                                    t.fixture.url(QStringLiteral("sys")));
             return ToolCancellation::candidate(K::docker, t.home,
                                                CliCleanupAction::containerRuntimePrune(ContainerRuntimeKind::dockerEngine()));
         },
         OutcomeStatus::failed, "Cancelled"},
        {"xcrun simctl runtime delete",
         [](ToolCancellation& t, Engines& engines) {
             engines.xcode = std::make_shared<XcodeCacheCleaner>(
                 t.home, t.trash(), XcodeCacheCleaner::SimulatorFunctions{}, false,
                 SimulatorTool([tool = t.tool] { return std::optional(tool); }, &runWithFixedPath),
                 [] { return std::vector<RunningProcessEntry>{}; });
             return ToolCancellation::candidate(K::xcodeAndSimulators, t.home,
                                                CliCleanupAction::simctlRuntime(QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789")));
         },
         OutcomeStatus::failed, "Cancelled"},
    };
}

} // namespace

// Cancel ends the tool a clean is waiting for: its whole process group goes, and the item says it
// was cancelled instead of waiting minutes for the tool's own time limit.
TEST(EnginesCancellation, StopEndsTheRunningToolOfEveryToolRoad)
{
    for (const ToolRoad& road : toolRoads()) {
        SCOPED_TRACE(road.name);
        ToolCancellation t;
        Engines engines = fixtureEngines(t.fixture, t.home, t.trash());
        const CleanupCandidate item = road.prepare(t, engines);
        std::stop_source stop;
        const CleanupOptions options{true, {t.home.appending("Projects")}, HostActions::inert(), stop.get_token(), {}};

        std::vector<CleanupItemOutcome> outcomes;
        std::atomic<bool> done = false;
        std::thread cleaning([&] {
            outcomes = engines.clean(item, options);
            done = true;
        });
        // The GUI thread keeps answering: a clean asks it for the running applications.
        waitUntil([&] { return done || ProcessGroupProbe::readPid(t.pidFile) > 0; });
        const pid_t group = ProcessGroupProbe::readPid(t.pidFile);
        stop.request_stop();
        EXPECT_TRUE(waitUntil([&] { return bool(done); })) << "the clean waited for the tool";
        endLeftoverTool(group);
        cleaning.join();

        ASSERT_GT(group, 0) << "the tool never started: "
                            << (outcomes.empty() ? std::string() : outcomes[0].message.value_or("").toStdString());
        EXPECT_TRUE(ProcessGroupProbe::groupEnds(group)) << "members left: " << ProcessGroupProbe::liveMembers(group).size();
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, road.status);
        EXPECT_EQ(outcomes[0].message, QString::fromUtf8(road.message));
        EXPECT_EQ(outcomes[0].reclaimedBytes, 0);
    }
}

// A run stopped just before the engine began still accounts for its item.
TEST(EnginesCancellation, StopBeforeTheToolStartsSkipsTheItemWithoutRunningIt)
{
    ToolCancellation t;
    Engines engines = fixtureEngines(t.fixture, t.home, t.trash());
    const CleanupCandidate item = toolRoads()[1].prepare(t, engines);
    std::stop_source stop;
    stop.request_stop();

    const auto outcomes = engines.clean(item, CleanupOptions{false, {}, HostActions::inert(), stop.get_token(), {}});

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("Cancelled before it started; nothing was removed."));
    EXPECT_EQ(ProcessGroupProbe::readPid(t.pidFile), 0) << "the tool was never started";
}

// The store's Cancel reaches the tool of the item in progress: the run ends at once, the item is
// reported as cancelled, and nothing of the tool is left running.
TEST(EnginesCancellation, StoreCancelEndsARunningBrewCleanup)
{
    ToolCancellation t;
    Engines engines = fixtureEngines(t.fixture, t.home, t.trash());
    const CleanupCandidate item = toolRoads()[1].prepare(t, engines);
    PreferencesFile preferences;
    CleanerServices services = countingServices(t.home, std::make_shared<ServiceCalls>());
    services.cleanItem = [engines](const CleanupCandidate& c, const CleanupOptions& o) { return engines.clean(c, o); };
    CleanerStore store(services, HostActions::inert(), preferences.open());
    store.setCategories({makeSummary(K::packageManagers, {item})});
    store.setSelected(item, true);

    store.executeCleanup(K::packageManagers);
    ASSERT_TRUE(waitUntil([&] { return ProcessGroupProbe::readPid(t.pidFile) > 0; }));
    const pid_t group = ProcessGroupProbe::readPid(t.pidFile);
    store.cleanupTask()->cancel();
    const auto ended = [&] { return !store.isCleaning() && store.cleanupReport(); };
    EXPECT_TRUE(waitUntil(ended)) << "the run waited for brew's own time limit";
    endLeftoverTool(group);
    ASSERT_TRUE(waitUntil(ended));

    EXPECT_TRUE(ProcessGroupProbe::groupEnds(group));
    const CleanupExecutionReport& report = *store.cleanupReport();
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_EQ(report.outcomes[0].status, OutcomeStatus::failed);
    EXPECT_EQ(report.outcomes[0].message, QStringLiteral("Cancelled: brew cleanup was stopped before it finished."));
    EXPECT_TRUE(report.logs.isEmpty()) << "no item was left unprocessed";
    EXPECT_EQ(store.allCandidates().size(), 1u) << "a cancelled item stays offered";
}

// The package managers of the command-line tab: Stop ends a removal's package manager, and a forced
// reload ends the listing it replaces; nothing of either is left running.
TEST(EnginesCancellation, StopEndsTheCommandLinePackageManager)
{
    ToolCancellation t;
    const CLIToolLocations locations = CLIToolLocations::forHome(t.home, {});
    const CLIToolRunner runner = CLIToolCommands::liveRunner(&runWithFixedPath);
    const CLIToolRecord cowsay(CLIToolManager::npm, QStringLiteral("cowsay"), QStringLiteral("1.6.0"), {},
                               t.home.appending("npm/lib/node_modules/cowsay"), t.tool, QStringLiteral("npm-root"), 0, false,
                               {}, std::nullopt);
    const auto uninstaller = std::make_shared<CLIToolUninstaller>(
        locations, runner, [cowsay](CLIToolManager, std::stop_token) { return CLIToolScanResult{{cowsay}, {}, true}; },
        [] { return QStringLiteral("/usr/bin:/bin"); }, [](const FileURL&) { return true; }, t.trash());
    const auto scanner = std::make_shared<const CLIToolScanner>(
        locations, runner,
        [tool = t.tool](CLIToolManager manager) {
            return manager == CLIToolManager::npm ? std::vector<FileURL>{tool} : std::vector<FileURL>{};
        },
        [] { return QStringLiteral("/usr/bin:/bin"); }, [] { return std::nullopt; });
    auto listWithTool = std::make_shared<std::atomic<bool>>(false);
    PreferencesFile preferences;
    CleanerServices services = countingServices(t.home, std::make_shared<ServiceCalls>());
    services.loadCLITools = [scanner, listWithTool, cowsay](std::stop_token stop) {
        return *listWithTool ? scanner->scanAll(std::move(stop)) : CLIToolScanResult{{cowsay}, {}, true};
    };
    services.findCLIToolLeftovers = [](const CLIToolRecord&, const std::vector<CLIToolRecord>&, bool, std::stop_token) {
        return std::vector<AppLeftoverItem>{};
    };
    services.uninstallCLITool = [uninstaller](const CLIToolRecord& record, const CleanerServices::Leftovers& leftovers,
                                              bool permanently, std::stop_token stop) {
        return uninstaller->uninstall(record, leftovers, permanently, std::move(stop));
    };
    CleanerStore store(services, HostActions::inert(), preferences.open());
    store.setUninstallerTab(UninstallerTab::commandLine);
    store.loadCLITools(false);
    ASSERT_TRUE(waitUntil([&] { return store.cliTools().hasLoaded && !store.cliTools().isLoading; }));
    store.selectCLITool(cowsay);
    ASSERT_TRUE(waitUntil([&] { return store.isReadyToUninstallCLITool(); }));

    store.uninstallSelectedCLITool();
    ASSERT_TRUE(waitUntil([&] { return ProcessGroupProbe::readPid(t.pidFile) > 0; }));
    pid_t group = ProcessGroupProbe::readPid(t.pidFile);
    *listWithTool = true; // the reload after the run lists through the waiting tool
    store.cleanupTask()->cancel();
    EXPECT_TRUE(waitUntil([&] { return !store.isCleaning() && store.cleanupReport(); }))
        << "the run waited for the package manager";
    endLeftoverTool(group);
    EXPECT_TRUE(ProcessGroupProbe::groupEnds(group)) << "members left: " << ProcessGroupProbe::liveMembers(group).size();
    ASSERT_TRUE(store.cleanupReport());
    ASSERT_EQ(store.cleanupReport()->outcomes.size(), 1u);
    EXPECT_EQ(store.cleanupReport()->outcomes[0].status, OutcomeStatus::failed);
    EXPECT_EQ(store.cleanupReport()->outcomes[0].message, QStringLiteral("Cancelled"));

    // The run's own reload now waits for `npm root -g`; a forced reload ends it.
    ASSERT_TRUE(waitUntil([&] { return ProcessGroupProbe::readPid(t.pidFile) != group; }));
    group = ProcessGroupProbe::readPid(t.pidFile);
    *listWithTool = false;
    store.loadCLITools(true);
    EXPECT_TRUE(ProcessGroupProbe::groupEnds(group)) << "members left: " << ProcessGroupProbe::liveMembers(group).size();
    endLeftoverTool(group);
    EXPECT_TRUE(waitUntil([&] { return !store.cliTools().isLoading; }));
}
