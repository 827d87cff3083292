/*
 * Checks what a store gives up when told to release its idle state, and when the request has no
 * effect. A helper brings a store through a scan and a cleanup with fake services; each test then
 * calls releaseIdleState under different conditions: at rest, with a busy flag up, or with a Trash
 * refresh blocked on a gate. Services have to be set on the fixture before the helper runs,
 * because it builds the store from them.
 */
#include "StoreRunSupport.h"

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;

// A store after one scan and one cleanup run, with settings and presentation choices made.
std::unique_ptr<CleanerStore> usedStore(RunFixture& fixture)
{
    // Two categories are needed: only App Logs is cleaned below, so the Docker candidate stays
    // listed and selected, and the release has something to clear.
    const auto docker = makeCandidate(K::docker, 10, SafetyLevel::safe, true);
    const auto logs = makeCandidate(K::appLogs, 20, SafetyLevel::safe, true);
    fixture.services.scanSteps = {fakeStep("all", [=](const ScanProgressHandler&, std::stop_token) {
        return outputOf({makeSummary(K::docker, {docker}), makeSummary(K::appLogs, {logs})},
                        DockerSizeInfo{1, 2, false, {QStringLiteral("Docker Desktop")}});
    })};
    fixture.services.cleanItem = [](const CleanupCandidate& c, const CleanupOptions&) {
        return CleanerServices::Outcomes{
            CleanupItemOutcome::make(c.id, c.displayName, c.url, c.allocatedBytes, OutcomeStatus::succeeded)};
    };
    fixture.services.volumeSnapshot = [] { return VolumeSpaceSnapshot{100, 50, 0}; };
    auto store = fixture.make();
    store->startScan();
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns void and cannot be used
    // in a function that returns a value.
    EXPECT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    store->executeCleanup(K::appLogs);
    EXPECT_TRUE(waitUntil([&] { return store->cleanupReport().has_value(); }));
    store->setFilter(CategoryFilter::caution);
    store->setPermanentDelete(true);
    store->setLowDiskThreshold(55);
    return store;
}

} // namespace

TEST(CleanerStoreIdle, ReleaseGivesBackResultsAndKeepsSettingsAndChoices)
{
    RunFixture fixture;
    auto cacheClears = std::make_shared<std::atomic<int>>(0);
    fixture.services.clearCaches = [cacheClears] { ++*cacheClears; };
    const auto store = usedStore(fixture);
    ASSERT_FALSE(store->categories().empty());
    ASSERT_FALSE(store->selectedCandidateIDs().isEmpty());
    // Taken before the release, since these two must come through it unchanged.
    const auto progress = store->cleanupProgress();
    const auto roots = store->scanRoots();

    store->releaseIdleState();
    EXPECT_TRUE(store->categories().empty());
    EXPECT_FALSE(store->treemapRoot());
    EXPECT_FALSE(store->dockerSize());
    EXPECT_FALSE(store->hasScanned());
    EXPECT_TRUE(store->selectedCandidateIDs().isEmpty());
    EXPECT_TRUE(store->lastScanRoots().empty());
    EXPECT_EQ(store->scanProgress(), ScanProgress{});
    EXPECT_TRUE(store->cleanupOutcomes().empty());
    EXPECT_FALSE(store->cleanupReport());
    EXPECT_FALSE(store->canExecuteCleanup(std::nullopt));

    EXPECT_EQ(store->cleanupProgress(), progress);
    EXPECT_EQ(store->filter(), CategoryFilter::caution);
    EXPECT_TRUE(store->permanentDelete());
    EXPECT_EQ(store->lowDiskThresholdGB(), 55.0);
    EXPECT_EQ(store->scanRoots(), roots);
    EXPECT_TRUE(store->volume());
    // Waited for, so the check also holds when the caches are cleared after releaseIdleState has
    // returned.
    EXPECT_TRUE(waitUntil([&] { return *cacheClears == 1; }));
}

TEST(CleanerStoreIdle, ReleaseDuringAScanOrCleanupChangesNothing)
{
    RunFixture fixture;
    const auto store = usedStore(fixture);
    const auto categories = store->allCandidates();
    // One flag is up in each pass, scanning first and then cleaning, so each has to hold off the
    // release by itself.
    for (const bool scanning : {true, false}) {
        store->setIsScanning(scanning);
        store->setIsCleaning(!scanning);
        store->releaseIdleState();
        EXPECT_EQ(store->allCandidates(), categories);
        EXPECT_TRUE(store->hasScanned());
        EXPECT_TRUE(store->cleanupReport());
    }
}

TEST(CleanerStoreIdle, ATrashRefreshInFlightBringsBackTheTrashAlone)
{
    RunFixture fixture;
    const auto gate = std::make_shared<ThreadGate>();
    // Holds the refresh open, so that the release falls between its start and its result.
    fixture.services.scanTrash = [gate] {
        gate->wait();
        return makeSummary(K::trash, {makeCandidate(K::trash, 4, SafetyLevel::safe)});
    };
    const auto store = usedStore(fixture);
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; })) << "the run's success re-measures the Trash";

    store->releaseIdleState();
    EXPECT_TRUE(store->isRefreshingTrash()) << "the release leaves the refresh running";
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !store->isRefreshingTrash(); }));
    EXPECT_EQ(kindsOf(*store), std::vector{K::trash});
    ASSERT_TRUE(store->treemapRoot());
    // Just the Trash candidate's 4 bytes: the Docker candidate's 10 went with the release and must
    // not come back with the refresh.
    EXPECT_EQ(store->treemapRoot()->bytes, 4);
    EXPECT_FALSE(store->hasScanned());
    EXPECT_TRUE(store->selectedCandidateIDs().isEmpty());
}
