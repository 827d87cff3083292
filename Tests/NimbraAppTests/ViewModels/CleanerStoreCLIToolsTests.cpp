/*
 * Runs the command-line tools part of a CleanerStore against fake services and checks listing,
 * filtering, leftover selection, uninstalling and stopping. The fixture supplies a fixed set of
 * packages and leftovers, and tests that need other behaviour swap a service function before they
 * build the store they drive. The package list sits behind a shared pointer, so a fake uninstall
 * or the test itself can change what the next load returns. Loads, leftover searches and removals
 * finish asynchronously, so the store tests poll with waitUntil before they read a result.
 */
#include "UninstallerStoreSupport.h"

#include <gtest/gtest.h>

namespace {

// Four packages over two managers, so a manager filter has something to leave out. The one with a
// reason text stands for a package that may be selected but never becomes ready to uninstall.
struct CLIFixture {
    RunFixture base;
    CLIToolRecord eslint = makeTool(CLIToolManager::npm, "eslint", {"eslint"});
    // Its second command differs from the package name, which lets a search for "tsserver" prove
    // that commands are matched too.
    CLIToolRecord tsc = makeTool(CLIToolManager::npm, "typescript", {"tsc", "tsserver"});
    CLIToolRecord wget = makeTool(CLIToolManager::brew, "wget", {"wget"});
    CLIToolRecord locked = makeTool(CLIToolManager::npm, "npm", {"npm"}, QStringLiteral("Needed by the manager"));
    std::shared_ptr<std::vector<CLIToolRecord>> listed = std::make_shared<std::vector<CLIToolRecord>>();
    AppLeftoverItem config = makeLeftover("typescript-config", 50, false);
    AppLeftoverItem shared = makeLeftover("shared", 60, false, true);

    CLIFixture()
    {
        *listed = {eslint, tsc, wget, locked};
        // The lambda holds the pointer and reads through it at call time, so an edit to the list
        // shows up in the next load.
        base.services.loadCLITools = [listed = listed](std::stop_token) { return listing(*listed); };
        // The two leftovers are captured by value and returned for whichever package is asked
        // about, so changing the fixture's fields afterwards has no effect here.
        base.services.findCLIToolLeftovers = [config = config, shared = shared](const CLIToolRecord&,
                                                                                const std::vector<CLIToolRecord>&, bool,
                                                                                std::stop_token) {
            return std::vector{config, shared};
        };
    }
    // Builds a store and brings it to a finished first listing. The checks are EXPECT and not
    // ASSERT because a fatal assertion can't be used in a function that returns a value.
    std::unique_ptr<CleanerStore> loaded()
    {
        auto store = std::make_unique<CleanerStore>(base.services, HostActions::inert(), base.preferences.open());
        store->setUninstallerTab(UninstallerTab::commandLine);
        EXPECT_TRUE(store->cliToolsNeedLoad());
        store->loadCLITools(false);
        EXPECT_TRUE(waitUntil([&] { return store->cliTools().hasLoaded && !store->cliTools().isLoading; }));
        return store;
    }
};

// Keeps the order of the records, so comparing the result checks the sequence as well as the
// membership.
QStringList toolNames(const std::vector<CLIToolRecord>& records)
{
    QStringList names;
    for (const auto& record : records)
        names.append(record.name);
    return names;
}

} // namespace

TEST(CLIToolManagerFilter, RawValuesAndTitles)
{
    EXPECT_EQ(cliToolManagerFilterFromRawValue(QStringLiteral("bun")), CLIToolManagerFilter::bun);
    // Raw values are matched with their case: "bun" is accepted, while "All" and "Brew" give no
    // filter.
    EXPECT_FALSE(cliToolManagerFilterFromRawValue(QStringLiteral("All")));
    EXPECT_FALSE(cliToolManagerFilterFromRawValue(QStringLiteral("Brew")));
    EXPECT_EQ(title(CLIToolManagerFilter::all, AppLanguage::vietnamese), QStringLiteral("Tất cả"));
    EXPECT_EQ(title(CLIToolManagerFilter::all, AppLanguage::english), QStringLiteral("All"));
    EXPECT_EQ(title(CLIToolManagerFilter::brew, AppLanguage::vietnamese), QStringLiteral("Homebrew"));
    EXPECT_EQ(manager(CLIToolManagerFilter::pnpm), CLIToolManager::pnpm);
}

TEST(CLIToolsStore, FilterBySearchAndManager)
{
    CLIFixture fixture;
    auto store = fixture.loaded();
    EXPECT_TRUE(store->cliTools().listingSucceeded);
    // The rows share one store, so each sets both the filter and the search text and nothing
    // carries over from the row before. "TSSERVER" finds typescript whatever the case, two spaces
    // count as no search and return all four packages, and bun matches none.
    struct Case {
        CLIToolManagerFilter filter;
        QString search;
        QStringList expected;
    } cases[] = {
        {CLIToolManagerFilter::npm, {}, {"eslint", "typescript", "npm"}},
        {CLIToolManagerFilter::all, QStringLiteral("TSSERVER"), {"typescript"}},
        {CLIToolManagerFilter::all, QStringLiteral("  "), {"eslint", "typescript", "wget", "npm"}},
        {CLIToolManagerFilter::bun, {}, {}},
    };
    for (const auto& c : cases) {
        store->setCLIManagerFilter(c.filter);
        store->setCLIToolSearchText(c.search);
        EXPECT_EQ(toolNames(store->filteredCLITools()), c.expected) << c.search.toStdString();
    }
}

TEST(CLIToolsStore, SelectionLoadsLeftoversUntickedAndLockedPackagesNeverGetReady)
{
    CLIFixture fixture;
    auto store = fixture.loaded();
    store->selectCLITool(fixture.locked);
    // Read with no wait after the selection: a locked package gets its owner ID at once and no
    // leftover search is left running.
    EXPECT_EQ(store->cliTools().leftoverOwnerID, fixture.locked.id);
    EXPECT_FALSE(store->cliTools().isLoadingLeftovers);
    EXPECT_FALSE(store->isReadyToUninstallCLITool());

    store->selectCLITool(fixture.tsc);
    // For an ordinary package the loading flag is up as soon as selectCLITool returns, and the
    // owner ID shows later that the leftovers have arrived.
    EXPECT_TRUE(store->cliTools().isLoadingLeftovers);
    ASSERT_TRUE(waitUntil([&] { return store->cliTools().leftoverOwnerID == fixture.tsc.id; }));
    EXPECT_TRUE(store->cliTools().selectedLeftoverIDs.isEmpty());
    EXPECT_TRUE(store->isReadyToUninstallCLITool());
    // Neither request may tick anything: the first item is marked shared, and the second was never
    // among the leftovers found for this package.
    store->setCLILeftoverSelected(fixture.shared, true);
    store->setCLILeftoverSelected(makeLeftover("stranger", 1), true);
    EXPECT_TRUE(store->selectedCLILeftovers().empty());

    // A reload that still lists the package keeps its leftovers; one that does not clears it.
    store->setCLILeftoverSelected(fixture.config, true);
    store->loadCLITools(true);
    ASSERT_TRUE(waitUntil([&] { return !store->cliTools().isLoading; }));
    // The one ticked item is the config leftover, so the reload kept the tick as well as the list.
    EXPECT_EQ(store->selectedCLILeftovers().size(), 1u);
    *fixture.listed = {fixture.eslint};
    store->loadCLITools(true);
    ASSERT_TRUE(waitUntil([&] { return !store->cliTools().isLoading; }));
    EXPECT_FALSE(store->cliTools().selected);
}

TEST(CLIToolsStore, UninstallRemovesTheSucceededPackageAndReloadsEitherWay)
{
    CLIFixture fixture;
    auto handed = std::make_shared<std::vector<AppLeftoverItem>>();
    // Shared with the fake so the test can switch the result between its two runs without building
    // another store.
    auto status = std::make_shared<OutcomeStatus>(OutcomeStatus::succeeded);
    fixture.base.services.uninstallCLITool = [handed, status, listed = fixture.listed](
                                                 const CLIToolRecord& record, const CleanerServices::Leftovers& items, bool,
                                                 std::stop_token) {
        *handed = items;
        // Only a success takes the package out of the list, so the reload after a failure still
        // finds all four.
        if (*status == OutcomeStatus::succeeded)
            std::erase_if(*listed, [&](const CLIToolRecord& r) { return r.id == record.id; });
        // The package's own outcome comes first and has no candidate ID; one outcome per handed
        // leftover follows.
        CleanerServices::Outcomes outcomes{CleanupItemOutcome::make(std::nullopt, record.name, record.installRoot, 0, *status)};
        for (const auto& item : items)
            outcomes.push_back(leftoverOutcome(item, OutcomeStatus::succeeded));
        return outcomes;
    };
    auto store = fixture.loaded();
    store->selectCLITool(fixture.wget);
    ASSERT_TRUE(waitUntil([&] { return store->isReadyToUninstallCLITool(); }));
    *status = OutcomeStatus::failed;
    store->uninstallSelectedCLITool();
    // Waits for the listing too, because the store reloads after a failed removal as well.
    ASSERT_TRUE(waitUntil([&] { return store->cleanupReport() && !store->cliTools().isLoading && !store->isCleaning(); }));
    EXPECT_EQ(store->cliTools().selected, fixture.wget);
    EXPECT_EQ(store->cliTools().records.size(), 4u);

    store->selectCLITool(fixture.tsc);
    ASSERT_TRUE(waitUntil([&] { return store->isReadyToUninstallCLITool(); }));
    store->setCLILeftoverSelected(fixture.config, true);
    *status = OutcomeStatus::succeeded;
    store->uninstallSelectedCLITool();
    ASSERT_TRUE(waitUntil([&] { return store->cleanupReport() && !store->isCleaning(); }));
    EXPECT_EQ(*handed, std::vector{fixture.config});
    // The package and its one ticked leftover make two completed items.
    EXPECT_EQ(store->cleanupProgress().completedItems, 2);
    EXPECT_FALSE(store->cliTools().selected);
    EXPECT_TRUE(store->cleanupReport()->logs.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !store->cliTools().isLoading; }));
    EXPECT_EQ(toolNames(store->cliTools().records), (QStringList{"eslint", "wget", "npm"}));
}

// Stop reaches the package manager the run is waiting for: the removal is handed the run's token.
TEST(CLIToolsStore, StopReachesTheRunningPackageRemoval)
{
    CLIFixture fixture;
    auto entered = std::make_shared<std::atomic<int>>(0);
    fixture.base.services.uninstallCLITool = [entered](const CLIToolRecord& record, const CleanerServices::Leftovers&,
                                                       bool, std::stop_token stop) {
        ++*entered;
        // Keeps the removal busy until the stop arrives, and the two messages tell a stopped run
        // from one that was never told.
        const bool stopped = stoppedWithin(stop);
        return CleanerServices::Outcomes{CleanupItemOutcome::make(
            std::nullopt, record.name, record.installRoot, 0, stopped ? OutcomeStatus::failed : OutcomeStatus::succeeded,
            stopped ? QStringLiteral("Cancelled") : QStringLiteral("never stopped"))};
    };
    auto store = fixture.loaded();
    store->selectCLITool(fixture.wget);
    ASSERT_TRUE(waitUntil([&] { return store->isReadyToUninstallCLITool(); }));
    store->uninstallSelectedCLITool();
    // Cancelling any earlier could end the run before the removal was entered, and the token would
    // go untested.
    ASSERT_TRUE(waitUntil([&] { return *entered == 1; }));
    store->cleanupTask()->cancel();
    ASSERT_TRUE(waitUntil([&] { return store->cleanupReport() && !store->isCleaning(); }));
    ASSERT_EQ(store->cleanupReport()->outcomes.size(), 1u);
    EXPECT_EQ(store->cleanupReport()->outcomes[0].message, QStringLiteral("Cancelled"));
    EXPECT_EQ(store->cliTools().selected, fixture.wget) << "a stopped removal keeps the package selected";
}

// A forced reload stops the listing it replaces, and a new selection the leftover search of the old one.
TEST(CLIToolsStore, ANewLoadOrSelectionStopsTheOneItReplaces)
{
    CLIFixture fixture;
    auto store = fixture.loaded();
    auto stops = std::make_shared<std::atomic<int>>(0);
    auto entered = std::make_shared<std::atomic<int>>(0);
    fixture.base.services.loadCLITools = [stops, entered, listed = fixture.listed](std::stop_token stop) {
        // Only the first listing waits for its stop. The second returns directly, so the forced
        // reload can finish.
        if (++*entered == 1)
            *stops += stoppedWithin(stop);
        return listing(*listed);
    };
    fixture.base.services.findCLIToolLeftovers = [stops, entered, tsc = fixture.tsc](
                                                     const CLIToolRecord& record, const std::vector<CLIToolRecord>&,
                                                     bool, std::stop_token stop) {
        if (record.id == tsc.id) {
            ++*entered;
            *stops += stoppedWithin(stop);
        }
        return std::vector<AppLeftoverItem>{};
    };
    // The first store was built with the plain fakes, so a new one is made to start from an
    // unloaded state with these.
    store = std::make_unique<CleanerStore>(fixture.base.services, HostActions::inert(), fixture.base.preferences.open());
    store->setUninstallerTab(UninstallerTab::commandLine);
    store->loadCLITools(false);
    ASSERT_TRUE(waitUntil([&] { return *entered == 1; }));
    store->loadCLITools(true);
    ASSERT_TRUE(waitUntil([&] { return store->cliTools().hasLoaded && !store->cliTools().isLoading; }));
    // The replaced listing may still be on its way out after the new one was taken in.
    EXPECT_TRUE(waitUntil([&] { return *stops == 1; }));

    store->selectCLITool(fixture.tsc);
    // The two listings brought the counter to 2, so 3 means that the search for tsc is now running
    // and can be stopped.
    ASSERT_TRUE(waitUntil([&] { return *entered == 3; }));
    store->selectCLITool(fixture.eslint);
    ASSERT_TRUE(waitUntil([&] { return store->cliTools().leftoverOwnerID == fixture.eslint.id; }));
    EXPECT_TRUE(waitUntil([&] { return *stops == 2; }));
}
