#include "UninstallerStoreSupport.h"

#include "TestSupport/ThreadGate.h"

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <map>
#include <stdexcept>

namespace {

// An inventory whose rows come at once and whose figures come when the test opens the gate (or
// fail, when it says so).
struct TwoPhaseFixture {
    RunFixture base;
    FakeRunning running;
    std::vector<InstalledAppRecord> measured;
    std::shared_ptr<ThreadGate> gate = std::make_shared<ThreadGate>();
    std::shared_ptr<std::atomic<bool>> fails = std::make_shared<std::atomic<bool>>(false);
    // The size each leftover search was handed, by application.
    std::shared_ptr<std::map<QString, std::int64_t>> searchedWith = std::make_shared<std::map<QString, std::int64_t>>();

    explicit TwoPhaseFixture(std::vector<InstalledAppRecord> apps) : measured(std::move(apps))
    {
        base.services.loadInstalledApps = [this] {
            std::vector<InstalledAppRecord> rows = measured;
            for (InstalledAppRecord& row : rows)
                row.allocatedBytes = 0;
            return InstalledAppListing(std::move(rows), [gate = gate, fails = fails, figures = InstalledAppFigures::of(measured)] {
                gate->wait();
                if (*fails)
                    throw std::runtime_error("cannot measure");
                return figures;
            });
        };
        base.services.findLeftovers = [searched = searchedWith](const InstalledAppRecord& app, const CleanerServices::Apps&,
                                                                std::stop_token) {
            (*searched)[app.displayName] = app.allocatedBytes;
            return AppLeftoverSearch{};
        };
        base.services.inspectAppBundle = [](const InstalledAppRecord&, const CleanerServices::Apps&, std::stop_token) {
            return AppBundleInspection::empty();
        };
    }
    std::unique_ptr<CleanerStore> make()
    {
        return std::make_unique<CleanerStore>(base.services, running.host(), base.preferences.open());
    }
};

QStringList listedAppNames(const std::vector<InstalledAppRecord>& apps)
{
    QStringList list;
    for (const auto& app : apps)
        list.append(app.displayName);
    return list;
}

} // namespace

// The rows show while their sizes count: a sort by size keeps the name order until they are in
// and then sorts once; the Large filter, the totals and both uninstalls wait, and so does the
// selected application's leftover search, which then runs with the measured record. The
// selection, the search text and the ticks stay across the arrival.
TEST(UninstallerStoreSizes, RowsComeFirstAndEverySizeWaitsUntilMeasured)
{
    TwoPhaseFixture fixture({makeApp("Beta", 300'000'000), makeApp("alpha", 10), makeApp("Gamma", 2'000)});
    auto store = fixture.make();
    store->setAppSort(AppSortOrder::largest);
    store->loadInstalledApps(true);
    ASSERT_TRUE(waitUntil([&] { return store->uninstaller().installedApps.size() == 3; }));
    EXPECT_EQ(store->uninstaller().appSizes, AppSizesState::counting);
    EXPECT_FALSE(store->uninstaller().isLoadingApps);
    EXPECT_EQ(listedAppNames(store->filteredInstalledApps()), (QStringList{"alpha", "Beta", "Gamma"}));
    store->setAppFilter(AppListFilter::large);
    EXPECT_TRUE(store->filteredInstalledApps().empty());
    store->setAppFilter(AppListFilter::all);
    store->setAppSearchText(QStringLiteral("a"));

    const InstalledAppRecord beta = store->uninstaller().installedApps[0];
    store->setBatchAppSelected(beta, true);
    store->resetSelectedApp(beta);
    spinEventLoop(50);
    EXPECT_FALSE(store->isReadyForBatchUninstall());
    EXPECT_FALSE(store->isReadyToUninstall());
    EXPECT_TRUE(store->uninstaller().isLoadingLeftovers);
    EXPECT_TRUE(fixture.searchedWith->empty());

    // Each change of what the list shows, from here on.
    std::vector<QStringList> shown;
    QObject::connect(store.get(), &CleanerStore::uninstallerChanged, [&] {
        const QStringList now = listedAppNames(store->filteredInstalledApps());
        if (shown.empty() || shown.back() != now)
            shown.push_back(now);
    });
    fixture.gate->open();
    ASSERT_TRUE(waitUntil([&] { return store->isReadyToUninstall(); }));
    EXPECT_EQ(store->uninstaller().appSizes, AppSizesState::measured);
    EXPECT_EQ(shown, (std::vector<QStringList>{{"Beta", "Gamma", "alpha"}}));
    EXPECT_EQ(store->uninstaller().installedApps, fixture.measured);
    EXPECT_EQ(store->uninstaller().selectedApp->allocatedBytes, 300'000'000);
    EXPECT_EQ(*fixture.searchedWith, (std::map<QString, std::int64_t>{{"Beta", 300'000'000}}));
    EXPECT_EQ(store->uninstaller().batchSelectedAppKeys, QSet<QString>{beta.pathKey});
    EXPECT_EQ(store->uninstaller().searchText, "a");
    EXPECT_TRUE(store->isReadyForBatchUninstall());
    EXPECT_EQ(store->batchSelectedBundleBytes(), 300'000'000);
    store->setAppFilter(AppListFilter::large);
    EXPECT_EQ(listedAppNames(store->filteredInstalledApps()), QStringList{"Beta"});
}

// A measuring that fails leaves the sizes not counted, never 0 B: nothing may be uninstalled and a
// detail opened meanwhile stops waiting. A new listing counts again, and the figures of a listing
// it superseded are dropped.
TEST(UninstallerStoreSizes, AFailedMeasuringIsReportedAndALaterListingCountsAgain)
{
    TwoPhaseFixture fixture({makeApp("Beta", 300'000'000), makeApp("alpha", 10)});
    *fixture.fails = true;
    auto store = fixture.make();
    store->loadInstalledApps(true);
    ASSERT_TRUE(waitUntil([&] { return store->uninstaller().installedApps.size() == 2; }));
    const InstalledAppRecord beta = store->uninstaller().installedApps[0];
    store->resetSelectedApp(beta);
    store->setBatchAppSelected(beta, true);
    fixture.gate->open();
    ASSERT_TRUE(waitUntil([&] { return store->uninstaller().appSizes == AppSizesState::failed; }));
    EXPECT_FALSE(store->uninstaller().isLoadingLeftovers);
    EXPECT_FALSE(store->isReadyToUninstall());
    EXPECT_FALSE(store->isReadyForBatchUninstall());
    EXPECT_TRUE(fixture.searchedWith->empty());
    store->setAppFilter(AppListFilter::large);
    EXPECT_TRUE(store->filteredInstalledApps().empty());
    EXPECT_FALSE(store->uninstaller().selectedApp) << "the detail shows only what the list shows";
    store->setAppFilter(AppListFilter::all);
    store->resetSelectedApp(beta);

    // The next listing's measuring is held; a forced one supersedes it and is measured.
    *fixture.fails = false;
    fixture.gate = std::make_shared<ThreadGate>();
    const auto held = fixture.gate;
    store->loadInstalledApps(true);
    ASSERT_TRUE(waitUntil([&] { return held->arrived() == 1; }));
    EXPECT_EQ(store->uninstaller().appSizes, AppSizesState::counting);
    fixture.measured[0].allocatedBytes = 400'000'000;
    fixture.gate = std::make_shared<ThreadGate>();
    fixture.gate->open();
    store->loadInstalledApps(true);
    ASSERT_TRUE(waitUntil([&] { return store->uninstaller().appSizes == AppSizesState::measured; }));
    held->open();
    spinEventLoop(100);
    EXPECT_EQ(store->uninstaller().installedApps, fixture.measured);
    EXPECT_TRUE(waitUntil([&] { return store->isReadyToUninstall(); }));
    EXPECT_EQ(*fixture.searchedWith, (std::map<QString, std::int64_t>{{"Beta", 400'000'000}}));
}
