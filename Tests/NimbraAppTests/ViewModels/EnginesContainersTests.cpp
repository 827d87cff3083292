#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupDriver.h"
#include "NimbraCore/Scanners/Containers/DockerRawLocator.h"
#include "StoreTestSupport.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/FakeDockerTool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::int64_t blocksOf(const FileURL& url)
{
    struct stat st {};
    EXPECT_EQ(::lstat(url.c_str(), &st), 0) << url.native();
    return std::int64_t(st.st_blocks) * 512;
}

// A machine with the desktop application's image, Colima's default profile and a native engine,
// each answering through the fake docker; the store scans and cleans with the live engines.
class ContainerStoreTest : public ::testing::Test {
protected:
    ContainerStoreTest()
    {
        desktop = fixture.file(QStringLiteral("home/") + DockerRawLocator::linuxDefaultRelative, 1 << 20);
        colima = fixture.file("home/.colima/_lima/colima/diffdisk", 1 << 16);
        fixture.socket("sys/run/docker.sock");
        fixture.folder("sys/tmp");
        for (const char* context : {"desktop-linux", "colima", "default"})
            docker.daemonAnswers(context);
        for (const int scanThenCleanup : {1, 2})
            docker.answer("df", {0, engineReport("2GB", "1.5GB"), ""}, "default", scanThenCleanup);
        docker.answer("df", {0, engineReport("500MB", "0B"), ""}, "default");
        docker.answer("fstrim", {0, "", "", false, ": > '" + desktop.native() + "'"});

        EXPECT_TRUE(engines.docker) << "the live engines include the container driver";
        engines.docker = std::make_shared<DockerCleanupDriver>(home, docker.dependencies(), fixture.url("sys"));

        DetectedDeveloperEnvironment detected;
        detected.hasDocker = true;
        services = countingServices(home, std::make_shared<ServiceCalls>(), detected);
        services.scanSteps = engines.scanSteps();
        services.cleanItem = [engines = engines](const CleanupCandidate& candidate, const CleanupOptions& options) {
            return engines.clean(candidate, options);
        };
    }

    static std::string engineReport(const char* images, const char* unused)
    {
        return std::string("{\"Type\":\"Images\",\"Size\":\"") + images + "\",\"Reclaimable\":\"" + unused + "\"}\n"
               + "{\"Type\":\"Local Volumes\",\"Size\":\"300MB\",\"Reclaimable\":\"0B\"}\n";
    }

    const CleanupCategorySummary* containers(const CleanerStore& store) const
    {
        for (const auto& summary : store.categories())
            if (summary.kind == CleanupCategoryKind::docker)
                return &summary;
        return nullptr;
    }

    FixtureHome fixture;
    FileURL home = fixture.url("home");
    FileURL desktop;
    FileURL colima;
    FakeDockerTool docker{fixture};
    Engines engines = Engines::live({home, [](const FileURL&) {}, fixture.url("sys/tmp"), fixture.url("sys"), {}, {}});
    CleanerServices services;
    PreferencesFile preferences;
};

} // namespace

TEST_F(ContainerStoreTest, ScanShowsEveryRuntimeAndItsSizeThenCleanupPrunesEachThroughItsContext)
{
    CleanerStore store(services, HostActions::inert(), preferences.open());
    store.startScan();
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));

    const CleanupCategorySummary* found = containers(store);
    ASSERT_TRUE(found);
    QStringList names;
    for (const auto& candidate : found->candidates) {
        names << candidate.displayName;
        EXPECT_FALSE(store.selectedCandidateIDs().contains(candidate.id)) << "container prunes are never preselected";
    }
    EXPECT_EQ(names, (QStringList{"Docker Engine data", "Docker Desktop disk image", "Colima disk image"}));
    EXPECT_EQ(found->candidates[0].allocatedBytes, 1'500'000'000);
    EXPECT_TRUE(found->warnings.isEmpty()) << found->warnings.join('|').toStdString();
    ASSERT_TRUE(store.dockerSize());
    const std::int64_t engineTotal = 2'300'000'000;
    EXPECT_EQ(*store.dockerSize(),
              (DockerSizeInfo{blocksOf(desktop) + blocksOf(colima) + engineTotal, (1 << 20) + (1 << 16) + engineTotal,
                              false, {"Docker Desktop", "Colima", "Docker Engine"}}));

    for (const auto& candidate : found->candidates)
        store.setSelected(candidate, true);
    const std::int64_t desktopBefore = blocksOf(desktop);
    store.executeCleanup(CleanupCategoryKind::docker);
    ASSERT_TRUE(waitUntil([&] { return !store.isCleaning() && store.cleanupReport(); }));

    const auto& outcomes = store.cleanupReport()->outcomes;
    ASSERT_EQ(outcomes.size(), 3u);
    for (const auto& outcome : outcomes)
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or("").toStdString();
    EXPECT_EQ(outcomes[0].displayName, "Docker Engine data");
    EXPECT_EQ(outcomes[0].reclaimedBytes, 1'500'000'000);
    EXPECT_EQ(outcomes[1].reclaimedBytes, desktopBefore);
    EXPECT_EQ(outcomes[2].message,
              "Pruned unused images and build cache inside Colima. The sparse VM disk file may not shrink immediately.");
    const QStringList calls = docker.calls();
    for (const char* context : {"default", "desktop-linux", "colima"})
        EXPECT_TRUE(calls.contains(QStringLiteral("--context %1 system prune -af").arg(context))) << context;
    EXPECT_TRUE(docker.systemctlCalls().isEmpty()) << "the desktop application was answering already";
    EXPECT_EQ(containers(store)->candidates.size(), 3u) << "a pruned runtime is still there";
}

TEST_F(ContainerStoreTest, CancellingTheCleanupEndsTheRunningPrune)
{
    docker.answer("system-prune", {0, "", "", true}, "desktop-linux");
    CleanerStore store(services, HostActions::inert(), preferences.open());
    store.startScan();
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    for (const auto& candidate : containers(store)->candidates)
        if (candidate.cliAction.kind() == CliCleanupAction::Case::dockerSafePrune)
            store.setSelected(candidate, true);

    store.executeCleanup(CleanupCategoryKind::docker);
    ASSERT_TRUE(waitUntil([&] { return docker.hungProcess("system-prune").has_value(); }));
    store.cleanupTask()->cancel();
    ASSERT_TRUE(waitUntil([&] { return !store.isCleaning() && store.cleanupReport(); }));

    const auto& outcomes = store.cleanupReport()->outcomes;
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::failed);
    EXPECT_EQ(outcomes[0].message, "Cancelled");
    EXPECT_TRUE(waitUntil([&] { return processEnded(*docker.hungProcess("system-prune")); }));
}
