/*
 * Checks what a newly built CleanerStore holds, what its constructor asks of its services, and
 * when its change signals fire. StoreFixture builds the store from counting services that share
 * one ServiceCalls record, so the counts can be read once the constructor has returned. The signal
 * tests write through the setters and then call finishTurn, since signals arrive at the end of an
 * event loop turn and not inside the setter. One test expects the constructor to end the process,
 * and the last builds the live services without starting a scan.
 */
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each test declares the fixture before the store it makes, so the store is destroyed first, while
// the home and the preferences file still exist.
struct StoreFixture {
    FixtureHome home;
    PreferencesFile preferences;
    // Shared with the counting services, so the fixture can still read the counts after the
    // services have gone into a store.
    std::shared_ptr<ServiceCalls> calls = std::make_shared<ServiceCalls>();

    // The defaults are an empty environment, no volume snapshot and undecided disk access, so a
    // test names only the answers it checks.
    std::unique_ptr<CleanerStore> make(DetectedDeveloperEnvironment detected = {},
                                       std::optional<VolumeSpaceSnapshot> volume = std::nullopt,
                                       FullDiskAccessStatus access = FullDiskAccessStatus::indeterminate)
    {
        return std::make_unique<CleanerStore>(countingServices(home.url(), calls, detected, volume, access),
                                              HostActions::inert(), preferences.open());
    }
};

} // namespace

TEST(CleanerStore, NewStoreHoldsEmptyResultsAndCallsEachServiceOnce)
{
    StoreFixture fixture;
    DetectedDeveloperEnvironment docker;
    docker.hasDocker = true;
    // All three answers differ from the defaults of make(), so finding them in the store shows
    // that they came from the services.
    const VolumeSpaceSnapshot volume{500, 200, 0};
    const auto store = fixture.make(docker, volume, FullDiskAccessStatus::granted);

    EXPECT_TRUE(store->categories().empty());
    EXPECT_FALSE(store->treemapRoot());
    EXPECT_FALSE(store->dockerSize());
    EXPECT_FALSE(store->cleanupReport());
    EXPECT_FALSE(store->isScanning());
    EXPECT_FALSE(store->hasScanned());
    EXPECT_EQ(store->filter(), CategoryFilter::all);
    EXPECT_EQ(store->cleanupProgress(), CleanupProgress{});
    EXPECT_EQ(store->scanProgress(), ScanProgress{});
    EXPECT_FALSE(store->scanTask());
    EXPECT_EQ(store->lowDiskThresholdGB(), 20.0);
    EXPECT_EQ(store->aiSessionRetentionDays(), 7);

    EXPECT_EQ(store->developerEnvironment(), docker);
    EXPECT_EQ(store->volume(), volume);
    EXPECT_EQ(store->fullDiskAccess(), FullDiskAccessStatus::granted);
    EXPECT_EQ(fixture.calls->detect, 1);
    EXPECT_EQ(fixture.calls->volume, 1);
    EXPECT_EQ(fixture.calls->fullDiskAccess, 1);
    EXPECT_EQ(fixture.calls->setRetention, 0) << "nothing saved, nothing pushed";
    EXPECT_EQ(fixture.calls->lastDetectedRoots, store->scanRoots()) << "detection runs after the roots are loaded";
}

TEST(CleanerStore, StoreWithoutServicesKeepsTheEmptyForms)
{
    FixtureHome home;
    PreferencesFile preferences;
    CleanerServices services;
    services.home = home.url();
    // The engine services are required, as the death test below shows. Detection, volume and disk
    // access stay unset here, and the store must fall back to its empty values for them.
    addIdleEngineServices(services);
    CleanerStore store(services, HostActions::inert(), preferences.open());
    EXPECT_FALSE(store.volume());
    EXPECT_EQ(store.fullDiskAccess(), FullDiskAccessStatus::indeterminate);
    EXPECT_EQ(store.developerEnvironment(), DetectedDeveloperEnvironment::none());
}

// A record missing an engine service is a wiring fault: the store stops at once, naming the
// service, rather than meeting the gap when a user cleans or uninstalls.
TEST(CleanerStoreDeathTest, ARecordWithoutARequiredEngineServiceStopsTheProgram)
{
    // This style runs the test binary again for the dying statement instead of only forking, which
    // matters when the process may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FixtureHome home;
    PreferencesFile preferences;
    const std::pair<const char*, void (*)(CleanerServices&)> gaps[] = {
        {"cleanItem", [](CleanerServices& services) { services.cleanItem = nullptr; }},
        {"uninstallCLITool", [](CleanerServices& services) { services.uninstallCLITool = nullptr; }},
    };
    for (const auto& [name, drop] : gaps) {
        // A new record for each gap, so exactly one service is unset each time and the message
        // must name that one.
        CleanerServices services = countingServices(home.url(), std::make_shared<ServiceCalls>());
        drop(services);
        EXPECT_DEATH(CleanerStore(services, HostActions::inert(), preferences.open()),
                     std::string("the ") + name + " service is missing");
    }
}

TEST(CleanerStore, ComparedFieldsSignalOnlyRealChanges)
{
    StoreFixture fixture;
    const auto store = fixture.make({}, VolumeSpaceSnapshot{10, 5, 0});
    // Lets signals pending from construction go out before the counters connect; otherwise they
    // could be counted below.
    finishTurn();
    SignalCounter volume(store.get(), &CleanerStore::volumeChanged);
    SignalCounter access(store.get(), &CleanerStore::fullDiskAccessChanged);
    SignalCounter selection(store.get(), &CleanerStore::selectedCandidateIDsChanged);
    SignalCounter categories(store.get(), &CleanerStore::categoriesChanged);
    SignalCounter treemap(store.get(), &CleanerStore::treemapRootChanged);

    // Volume, access and selection get the values they already hold and must stay silent.
    // Categories and the treemap are also written unchanged, yet each must signal once.
    store->setVolume(VolumeSpaceSnapshot{10, 5, 0});
    store->setFullDiskAccess(FullDiskAccessStatus::indeterminate);
    store->setSelectedCandidateIDs({});
    store->setCategories({});
    store->setTreemapRoot(std::nullopt);
    finishTurn();
    EXPECT_EQ(volume.count(), 0);
    EXPECT_EQ(access.count(), 0);
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(categories.count(), 1) << "categories signal at every write";
    EXPECT_EQ(treemap.count(), 1) << "the treemap signals at every write";

    store->setVolume(VolumeSpaceSnapshot{10, 4, 0});
    store->setVolume(std::nullopt);
    finishTurn();
    EXPECT_EQ(volume.count(), 1) << "changes of one turn arrive as one signal";
    EXPECT_FALSE(store->volume());
}

TEST(CleanerStore, ObserversSeeTheWholeTurnsResult)
{
    StoreFixture fixture;
    const auto store = fixture.make();
    finishTurn();
    bool hasScannedSeen = false;
    // The handler reads another field than the one that signals. It must see true, although
    // hasScanned is written after isScanning in the same turn.
    QObject::connect(store.get(), &CleanerStore::isScanningChanged, [&] { hasScannedSeen = store->hasScanned(); });
    store->setIsScanning(true);
    finishTurn();
    store->setIsScanning(false);
    EXPECT_FALSE(hasScannedSeen) << "nothing is emitted in the middle of a turn";
    store->setHasScanned(true);
    finishTurn();
    EXPECT_TRUE(hasScannedSeen);
}

TEST(CleanerStore, LiveStoreBuildsTheServicesWithoutScanning)
{
    PreferencesFile preferences;
    const auto store = CleanerStore::live(HostActions::inert(), preferences.open());
    // Pins the number of steps in the live scan: adding or removing a step means changing this
    // figure.
    EXPECT_EQ(store->services().scanSteps.size(), 12u);
    EXPECT_FALSE(store->isScanning());
    EXPECT_FALSE(store->scanTask());
    EXPECT_TRUE(store->categories().empty());
    // Unlike the other tests, this store points at the real home folder, so it must not start any
    // work.
    EXPECT_EQ(store->services().home.path(), QDir::homePath());
}
