#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCore/Models/ContainerRuntimeKind.h"
#include "StoreTestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <future>

namespace {

struct FakeRuntime {
    ContainerRuntimeKind kind;
    std::int64_t physicalBytes;
    std::int64_t logicalBytes;
};

struct FakeInspection {
    std::optional<FileURL> rawURL;
    std::int64_t physicalBytes = 0;
    bool hostOverrideActive = false;
    std::vector<FakeRuntime> runtimes;
};

} // namespace

TEST(Engines, TwelveStepsInTheirFixedOrder)
{
    using K = CleanupCategoryKind;
    struct Row {
        const char* id;
        const char* title;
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
    const auto steps = Engines{}.scanSteps();
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].id, QLatin1String(expected[i].id));
        EXPECT_EQ(steps[i].title, QLatin1String(expected[i].title));
        EXPECT_EQ(steps[i].developerCategory, expected[i].developerCategory) << expected[i].id;
    }
}

TEST(Engines, StepWithoutItsEngineReportsTheGapInEveryCategoryItFills)
{
    const auto steps = Engines{}.scanSteps();
    const auto output = steps[5].runWithProgress({}, RunningAppsSnapshot::empty(), {}, {});
    ASSERT_EQ(output.summaries.size(), 2u);
    EXPECT_EQ(output.summaries[0].kind, CleanupCategoryKind::appCaches);
    EXPECT_EQ(output.summaries[1].kind, CleanupCategoryKind::trash);
    for (const auto& summary : output.summaries) {
        EXPECT_TRUE(summary.candidates.empty());
        EXPECT_EQ(summary.warnings.size(), 1);
    }
    EXPECT_FALSE(output.docker);
}

TEST(Engines, CleanNeverReportsARemovalItDidNotMake)
{
    const CleanupOptions options{false, {}, HostActions::inert()};
    for (const auto kind : CleanupCategoryKinds::allCases) {
        const auto candidate = makeCandidate(kind, 4096, SafetyLevel::safe);
        const auto outcomes = Engines{}.clean(candidate, options);
        ASSERT_EQ(outcomes.size(), 1u) << rawValue(kind).toStdString();
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
        EXPECT_EQ(outcomes[0].reclaimedBytes, 0);
        EXPECT_EQ(outcomes[0].candidateID, candidate.id);
        EXPECT_EQ(outcomes[0].url, candidate.url);
    }
    const auto app = makeCandidate(CleanupCategoryKind::appUninstaller, 1, SafetyLevel::caution, false, "Editor.app");
    const auto outcome = Engines{}.clean(app, options).front();
    EXPECT_EQ(outcome.message, QStringLiteral("Apps are removed from the Uninstaller screen."));
    EXPECT_EQ(outcome.displayName, QStringLiteral("Editor.app"));
    EXPECT_NE(outcome.id, app.id);
}

TEST(Engines, SizeInfoFromLocatedRuntimesOrTheRawImage)
{
    FakeInspection two;
    two.hostOverrideActive = true;
    two.rawURL = FileURL::fromPath("/nonexistent/Docker.raw");
    two.runtimes = {{ContainerRuntimeKind::orbStack(), 100, 1000}, {ContainerRuntimeKind::colima("work"), 20, 300}};
    EXPECT_EQ(Engines::sizeInfo(two),
              (DockerSizeInfo{120, 1300, true, {QStringLiteral("OrbStack"), QStringLiteral("Colima (work)")}}));

    EXPECT_FALSE(Engines::sizeInfo(FakeInspection{}));

    FakeInspection unreadable{FileURL::fromPath("/nonexistent/Docker.raw"), 4096, false, {}};
    EXPECT_EQ(Engines::sizeInfo(unreadable), (DockerSizeInfo{4096, 4096, false, {QStringLiteral("Docker Desktop")}}));

    FixtureHome home;
    const FileURL raw = home.sparseFile("Docker.raw", 64 * 1024 * 1024);
    const FileURL link = home.symlink("link.raw", raw.native());
    const auto sparse = Engines::sizeInfo(FakeInspection{raw, 8192, false, {}});
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->allocatedBytes, 8192);
    EXPECT_EQ(sparse->logicalBytes, 64 * 1024 * 1024);
    const auto viaLink = Engines::sizeInfo(FakeInspection{link, 8192, false, {}});
    EXPECT_EQ(viaLink->logicalBytes, std::int64_t(raw.native().size())) << "the link itself, not its target";
}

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
    const CleanupOptions options{false, {}, host};
    auto fromWorker = std::async(std::launch::async, [provider = options.processProvider()] {
        auto first = provider();
        return std::make_pair(std::move(first), provider());
    });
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
    const auto handler = CleanupOptions{false, {}, host}.quitHandler();
    EXPECT_TRUE(handler());
    EXPECT_FALSE(handler());
}

TEST(CleanerServices, LiveRecordStartsNothingAndReadsTheSystemHonestly)
{
    auto options = CleanerServices::liveOptions();
    options.home = FileURL::fromPath("/home/someone");
    const auto services = CleanerServices::live(options);
    EXPECT_EQ(services.home, options.home);
    EXPECT_EQ(services.scanSteps.size(), 12u);
    EXPECT_FALSE(services.scanTrash) << "without the cache cleaner no Trash refresh may run";
    EXPECT_FALSE(services.volumeSnapshot()) << "a volume that cannot be read gives no figures";
    EXPECT_EQ(services.fullDiskAccess(), FullDiskAccessStatus::granted) << "there is no such gate here";
    EXPECT_EQ(services.detectDeveloperEnvironment({}), DetectedDeveloperEnvironment::none());
    EXPECT_FALSE(services.loadInstalledApps);
    EXPECT_FALSE(services.hardwareHealth);
    const auto outcomes = services.cleanItem(makeCandidate(CleanupCategoryKind::largeFiles, 10, SafetyLevel::safe),
                                             CleanupOptions{true, {}, HostActions::inert()});
    EXPECT_EQ(outcomes.at(0).status, OutcomeStatus::skipped);

    options.detectDeveloperEnvironment = [](const std::vector<FileURL>&) { return DetectedDeveloperEnvironment::all(); };
    EXPECT_EQ(CleanerServices::live(options).detectDeveloperEnvironment({}), DetectedDeveloperEnvironment::all());
}
