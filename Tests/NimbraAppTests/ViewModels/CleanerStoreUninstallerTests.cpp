/*
 * Checks the uninstaller side of CleanerStore: the application list, the leftovers of a selected
 * application, single and batch uninstalls, apt's removal plans, orphaned leftovers and the
 * release of idle state. The fixtures fill a service record with lambdas that read shared data,
 * and a test replaces single services before it makes the store. Work is asynchronous, so tests
 * poll with waitUntil and use ThreadGate to hold a service at a chosen point while they cancel,
 * reselect or start something else. Most runs are followed from the request through the outcomes
 * to the lists, ticks and report they leave behind.
 */
#include "UninstallerStoreSupport.h"

#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"

#include <gtest/gtest.h>

#include <atomic>

#include <stdexcept>

namespace {

// Services whose answers a test can change by writing to the shared containers. Replacing a
// service itself has to happen before make(), or a new store has to be made from the changed
// record.
struct StoreUninstallerFixture {
    RunFixture base;
    FakeRunning running;
    // Held by pointer so that the test and the service lambdas look at the same list, even when a
    // test fills it after construction.
    std::shared_ptr<std::vector<InstalledAppRecord>> apps = std::make_shared<std::vector<InstalledAppRecord>>();
    std::shared_ptr<std::map<QString, AppLeftoverSearch>> leftovers = std::make_shared<std::map<QString, AppLeftoverSearch>>();

    StoreUninstallerFixture()
    {
        // Copies the list at the time of the call, so a later load sees what the test has written
        // since.
        base.services.loadInstalledApps = [apps = apps] { return *apps; };
        base.services.findLeftovers = [leftovers = leftovers](const InstalledAppRecord& app, const CleanerServices::Apps&,
                                                              std::stop_token) {
            // An application without an entry gets an empty search result, so tests fill in only
            // the applications that matter to them.
            const auto found = leftovers->find(app.pathKey);
            return found == leftovers->end() ? AppLeftoverSearch{} : found->second;
        };
        base.services.inspectAppBundle = [](const InstalledAppRecord&, const CleanerServices::Apps&, std::stop_token) {
            AppBundleInspection inspection;
            // The same receipt for any application. Tests tell it apart from receipts that come
            // with leftovers, such as "pkg-a".
            inspection.pkgReceiptIDs = {QStringLiteral("pkg-b")};
            return inspection;
        };
    }
    std::unique_ptr<CleanerStore> make()
    {
        return std::make_unique<CleanerStore>(base.services, running.host(), base.preferences.open());
    }
    // A store with the list loaded and `app` selected with its leftovers loaded.
    std::unique_ptr<CleanerStore> withSelected(const InstalledAppRecord& app)
    {
        // The order counts: the list is loaded first, then the application is selected, and the
        // wait ends once the leftovers are recorded as belonging to it. The wait is an EXPECT
        // because the ASSERT macros return without a value and cannot be used in a function that
        // returns one.
        auto store = make();
        loadApps(*store, base.services, *apps);
        store->resetSelectedApp(app);
        EXPECT_TRUE(waitUntil([&] { return store->uninstaller().leftoversOwnerID == app.pathKey; }));
        return store;
    }
};

// Both parts are needed. The cleaning flag alone is also false before a run begins, and a report
// alone could date from before; beginCleanupRun clears the old one.
bool runFinished(const CleanerStore& store)
{
    return !store.isCleaning() && store.cleanupReport().has_value();
}

// Keeps the order of the rows, so the tests check sorting along with the contents.
QStringList appNames(const std::vector<InstalledAppRecord>& apps)
{
    QStringList list;
    for (const auto& app : apps)
        list.append(app.displayName);
    return list;
}

} // namespace

// Drives the progress bookkeeping directly, without an uninstall. The second argument of
// recordCleanupStep is the number of finished items, which need not match the number of outcomes
// handed over.
TEST(UninstallerStoreBookkeeping, StepsCountEveryOutcomeButOnlySucceededBytes)
{
    RunFixture fixture;
    fixture.services.volumeSnapshot = [] { return VolumeSpaceSnapshot{100, 40, 0}; };
    auto store = fixture.make();
    // An old report is planted so that the next line can show that beginning a run clears it.
    store->setCleanupReport(CleanupExecutionReport{});
    const auto start = store->beginCleanupRun(4, QStringLiteral("first"));
    EXPECT_FALSE(store->cleanupReport());
    EXPECT_EQ(start.freeBefore, 40);
    EXPECT_EQ(store->cleanupProgress(), (CleanupProgress{0, 4, QStringLiteral("first"), 0}));

    const auto item = makeLeftover(QStringLiteral("a"), 70);
    // Two outcomes for one finished item. Only the succeeded one adds its 70 bytes.
    store->recordCleanupStep({leftoverOutcome(item, OutcomeStatus::succeeded), leftoverOutcome(item, OutcomeStatus::failed)}, 1);
    // Two items finish without an outcome. The count moves to 3, while the bytes and the outcome
    // list stay as they were.
    store->recordCleanupStep({}, 2);
    auto skipped = leftoverOutcome(item, OutcomeStatus::skipped);
    skipped.reclaimedBytes = 500; // a careless engine's figure must not count
    store->recordCleanupStep({skipped}, 1);
    // The steps add 1 + 2 + 1 = 4 items, the bytes stay at 70 and the outcomes are 2 + 0 + 1 = 3.
    EXPECT_EQ(store->cleanupProgress().completedItems, 4);
    EXPECT_EQ(store->cleanupProgress().reclaimedBytes, 70);
    EXPECT_EQ(store->cleanupOutcomes().size(), 3u);
}

// Runs search, filter and sort together over one list whose sizes, dates and names are chosen to
// hit the limits and the ties.
TEST(UninstallerStoreList, SearchFilterAndSortFollowTheTable)
{
    StoreUninstallerFixture fixture;
    // Only beta and gamma get a date. The three without one must come last under the newest order,
    // sorted by name.
    const QDateTime day(QDate(2024, 5, 1), QTime(12, 0));
    *fixture.apps = {makeApp("beta", 100'000'000, false, day), makeApp("Alpha", 99'999'999),
                     makeApp("gamma", 5, true, day.addDays(1)), makeApp("alpha", 99'999'999, false, std::nullopt, "alpha2"),
                     makeApp("Delta", 5, false, std::nullopt, "org.example.Tool")};
    auto store = fixture.make();
    loadApps(*store, fixture.base.services, *fixture.apps);

    // Each row pins a rule. Blank search text does not filter. The large filter includes exactly
    // 100,000,000 bytes and leaves out 99,999,999. The user filter drops gamma, the one made with
    // the flag set. Equal sizes fall back to the name, so Delta comes before gamma although it was
    // listed later. "EXAMPLE" finds Delta through its identifier, whatever the case.
    struct Case {
        QString search;
        AppListFilter filter;
        AppSortOrder sort;
        QStringList expected;
    } cases[] = {
        {QStringLiteral(" \t "), AppListFilter::all, AppSortOrder::largest, {"beta", "Alpha", "alpha", "Delta", "gamma"}},
        {{}, AppListFilter::large, AppSortOrder::largest, {"beta"}},
        {{}, AppListFilter::user, AppSortOrder::smallest, {"Delta", "Alpha", "alpha", "beta"}},
        {{}, AppListFilter::all, AppSortOrder::newest, {"gamma", "beta", "Alpha", "alpha", "Delta"}},
        {QStringLiteral("EXAMPLE"), AppListFilter::all, AppSortOrder::name, {"Delta"}},
    };
    for (const auto& c : cases) {
        store->setAppSearchText(c.search);
        store->setAppFilter(c.filter);
        store->setAppSort(c.sort);
        EXPECT_EQ(appNames(store->filteredInstalledApps()), c.expected) << c.search.toStdString() << int(c.filter);
    }

    *fixture.running.now = runningExecutables({QStringLiteral("beta-bin")});
    // The new snapshot takes effect through this call; the running filter then works on what it
    // read.
    store->refreshRunningApps();
    store->setAppSearchText({});
    store->setAppFilter(AppListFilter::running);
    EXPECT_EQ(appNames(store->filteredInstalledApps()), QStringList{"beta"});
}

// One row stands for every launcher of its package: any of their names, ids or programs, the
// untranslated names too, and the package's name find it; the row then names the launcher it was
// found by, unless its own names match.
TEST(UninstallerStoreList, SearchFindsARowByAnyLauncherOfItsPackage)
{
    StoreUninstallerFixture fixture;
    // One row with a second launcher whose name contains the first one's: "xterm" is also part of
    // "UXTerm", so a search can match both.
    auto xterm = makeApp("XTerm", 10, false, std::nullopt, "debian-xterm");
    xterm.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("xterm"), true, {}, {}};
    xterm.otherLaunchers = {{QStringLiteral("debian-uxterm"), QStringLiteral("UXTerm"),
                             FileURL::fromPath("/usr/share/applications/debian-uxterm.desktop"), QStringLiteral("uxterm"),
                             QStringLiteral("UXTerm"), QStringLiteral("UXTerm")}};
    // A Vietnamese desktop shows the translated names; the English ones still find the row.
    auto utils = makeApp("Từ điển", 20, false, std::nullopt, "mate-dictionary");
    // The untranslated name of the row itself. "dictionary" matches it, so the row counts as found
    // by its own names and reports no launcher.
    utils.bundleName = QStringLiteral("Dictionary");
    utils.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("mate-utils"), true, {}, {}};
    utils.otherLaunchers = {{QStringLiteral("mate-screenshot"), QStringLiteral("Chụp màn hình"),
                             FileURL::fromPath("/usr/share/applications/mate-screenshot.desktop"),
                             QStringLiteral("mate-screenshot"), std::nullopt, QStringLiteral("Screenshot")}};
    // A suite's row is named after the suite; its main launcher's own name finds it as one of its launchers'.
    auto office = makeApp("Office", 30, false, std::nullopt, "org.example.Office");
    office.entryName = QStringLiteral("Office Calc");
    *fixture.apps = {xterm, utils, makeApp("Screen Ruler", 5), office};
    auto store = fixture.make();
    loadApps(*store, fixture.base.services, *fixture.apps);
    store->setAppSort(AppSortOrder::name);

    struct Case {
        QString search;
        QStringList expected;
        // Empty when the row matched by its own names or by its package, as with "mate-utils".
        // Otherwise it holds the launcher's displayed name, even if the search hit the
        // untranslated one: "Screenshot" gives "Chụp màn hình".
        std::optional<QString> foundBy; // for the first row
    } cases[] = {
        {QStringLiteral("uxterm"), {"XTerm"}, QStringLiteral("UXTerm")},
        {QStringLiteral("debian-ux"), {"XTerm"}, QStringLiteral("UXTerm")},
        {QStringLiteral("xterm"), {"XTerm"}, std::nullopt},
        {QStringLiteral("Screenshot"), {"Từ điển"}, QStringLiteral("Chụp màn hình")},
        {QStringLiteral("chụp"), {"Từ điển"}, QStringLiteral("Chụp màn hình")},
        {QStringLiteral("dictionary"), {"Từ điển"}, std::nullopt},
        {QStringLiteral("mate-utils"), {"Từ điển"}, std::nullopt},
        {QStringLiteral("screen"), {"Screen Ruler", "Từ điển"}, std::nullopt},
        {QStringLiteral("nothing"), {}, std::nullopt},
        {QStringLiteral("calc"), {"Office"}, QStringLiteral("Office Calc")},
    };
    for (const auto& c : cases) {
        store->setAppSearchText(c.search);
        const auto rows = store->filteredInstalledApps();
        EXPECT_EQ(appNames(rows), c.expected) << c.search.toStdString();
        // Guards front() for the "nothing" case, which leaves no rows.
        if (!rows.empty()) {
            EXPECT_EQ(store->launcherFoundBySearch(rows.front()), c.foundBy) << c.search.toStdString();
        }
    }
    // The loop looks only at the first row. For "screen" that is Screen Ruler, which matches by
    // its own name; the second row is found through its screenshot launcher, and that is checked
    // here.
    store->setAppSearchText(QStringLiteral("screen"));
    EXPECT_EQ(store->launcherFoundBySearch(utils), QStringLiteral("Chụp màn hình"));
}

// A forced load must win over one that is still running, whichever ends last, and ticks and
// selection must follow the list that wins.
TEST(UninstallerStoreList, ForcedLoadSupersedesTheRunningOneAndPrunesTheSelections)
{
    StoreUninstallerFixture fixture;
    const auto kept = makeApp("Kept", 10);
    const auto gone = makeApp("Gone", 20);
    *fixture.apps = {kept, gone};
    auto store = fixture.withSelected(gone);
    store->setBatchAppSelected(kept, true);
    store->setBatchAppSelected(gone, true);

    auto gate = std::make_shared<ThreadGate>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    // The first call blocks and would return a list with Stale in it; later calls return Kept
    // alone at once. The result on screen therefore tells which load was applied.
    fixture.base.services.loadInstalledApps = [gate, calls, kept, gone] {
        if (++*calls == 1) {
            gate->wait();
            return std::vector{kept, gone, makeApp("Stale", 1)};
        }
        return std::vector{kept};
    };
    // A second store is made because the load service was replaced after the first one was built.
    auto reloading = std::make_unique<CleanerStore>(fixture.base.services, fixture.running.host(),
                                                    fixture.base.preferences.open());
    // Carries over the selection of Gone and both batch ticks, so there is something to prune.
    reloading->setUninstaller(store->uninstaller());
    reloading->loadInstalledApps(false);
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    reloading->loadInstalledApps(false); // a load runs: refused
    EXPECT_EQ(*calls, 1);
    reloading->loadInstalledApps(true);
    // The forced load ends while the first one is still held in its gate.
    ASSERT_TRUE(waitUntil([&] { return !reloading->uninstaller().isLoadingApps; }));
    // Now the older load ends too. The pause gives its result time to come in, and it must not
    // replace the newer list.
    gate->open();
    spinEventLoop(100);
    EXPECT_EQ(appNames(reloading->uninstaller().installedApps), QStringList{"Kept"});
    // Gone is no longer installed, so it loses its batch tick and its place as the selected
    // application.
    EXPECT_EQ(reloading->uninstaller().batchSelectedAppKeys, QSet<QString>{kept.pathKey});
    EXPECT_FALSE(reloading->uninstaller().selectedApp);
}

// What runs of an application is what any of its launchers starts: the quit is asked for the
// application, and it stays marked while the other launcher's program still runs.
TEST(UninstallerStoreList, FailedQuitIsMarkedUntilTheAppStops)
{
    StoreUninstallerFixture fixture;
    auto app = makeApp("Editor", 10);
    const FileURL settingsEntry = FileURL::fromPath("/home/u/.local/share/applications/editor-settings.desktop");
    app.otherLaunchers = {{QStringLiteral("editor-settings"), QStringLiteral("Editor Settings"), settingsEntry,
                           QStringLiteral("editor-prefs"), std::nullopt, {}}};
    // Adds the second launcher's program to the places that count as this application running.
    // Only that program runs in this test, not the editor itself.
    app.runningPlaces.push_back(FileURL::fromPath(QStringLiteral("/usr/bin/editor-prefs")));
    *fixture.apps = {app};
    *fixture.running.now = runningExecutables({QStringLiteral("editor-prefs")});
    auto host = fixture.running.host();
    auto asked = std::make_shared<std::vector<InstalledAppRecord>>();
    // Records which application the quit was asked for and answers that it is still open.
    host.quitApp = [asked](const InstalledAppRecord& quitting) {
        asked->push_back(quitting);
        return AppQuitOutcome{AppQuitResult::stillOpen, std::nullopt};
    };
    auto store = std::make_unique<CleanerStore>(fixture.base.services, host, fixture.base.preferences.open());
    loadApps(*store, fixture.base.services, *fixture.apps);
    EXPECT_TRUE(store->isAppRunning(app));

    std::optional<bool> answer;
    // The call returns before the quit is done: the key is marked as quitting at once, and the
    // answer comes later through the callback.
    store->runQuitRunningApp(app, [&](bool quit) { answer = quit; });
    EXPECT_TRUE(store->uninstaller().quittingAppKeys.contains(app.pathKey));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(*asked, std::vector<InstalledAppRecord>{app});
    EXPECT_EQ(store->uninstaller().quitFailures, (QHash<QString, AppQuitFailure>{{app.pathKey, {AppQuitResult::stillOpen, {}}}}));

    *fixture.running.now = RunningAppsSnapshot{};
    // A refresh that no longer finds the application running removes the mark of the failed quit.
    store->refreshRunningApps();
    EXPECT_TRUE(store->uninstaller().quitFailures.isEmpty());

    // For a protected application the callback must still come, with false, and no key may stay
    // marked as quitting. A caller waiting for the answer would otherwise hang.
    auto guarded = app;
    guarded.isProtected = true;
    answer.reset();
    store->runQuitRunningApp(guarded, [&](bool quit) { answer = quit; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(store->uninstaller().quittingAppKeys.isEmpty());
}

// A quit that found the application asking says so only while it asks: once its question is
// answered or closed (the application still runs), the detail reads it again and no longer says
// it asks; a question shown again meanwhile keeps it.
TEST(UninstallerStoreList, AnAskingApplicationIsReadAgainUntilItsQuestionIsGone)
{
    StoreUninstallerFixture fixture;
    const auto app = makeApp("Editor", 10);
    *fixture.apps = {app};
    *fixture.running.now = runningExecutables({QStringLiteral("editor-bin")});
    auto host = fixture.running.host();
    host.quitApp = [](const InstalledAppRecord&) { return AppQuitOutcome{AppQuitResult::asking, std::nullopt}; };
    // Atomic, so the test may change and read them whichever thread the store uses to call
    // isAsking.
    const auto asking = std::make_shared<std::atomic<bool>>(true);
    const auto reads = std::make_shared<std::atomic<int>>(0);
    host.isAsking = [asking, reads](const InstalledAppRecord&) {
        ++*reads;
        return asking->load();
    };
    auto store = std::make_unique<CleanerStore>(fixture.base.services, host, fixture.base.preferences.open());
    loadApps(*store, fixture.base.services, *fixture.apps);
    ASSERT_TRUE(store->isAppRunning(app));

    std::optional<bool> answer;
    store->runQuitRunningApp(app, [&](bool quit) { answer = quit; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // QHash::value returns a default entry for an absent key, so this is only good for comparing
    // while the entry exists. The last step asks contains() instead.
    const auto failure = [&] { return store->uninstaller().quitFailures.value(app.pathKey).result; };
    EXPECT_EQ(failure(), AppQuitResult::asking);
    // A second read shows that the store keeps asking by itself; nothing in the test triggers it.
    ASSERT_TRUE(waitUntil([&] { return *reads >= 2; })) << "read again while it asks";
    EXPECT_EQ(failure(), AppQuitResult::asking);

    *asking = false;
    EXPECT_TRUE(waitUntil([&] { return !store->uninstaller().quitFailures.contains(app.pathKey); }))
        << "the question is gone: the detail no longer says it asks";
    // The mark went because the question did, not because the application stopped.
    EXPECT_TRUE(store->isAppRunning(app));
}

// Selecting an application loads its leftovers with their default ticks, its receipts and the
// warnings. Later ticks are accepted only for unlocked leftovers of that application.
TEST(UninstallerStoreSelection, LoadAppliesDefaultsReceiptsAndOnlyUnlockedTicks)
{
    StoreUninstallerFixture fixture;
    const auto app = makeApp("Player", 1000);
    *fixture.apps = {app};
    // The three differ in what decides a tick: safe is ticked by default, caution is not, and
    // locked is marked as ticked but may not be chosen.
    const auto safe = makeLeftover("safe", 10, true, false, false, SafetyLevel::safe, QStringLiteral("pkg-a"));
    const auto caution = makeLeftover("caution", 20, false, false, false, SafetyLevel::caution, QStringLiteral("pkg-b"));
    const auto locked = makeLeftover("locked", 30, true, true, false, SafetyLevel::safe, std::nullopt);
    (*fixture.leftovers)[app.pathKey] = {{safe, caution, locked}, {QStringLiteral("Cannot read x: denied")}};
    auto store = fixture.withSelected(app);

    const auto& state = store->uninstaller();
    EXPECT_EQ(state.selectedLeftoverIDs, QSet<QUuid>{safe.id});
    // The receipts of the inspection and of the leftovers are merged. "pkg-b" comes from both and
    // is listed once.
    EXPECT_EQ(state.bundleInspection.pkgReceiptIDs, (QStringList{"pkg-a", "pkg-b"}));
    EXPECT_EQ(state.leftoverWarnings, QStringList{"Cannot read x: denied"});
    EXPECT_TRUE(store->isReadyToUninstall());
    // The application's 1000 bytes plus the 10 of the ticked leftover. Two of the three leftovers
    // are unlocked.
    EXPECT_EQ(store->uninstallReclaimableBytes(), 1010);
    EXPECT_EQ(store->unlockedLeftoversCount(), 2);

    // Neither a locked leftover nor one that is not in the list may enter the selection, so the
    // set stays at the one default tick.
    store->setLeftoverSelected(locked, true);
    store->setLeftoverSelected(makeLeftover("stranger", 1), true);
    EXPECT_EQ(store->uninstaller().selectedLeftoverIDs, QSet<QUuid>{safe.id});
    // Selecting all takes safe and caution and passes over the locked one. Going back to the safe
    // ones drops caution again.
    store->setAllLeftoversSelected(true);
    EXPECT_TRUE(store->allUnlockedLeftoversSelected());
    store->selectSafeLeftovers();
    EXPECT_EQ(store->uninstaller().selectedLeftoverIDs, QSet<QUuid>{safe.id});

    // The same application, now protected. It can be shown, but it offers no uninstall and no
    // figure.
    auto guarded = app;
    guarded.isProtected = true;
    store->resetSelectedApp(guarded);
    EXPECT_FALSE(store->isReadyToUninstall());
    EXPECT_EQ(store->uninstallReclaimableBytes(), 0);
}

// With an administrator leftover among the chosen items, the store must take the service that
// receives the receipts, and must not call the plain one as well.
TEST(UninstallerStoreUninstall, AdminLeftoversPassTheReceiptsAndASucceededBundleLeavesTheLists)
{
    StoreUninstallerFixture fixture;
    const auto app = makeApp("Player", 1000);
    const auto other = makeApp("Other", 5);
    *fixture.apps = {app, other};
    const auto user = makeLeftover("user", 10);
    const auto admin = makeLeftover("admin", 20, true, false, true, SafetyLevel::safe, std::nullopt);
    (*fixture.leftovers)[app.pathKey] = {{user, admin}, {}};
    // Both are shared because the service lambdas hold their own copies of the pointers; the test
    // reads the results after the run.
    auto receiptsSeen = std::make_shared<QStringList>();
    auto plainCalls = std::make_shared<int>(0);
    fixture.base.services.uninstall = [plainCalls](const InstalledAppRecord&, const CleanerServices::Leftovers&, bool,
                                                   const RunningAppsSnapshot&, const UninstallWatch&, const CleanerServices::Plan&) {
        ++*plainCalls;
        return CleanerServices::Outcomes{};
    };
    fixture.base.services.uninstallWithReceipts = [receiptsSeen, user, admin](const InstalledAppRecord& a,
                                                                              const CleanerServices::Leftovers& items, bool,
                                                                              const RunningAppsSnapshot&, const QStringList& ids,
                                                                              const UninstallWatch&, const CleanerServices::Plan&) {
        *receiptsSeen = ids;
        EXPECT_EQ(items.size(), 2u);
        // The bundle and the user's leftover succeed and the administrator's fails, so the run is
        // partly successful, yet the application must leave the lists.
        return CleanerServices::Outcomes{appOutcome(a, OutcomeStatus::succeeded), leftoverOutcome(user, OutcomeStatus::succeeded),
                                         leftoverOutcome(admin, OutcomeStatus::failed)};
    };
    auto store = fixture.withSelected(app);
    // A batch tick as well, to show that the uninstall clears it along with the row.
    store->setBatchAppSelected(app, true);
    store->setLeftoverSelected(admin, true);

    store->uninstallSelectedApp();
    EXPECT_TRUE(store->isCleaning());
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    EXPECT_EQ(*receiptsSeen, QStringList{"pkg-b"});
    EXPECT_EQ(*plainCalls, 0);
    // Three items: the application and its two leftovers. The failed one counts as completed but
    // frees nothing, which leaves 1000 + 10 bytes.
    EXPECT_EQ(store->cleanupProgress().totalItems, 3);
    EXPECT_EQ(store->cleanupProgress().completedItems, 3);
    EXPECT_EQ(store->cleanupProgress().reclaimedBytes, 1010);
    EXPECT_EQ(appNames(store->uninstaller().installedApps), QStringList{"Other"});
    EXPECT_TRUE(store->uninstaller().batchSelectedAppKeys.isEmpty());
    EXPECT_FALSE(store->uninstaller().selectedApp) << "the detail never moves on to an application the user did not pick";
    EXPECT_TRUE(store->cleanupReport()->logs.isEmpty());
}

// Another application whose own package went with the uninstall leaves the list too; one whose
// package stayed, or that only needed a package that went, stays.
TEST(UninstallerStoreUninstall, AppsWhosePackagesWentWithItLeaveTheList)
{
    StoreUninstallerFixture fixture;
    const auto writer = makeApp("Writer", 1000);
    const auto math = makeApp("Math", 10);
    const auto start = makeApp("Start", 10);
    const auto other = makeApp("Other", 5);
    *fixture.apps = {writer, math, start, other};
    const auto place = [](const char* name) { return FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/%1.list").arg(name)); };
    // The last flag of the user entry tells the cases apart: true ties the application to the
    // package as its own, false means that it merely needed it.
    const auto mathPackage = AppLeftoverItem::exclusivePackage({QStringLiteral("math"), 10, place("math"), {{math.pathKey, math.displayName, true}}},
                                                               AppInstallOwner::Kind::debianPackage);
    // This package is removed as well, but Other only needed it and must stay in the list.
    const auto core = AppLeftoverItem::exclusivePackage({QStringLiteral("core"), 10, place("core"), {{other.pathKey, other.displayName, false}}},
                                                        AppInstallOwner::Kind::debianPackage);
    // Start's own package, whose removal fails below, so Start must stay.
    const auto common = AppLeftoverItem::exclusivePackage({QStringLiteral("common"), 10, place("common"), {{start.pathKey, start.displayName, true}}},
                                                          AppInstallOwner::Kind::debianPackage);
    (*fixture.leftovers)[writer.pathKey] = {{mathPackage, core, common}, {}};
    fixture.base.services.uninstall = [=](const InstalledAppRecord& a, const CleanerServices::Leftovers& items, bool,
                                          const RunningAppsSnapshot&, const UninstallWatch&, const CleanerServices::Plan&) {
        EXPECT_EQ(items.size(), 3u);
        return CleanerServices::Outcomes{appOutcome(a, OutcomeStatus::succeeded), leftoverOutcome(mathPackage, OutcomeStatus::succeeded),
                                         leftoverOutcome(core, OutcomeStatus::succeeded), leftoverOutcome(common, OutcomeStatus::failed)};
    };
    auto store = fixture.withSelected(writer);
    // Math is ticked for a batch but is not the application being uninstalled. Its tick must go
    // along with its row.
    store->setBatchAppSelected(math, true);
    store->setAllLeftoversSelected(true);

    store->uninstallSelectedApp();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    // Writer and Math are gone: one was uninstalled, and the other lost its own package in the
    // same run.
    EXPECT_EQ(appNames(store->uninstaller().installedApps), (QStringList{"Start", "Other"}));
    EXPECT_TRUE(store->uninstaller().batchSelectedAppKeys.isEmpty());
}

// A leftover removed inside the one uninstall call moves the count, the bar and the freed figure
// (never past its size); the outcomes take over at the end. Stop reaches the removal under way.
TEST(UninstallerStoreUninstall, ProgressMovesInsideALeftoverAndStopReachesIt)
{
    StoreUninstallerFixture fixture;
    const auto app = makeApp("Player", 1000);
    *fixture.apps = {app};
    const auto big = makeLeftover("big", 1000);
    const auto small = makeLeftover("small", 10);
    (*fixture.leftovers)[app.pathKey] = {{big, small}, {}};
    // Two gates split the removal into three stretches, so the test can read the progress after
    // each report while the service stands still.
    const auto firstSeen = std::make_shared<ThreadGate>();
    const auto secondSeen = std::make_shared<ThreadGate>();
    const auto sawStop = std::make_shared<std::atomic<bool>>(false);
    fixture.base.services.uninstall = [=](const InstalledAppRecord& a, const CleanerServices::Leftovers&, bool,
                                          const RunningAppsSnapshot&, const UninstallWatch& watch, const CleanerServices::Plan&) {
        // Reports that big begins after 1 finished item and 1000 freed bytes, which is the
        // application itself.
        watch.onLeftoverStarted(big, 1, 1000);
        watch.onRemovalProgress(RemovalProgress{10, 400});
        firstSeen->wait();
        // Claims more freed bytes than big holds. The store must show 1000 and not 5000.
        watch.onRemovalProgress(RemovalProgress{90, 5000});
        secondSeen->wait();
        // Read after the second gate, which opens only after the cancel, so the stop request has
        // already been made.
        sawStop->store(watch.stop.stop_requested());
        return CleanerServices::Outcomes{appOutcome(a, OutcomeStatus::succeeded), leftoverOutcome(big, OutcomeStatus::failed),
                                         leftoverOutcome(small, OutcomeStatus::skipped)};
    };
    auto store = fixture.withSelected(app);

    store->uninstallSelectedApp();
    ASSERT_TRUE(waitUntil([&] { return store->cleanupProgress().currentItemFreedBytes == 400; }));
    // One of three items is done with 1000 bytes freed, and big, 1000 bytes in size, is 400 bytes
    // on its way.
    EXPECT_EQ(store->cleanupProgress(), (CleanupProgress{1, 3, QStringLiteral("big"), 1000, 1000, 400}));
    firstSeen->open();
    ASSERT_TRUE(waitUntil([&] { return store->cleanupProgress().currentItemFreedBytes == 1000; })) << "held to the item's size";
    // Cancels while the service is held in the second gate, that is, in the middle of a leftover.
    store->cleanupTask()->cancel();
    secondSeen->open();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));

    EXPECT_TRUE(sawStop->load());
    // The outcomes replace the running figures. big failed in the end, so its 1000 bytes do not
    // count and only the application's remain; the fields of the current item are cleared.
    EXPECT_EQ(store->cleanupProgress(), (CleanupProgress{3, 3, std::nullopt, 1000, 0, 0}));
}

// Two ways to fail: the bundle fails although a leftover went, and the service throws. Either way
// the application stays in the list.
TEST(UninstallerStoreUninstall, AFailedBundleKeepsTheAppAndAThrowingServiceFailsEverything)
{
    StoreUninstallerFixture fixture;
    const auto app = makeApp("Player", 1000);
    *fixture.apps = {app};
    const auto user = makeLeftover("user", 10);
    (*fixture.leftovers)[app.pathKey] = {{user}, {}};
    fixture.base.services.uninstall = [user](const InstalledAppRecord& a, const CleanerServices::Leftovers&, bool,
                                             const RunningAppsSnapshot&, const UninstallWatch&, const CleanerServices::Plan&) {
        return CleanerServices::Outcomes{appOutcome(a, OutcomeStatus::failed), leftoverOutcome(user, OutcomeStatus::succeeded)};
    };
    auto store = fixture.withSelected(app);
    store->uninstallSelectedApp();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    EXPECT_EQ(appNames(store->uninstaller().installedApps), QStringList{"Player"});
    EXPECT_EQ(store->uninstaller().selectedApp, app);

    // The removal may have gone part of the way before it threw: nothing is reported untouched.
    fixture.base.services.uninstall = [](const InstalledAppRecord&, const CleanerServices::Leftovers&, bool,
                                         const RunningAppsSnapshot&, const UninstallWatch&, const CleanerServices::Plan&) -> CleanerServices::Outcomes {
        // The text of the exception must turn up as the message of each outcome in the report.
        throw std::runtime_error("the package database is locked");
    };
    // A new store, since the first one was built with the service that has just been replaced.
    auto throwing = fixture.withSelected(app);
    throwing->uninstallSelectedApp();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*throwing); }));
    const auto& outcomes = throwing->cleanupReport()->outcomes;
    // One outcome for the application and one for its leftover, in that order, although the
    // service returned none.
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) {
        return o.status == OutcomeStatus::failed && o.message == "the package database is locked";
    }));
    EXPECT_EQ(outcomes[1].candidateID, user.id);
    EXPECT_EQ(appNames(throwing->uninstaller().installedApps), QStringList{"Player"});
}

// An application that was gone before its removal came is reported skipped, and leaves the list all
// the same.
TEST(UninstallerStoreUninstall, AnAppAlreadyGoneLeavesTheList)
{
    StoreUninstallerFixture fixture;
    const auto app = makeApp("Player", 1000);
    *fixture.apps = {app};
    fixture.base.services.uninstall = [](const InstalledAppRecord& a, const CleanerServices::Leftovers&, bool,
                                         const RunningAppsSnapshot&, const UninstallWatch&, const CleanerServices::Plan&) {
        auto gone = appOutcome(a, OutcomeStatus::skipped);
        gone.message = QStringLiteral("Already removed.");
        gone.reclaimedBytes = 0;
        return CleanerServices::Outcomes{gone};
    };
    auto store = fixture.withSelected(app);
    store->uninstallSelectedApp();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    // Player was the only application, so the list ends empty, and the selection is dropped rather
    // than left on a removed row.
    EXPECT_TRUE(store->uninstaller().installedApps.empty());
    EXPECT_FALSE(store->uninstaller().selectedApp);
}

// A leftover result that comes back while a run is in progress is dropped; once the run ends the
// selection loads again instead of staying in its loading state.
TEST(UninstallerStoreSelection, LeftoversDroppedDuringARunAreLoadedAgainWhenItEnds)
{
    StoreUninstallerFixture fixture;
    const auto app = makeApp("Player", 1000);
    *fixture.apps = {app};
    (*fixture.leftovers)[app.pathKey] = {{makeLeftover("user", 10)}, {}};
    auto searches = std::make_shared<std::atomic<int>>(0);
    // Keeps the fixture's own search and wraps it, so the answers stay the same and only the calls
    // are counted.
    auto matcher = fixture.base.services.findLeftovers;
    fixture.base.services.findLeftovers = [matcher, searches](const InstalledAppRecord& a, const CleanerServices::Apps& all,
                                                              std::stop_token stop) {
        auto result = matcher(a, all, stop);
        // Counted after the result exists, so a count of 1 means that the search itself is over.
        ++*searches;
        return result;
    };
    auto store = fixture.make();
    loadApps(*store, fixture.base.services, *fixture.apps);
    store->resetSelectedApp(app);
    // Set right after the selection, before the event loop runs again, so the result cannot have
    // been delivered yet.
    store->setIsCleaning(true); // a cleanup run is in progress when the result lands
    ASSERT_TRUE(waitUntil([&] { return *searches == 1; }));
    spinEventLoop(100);
    // The dropped result leaves the selection in its loading state, which also keeps the uninstall
    // button's condition false.
    EXPECT_TRUE(store->uninstaller().isLoadingLeftovers);
    EXPECT_FALSE(store->isReadyToUninstall());

    // Ends the run by hand. This must start the search again, and the wait below sees the
    // leftovers arrive for the same application.
    store->finishCleanup(QDateTime::currentDateTime(), std::nullopt, {});
    ASSERT_TRUE(waitUntil([&] { return store->uninstaller().leftoversOwnerID == app.pathKey; }));
    EXPECT_TRUE(store->isReadyToUninstall());
}

// Choosing another application stops the leftover search and the bundle inspection still running
// for the previous one.
TEST(UninstallerStoreSelection, ANewSelectionStopsTheSearchesOfThePreviousOne)
{
    StoreUninstallerFixture fixture;
    const auto a = makeApp("A", 5), b = makeApp("B", 9);
    *fixture.apps = {a, b};
    auto entered = std::make_shared<std::atomic<int>>(0);
    auto stops = std::make_shared<std::atomic<int>>(0);
    // Used by both services. For application A it waits for the stop request and counts it if it
    // came in time; for others it returns at once, so B loads without delay.
    const auto waitsForStop = [entered, stops, a](const InstalledAppRecord& app, std::stop_token stop) {
        if (app.pathKey != a.pathKey)
            return;
        ++*entered;
        *stops += stoppedWithin(stop);
    };
    fixture.base.services.findLeftovers = [waitsForStop](const InstalledAppRecord& app, const CleanerServices::Apps&,
                                                         std::stop_token stop) {
        waitsForStop(app, stop);
        return AppLeftoverSearch{};
    };
    fixture.base.services.inspectAppBundle = [waitsForStop](const InstalledAppRecord& app, const CleanerServices::Apps&,
                                                            std::stop_token stop) {
        waitsForStop(app, stop);
        return AppBundleInspection::empty();
    };
    auto store = fixture.make();
    loadApps(*store, fixture.base.services, *fixture.apps);
    store->resetSelectedApp(a);
    // Both searches for A, leftovers and inspection, must be under way before the selection
    // changes. One that had not started would have nothing to stop.
    ASSERT_TRUE(waitUntil([&] { return *entered == 2; }));
    store->resetSelectedApp(b);
    ASSERT_TRUE(waitUntil([&] { return store->uninstaller().leftoversOwnerID == b.pathKey; }));
    // Each search saw the request through its own token. B was loaded without waiting for this.
    EXPECT_TRUE(waitUntil([&] { return *stops == 2; }));
}

// Each ticked application's leftovers are found when it is ticked, and the batch waits for them:
// it takes what its confirmation named (the user's own choice for the selected application, else
// what the search selects by default), not what a later search would find.
TEST(UninstallerStoreBatch, RunsLargestFirstWithTheLeftoversItNamedAndStopsBetweenApps)
{
    StoreUninstallerFixture fixture;
    // The sizes fix the order: B is the largest, and A and C tie at 5 and follow by name.
    const auto a = makeApp("A", 5), b = makeApp("B", 9), c = makeApp("C", 5);
    *fixture.apps = {a, b, c};
    // These leftovers cover the choices: chosen is off by default, admin needs the administrator,
    // default is on, unticked is off, and shared is on but locked.
    const auto chosen = makeLeftover("chosen", 1, false);
    const auto admin = makeLeftover("admin", 1, true, false, true);
    const auto fallback = makeLeftover("default", 1);
    const auto unticked = makeLeftover("unticked", 1, false);
    const auto shared = makeLeftover("shared", 1, true, true);
    (*fixture.leftovers)[b.pathKey] = {{chosen, admin}, {}};
    (*fixture.leftovers)[a.pathKey] = {{fallback, unticked, admin, shared}, {}};
    // Holds back the search for C alone, so the batch can be seen waiting for one application
    // while the others are ready.
    auto searchGate = std::make_shared<ThreadGate>();
    auto matcher = fixture.base.services.findLeftovers;
    fixture.base.services.findLeftovers = [matcher, searchGate, c](const InstalledAppRecord& app, const CleanerServices::Apps& all,
                                                                   std::stop_token stop) {
        if (app.pathKey == c.pathKey)
            searchGate->wait();
        return matcher(app, all, stop);
    };
    // Stops the run inside A's removal, the second one, so that the cancel comes between two
    // applications.
    auto runGate = std::make_shared<ThreadGate>();
    auto handed = std::make_shared<std::vector<QStringList>>();
    fixture.base.services.uninstall = [handed, runGate, a](const InstalledAppRecord& app, const CleanerServices::Leftovers& items,
                                                           bool, const RunningAppsSnapshot&, const UninstallWatch&,
                                                           const CleanerServices::Plan&) {
        if (app.pathKey == a.pathKey)
            runGate->wait();
        QStringList list{app.displayName};
        for (const auto& item : items)
            list.append(item.displayName);
        handed->push_back(list);
        return CleanerServices::Outcomes{appOutcome(app, OutcomeStatus::succeeded)};
    };
    auto store = fixture.withSelected(b);
    // B is open in the detail pane, so these ticks are the user's own. The batch must take chosen
    // from them and leave out admin.
    store->setLeftoverSelected(chosen, true);
    store->setLeftoverSelected(admin, true);
    for (const auto& app : {a, b, c})
        store->setBatchAppSelected(app, true);
    EXPECT_EQ(appNames(store->batchSelectedApps()), (QStringList{"B", "A", "C"}));
    // C's search has entered its gate and will not finish until the test says so.
    ASSERT_TRUE(waitUntil([&] { return searchGate->arrived() == 1; }));
    EXPECT_TRUE(store->isFindingBatchLeftovers(c));
    EXPECT_FALSE(store->isReadyForBatchUninstall()) << "C's leftovers are not named yet";
    searchGate->open();
    ASSERT_TRUE(waitUntil([&] { return store->isReadyForBatchUninstall(); }));
    ASSERT_TRUE(store->batchLeftovers(a).has_value());
    // Of A's four leftovers only the default one is named: unticked is off, admin needs the
    // administrator and shared is locked.
    EXPECT_EQ(store->batchLeftovers(a), std::vector<AppLeftoverItem>{fallback});
    EXPECT_EQ(store->batchLeftovers(b), std::vector<AppLeftoverItem>{chosen}) << "the user's own choice, without the admin item";
    // An empty list and not an empty optional: C has been searched and nothing was found, which is
    // different from still being searched.
    EXPECT_EQ(store->batchLeftovers(c), std::vector<AppLeftoverItem>{});
    // What a search would find now is not what was named.
    (*fixture.leftovers)[a.pathKey] = {{makeLeftover("appeared later", 1)}, {}};

    store->uninstallBatchApps();
    // B is done and A's removal has started. The cancel lets A finish and keeps C from starting.
    ASSERT_TRUE(waitUntil([&] { return runGate->arrived() == 1; }));
    store->cleanupTask()->cancel();
    runGate->open();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    // A was handed the leftover that was named earlier, not the one that appeared in the meantime.
    EXPECT_EQ(*handed, (std::vector<QStringList>{{"B", "chosen"}, {"A", "default"}}));
    EXPECT_EQ(store->cleanupReport()->logs, QStringList{"Cancelled. 1 app was not processed."});
    // A and B were removed. C was not processed and keeps its row.
    EXPECT_EQ(appNames(store->uninstaller().installedApps), QStringList{"C"});
}

// Covers two edges of the batch: it is ready as soon as one ticked application is not running, and
// a run that finds nothing to do still ends with a report.
TEST(UninstallerStoreBatch, ReadyOnlyWithAStoppedAppAndEmptyRunsEndCleanly)
{
    StoreUninstallerFixture fixture;
    const auto a = makeApp("A", 5), b = makeApp("B", 9);
    *fixture.apps = {a, b};
    *fixture.running.now = runningExecutables({QStringLiteral("a-bin"), QStringLiteral("b-bin")});
    auto store = fixture.make();
    loadApps(*store, fixture.base.services, *fixture.apps);
    store->setBatchAppSelected(a, true);
    store->setBatchAppSelected(b, true);
    // Waits for the searches first, so that the refusal below comes from the running programs and
    // not from leftovers still being looked for.
    ASSERT_TRUE(waitUntil([&] { return !store->isFindingBatchLeftovers(a) && !store->isFindingBatchLeftovers(b); }));
    EXPECT_FALSE(store->isReadyForBatchUninstall());
    *fixture.running.now = runningExecutables({QStringLiteral("a-bin")});
    // Now only A runs, which leaves B free to be removed.
    store->refreshRunningApps();
    EXPECT_TRUE(store->isReadyForBatchUninstall());

    store->uninstallBatchApps();
    // Empties the ticks after the run was requested but before the event loop turns again. The run
    // then has no application left to work on.
    store->setUninstaller([&] { auto s = store->uninstaller(); s.batchSelectedAppKeys.clear(); return s; }());
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    // An empty report with no cancel message, and above all the run does end, so the store does
    // not stay in its cleaning state.
    EXPECT_TRUE(store->cleanupReport()->outcomes.empty());
    EXPECT_TRUE(store->cleanupReport()->logs.isEmpty());
}

// A ticked application of a Debian package waits for apt's answer on what goes with it; the batch
// carries out that answer, and a row whose launcher went with those packages leaves the list.
TEST(UninstallerStoreBatch, AsksAptWhatGoesWithATickedPackageAndCarriesOutItsAnswer)
{
    StoreUninstallerFixture fixture;
    auto common = makeApp("Common", 9);
    common.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("kv-common"), true, {}, std::nullopt};
    auto editor = makeApp("Editor", 8);
    editor.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("kv-editor"), true, {}, std::nullopt};
    const auto tool = makeApp("Tool", 5);
    *fixture.apps = {common, editor, tool};
    // Holds apt's answer back, so the test can look at the state while it is awaited.
    auto gate = std::make_shared<ThreadGate>();
    auto asked = std::make_shared<std::atomic<int>>(0);
    AppRemovalPlan answer;
    // Common's plan also takes the package of Editor, an application that is not ticked.
    answer.removedBytes = 9;
    answer.packages = {{QUuid::createUuid(), QStringLiteral("kv-editor"), 4096, std::nullopt, FileURL::fromPath("/var/lib/dpkg/info/kv-editor.list")}};
    fixture.base.services.planPackageRemoval = [gate, asked, answer](const InstalledAppRecord& app, const CleanerServices::Apps&, std::stop_token) {
        ++*asked;
        gate->wait();
        return app.displayName == QLatin1String("Common") ? answer : AppRemovalPlan{};
    };
    auto plans = std::make_shared<std::map<QString, CleanerServices::Plan>>();
    fixture.base.services.uninstall = [plans](const InstalledAppRecord& app, const CleanerServices::Leftovers&, bool,
                                              const RunningAppsSnapshot&, const UninstallWatch&, const CleanerServices::Plan& plan) {
        (*plans)[app.displayName] = plan;
        return CleanerServices::Outcomes{appOutcome(app, OutcomeStatus::succeeded)};
    };
    // Reports Editor's launcher as gone. This is how a row that was not part of the batch can
    // leave the list.
    fixture.base.services.isGone = [editor](const FileURL& url) { return url == editor.bundleURL; };
    auto store = fixture.make();
    loadApps(*store, fixture.base.services, *fixture.apps);
    store->setBatchAppSelected(common, true);
    store->setBatchAppSelected(tool, true);
    // Ticked a second time on purpose: apt must still be asked only once, as the count below
    // checks.
    store->setBatchAppSelected(common, true);

    EXPECT_TRUE(store->isPlanningBatchRemoval(common));
    EXPECT_FALSE(store->isPlanningBatchRemoval(tool)) << "installed by hand: apt has nothing to say";
    EXPECT_FALSE(store->isReadyForBatchUninstall());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return store->isReadyForBatchUninstall(); }));
    EXPECT_EQ(asked->load(), 1);
    ASSERT_TRUE(store->batchRemovalPlan(common));
    EXPECT_EQ(store->batchRemovalPlan(common)->packages, answer.packages);
    // No plan at all rather than an empty one, because Tool belongs to no package and apt was not
    // asked.
    EXPECT_FALSE(store->batchRemovalPlan(tool));

    store->uninstallBatchApps();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    ASSERT_EQ(plans->size(), 2u);
    // The removal receives the very plan that was shown before the run, while Tool is removed
    // without one.
    EXPECT_EQ((*plans)["Common"], std::optional(answer));
    EXPECT_FALSE((*plans)["Tool"]);
    EXPECT_TRUE(appNames(store->uninstaller().installedApps).isEmpty()) << "the editor's launcher went with its package";
    EXPECT_TRUE(store->uninstaller().batchRemovalPlans.isEmpty()) << "what apt said held only until the run";
}

// The common package's run takes the editor's package and the viewer; the editor's own run then
// finds all of it gone. Only a package gone before the batch began stays a skip.
TEST(UninstallerStoreBatch, WhatAnEarlierAppOfTheBatchTookIsListedOnceAndItsAppCountsAsRemoved)
{
    auto common = makeApp("Common", 9);
    common.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("kv-common"), true, {}, std::nullopt};
    auto editor = makeApp("Editor", 8);
    editor.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("kv-editor"), true, {}, std::nullopt};
    // Gives a new id at each call. "kv-viewer" therefore has different ids in the two plans, and
    // only its name can show that it is the same package.
    const auto planned = [](const char* name) {
        return PlannedPackage{QUuid::createUuid(), QString::fromLatin1(name), 4096, std::nullopt,
                              FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/%1.list").arg(QLatin1String(name)))};
    };
    const auto packageOutcome = [](const PlannedPackage& package, OutcomeStatus status, const char* message) {
        return CleanupItemOutcome::make(package.id, package.name, package.place, package.bytes, status, QString::fromLatin1(message));
    };
    AppRemovalPlan commonPlan;
    commonPlan.packages = {planned("kv-editor"), planned("kv-viewer")};
    AppRemovalPlan editorPlan;
    editorPlan.packages = {planned("kv-viewer"), planned("kv-gone")};
    // The message that marks a skip as already gone; the fold below is given skips that carry it.
    const char* gone = PrivilegedUninstallRunner::alreadyGoneMessage;

    // Carried from one application of the batch to the next: each fold reads what earlier runs
    // took and adds what this one took.
    QSet<QString> packagesGone;
    std::vector<CleanupItemOutcome> first{appOutcome(common, OutcomeStatus::succeeded),
                                          packageOutcome(commonPlan.packages[0], OutcomeStatus::succeeded, CleanupItemOutcome::removedByAdministrator),
                                          packageOutcome(commonPlan.packages[1], OutcomeStatus::succeeded, CleanupItemOutcome::removedByAdministrator)};
    // The first application has nothing before it, so all three outcomes stay. The set then holds
    // its own package and the two that went with it.
    CleanerStore::foldEarlierBatchRemovals(common, commonPlan, packagesGone, first);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(packagesGone, (QSet<QString>{"kv-common", "kv-editor", "kv-viewer"}));

    // Editor's run finds its package gone and reports a skip, as do both packages of its plan.
    auto editorGone = appOutcome(editor, OutcomeStatus::skipped);
    editorGone.message = QString::fromLatin1(gone);
    std::vector<CleanupItemOutcome> second{editorGone, packageOutcome(editorPlan.packages[0], OutcomeStatus::skipped, gone),
                                           packageOutcome(editorPlan.packages[1], OutcomeStatus::skipped, gone)};
    CleanerStore::foldEarlierBatchRemovals(editor, editorPlan, packagesGone, second);
    // Three outcomes become two. kv-viewer is in the set and is dropped, and Editor's own package
    // is in the set, so its skip turns into a success. kv-gone is not in the set and stays a skip.
    ASSERT_EQ(second.size(), 2u) << "the viewer is listed where it went";
    EXPECT_EQ(second[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(second[0].message, QString::fromLatin1(CleanerStore::removedEarlierInBatchMessage));
    EXPECT_EQ(second[1].displayName, "kv-gone");
    EXPECT_EQ(second[1].status, OutcomeStatus::skipped) << "gone before the batch: nothing of this run";
}

// A mail program's translations need it and were installed for it: apt's autoremove would take
// them, and apt removes them with it anyway. They stand only among the packages apt removes with
// it, so that the figures and the run count them once; the row then shows apt's figure.
TEST(UninstallerStoreSelection, APackageAptRemovesWithTheAppStandsInOneListAndTheRowTakesAptsFigure)
{
    constexpr std::int64_t KiB = 1024;
    StoreUninstallerFixture fixture;
    // The size the list starts with. apt's figure of 2322 KiB for the same package must replace it
    // once the plan is known.
    auto mailer = makeApp("Mailer", 2400 * KiB);
    mailer.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("mailer"), true, {}, std::nullopt};
    const FileURL i18nList = FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/mailer-i18n.list"));
    const ExclusivePackage i18n{QStringLiteral("mailer-i18n"), 4442 * KiB, i18nList};
    const ExclusivePackage library{QStringLiteral("libmailer1"), 897 * KiB, FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/libmailer1.list"))};
    // mailer-i18n is named here and also in apt's plan below, which is the overlap under test.
    // libmailer1 appears only here.
    mailer.exclusivePackages = {library, i18n};
    *fixture.apps = {mailer};
    const AppLeftoverItem i18nItem = AppLeftoverItem::exclusivePackage(i18n, AppInstallOwner::Kind::debianPackage);
    const AppLeftoverItem libraryItem = AppLeftoverItem::exclusivePackage(library, AppInstallOwner::Kind::debianPackage);
    const auto cache = makeLeftover("mailer-cache", 10);
    (*fixture.leftovers)[mailer.pathKey] = {{libraryItem, i18nItem, cache}, {}};
    AppRemovalPlan plan;
    plan.removedBytes = 2322 * KiB;
    plan.packages = {{QUuid::createUuid(), QStringLiteral("mailer-i18n"), 4442 * KiB, std::nullopt, i18nList}};
    fixture.base.services.inspectAppBundle = [plan](const InstalledAppRecord&, const CleanerServices::Apps&, std::stop_token) {
        AppBundleInspection inspection;
        inspection.removalPlan = plan;
        return inspection;
    };
    // Keeps the leftovers that the run handed to the service, to be compared with the list that
    // was shown.
    auto given = std::make_shared<CleanerServices::Leftovers>();
    fixture.base.services.uninstall = [given](const InstalledAppRecord& app, const CleanerServices::Leftovers& items, bool,
                                              const RunningAppsSnapshot&, const UninstallWatch&, const CleanerServices::Plan&) {
        *given = items;
        return CleanerServices::Outcomes{appOutcome(app, OutcomeStatus::succeeded)};
    };
    auto store = fixture.withSelected(mailer);

    std::vector<QString> listed;
    for (const AppLeftoverItem& item : store->uninstaller().leftovers)
        listed.push_back(item.displayName);
    // mailer-i18n has left this list because the plan already has it; the two others stay in their
    // order.
    EXPECT_EQ(listed, (std::vector<QString>{"libmailer1", "mailer-cache"}));
    store->setAllLeftoversSelected(true);
    // apt's 2322 KiB for the package, 4442 for the translations in the plan, 897 for the library
    // and the 10 bytes of the cache.
    EXPECT_EQ(store->uninstallReclaimableBytes(), (2322 + 4442 + 897) * KiB + 10);
    ASSERT_EQ(store->uninstaller().installedApps.size(), 1u);
    // A reference into the store's list. It is read only before the run, which takes the row away.
    const InstalledAppRecord& row = store->uninstaller().installedApps.front();
    EXPECT_TRUE(store->isAppUninstallBytesPlanned(row));
    // The same sum without the cache: the row counts packages, not the leftovers chosen in the
    // detail.
    EXPECT_EQ(store->appUninstallBytes(row), (2322 + 4442 + 897) * KiB);

    store->uninstallSelectedApp();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    // The translations are not handed over as a leftover either, so the run cannot count them a
    // second time.
    ASSERT_EQ(given->size(), 2u);
    EXPECT_EQ((*given)[0].displayName, "libmailer1");
    EXPECT_EQ((*given)[1].displayName, "mailer-cache");
}

// The package holding the program goes by default; the user may keep it, and then its folders in
// the home and the packages only it uses are not offered until it goes again, when they come back
// with their default choice. A batch keeps it as the detail chose. A program that stays whatever
// the user chooses (another package needs it) keeps its home folders out from the start.
TEST(UninstallerStoreSelection, KeepingTheProgramKeepsItsPackageAndHoldsBackWhatItStillUses)
{
    constexpr std::int64_t KiB = 1024;
    StoreUninstallerFixture fixture;
    auto player = makeApp("Player", 200 * KiB);
    player.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("player"), true, {}, std::nullopt};
    const ExclusivePackage skin{QStringLiteral("player-skin"), 300 * KiB, FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/player-skin.list"))};
    player.exclusivePackages = {skin};
    *fixture.apps = {player};
    const AppLeftoverItem skinItem = AppLeftoverItem::exclusivePackage(skin, AppInstallOwner::Kind::debianPackage);
    const auto cache = makeLeftover("player-cache", 10);
    // Three kinds of leftovers: a package only this application uses, a cache in the home, and a
    // configuration that needs the administrator.
    const auto config = makeLeftover("player.conf", 5, true, false, true);
    (*fixture.leftovers)[player.pathKey] = {{skinItem, cache, config}, {}};
    const PlannedPackage program{QUuid::createUuid(), QStringLiteral("player-bin"), 1100 * KiB, std::nullopt,
                                 FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/player-bin.list")),
                                 FileURL::fromPath(QStringLiteral("/usr/bin/player"))};
    // Shared and read again at each call, so the test can change the plan later and have the next
    // inspection return the new one.
    auto plan = std::make_shared<AppRemovalPlan>();
    plan->removedBytes = 200 * KiB;
    // The program's package stands in both lists: in one as the part the user may keep, in the
    // other as what will be removed.
    plan->packagesWithProgram = {program};
    plan->packages = plan->packagesWithProgram;
    fixture.base.services.inspectAppBundle = [plan](const InstalledAppRecord&, const CleanerServices::Apps&, std::stop_token) {
        AppBundleInspection inspection;
        inspection.removalPlan = *plan;
        return inspection;
    };
    fixture.base.services.planPackageRemoval = [plan](const InstalledAppRecord&, const CleanerServices::Apps&, std::stop_token) { return *plan; };
    auto given = std::make_shared<std::pair<CleanerServices::Leftovers, CleanerServices::Plan>>();
    fixture.base.services.uninstall = [given](const InstalledAppRecord& app, const CleanerServices::Leftovers& items, bool,
                                              const RunningAppsSnapshot&, const UninstallWatch&, const CleanerServices::Plan& chosen) {
        *given = {items, chosen};
        // Fails on purpose: the application stays listed and selected, and the test can go on with
        // it after the run.
        return CleanerServices::Outcomes{appOutcome(app, OutcomeStatus::failed)};
    };
    const auto names = [](const std::vector<AppLeftoverItem>& items) {
        QStringList listed;
        for (const AppLeftoverItem& item : items)
            listed << item.displayName;
        return listed;
    };
    auto store = fixture.withSelected(player);
    EXPECT_FALSE(store->isProgramKept());
    EXPECT_EQ(names(store->uninstaller().leftovers), (QStringList{"player-skin", "player-cache", "player.conf"}));
    // The application's 200 KiB, the program's 1100, the cache's 10 bytes and the configuration's
    // 5. The skin's 300 KiB are not in it, as it is offered but not ticked.
    EXPECT_EQ(store->uninstallReclaimableBytes(), (200 + 1100) * KiB + 10 + 5);

    // Keeping the program empties the plan and holds back the skin and the cache. The
    // configuration stays, which leaves 200 KiB and 5 bytes.
    store->setProgramKept(true);
    EXPECT_TRUE(store->isProgramKept());
    EXPECT_TRUE(store->uninstallPlan()->packages.empty());
    EXPECT_EQ(names(store->uninstaller().leftovers), QStringList{"player.conf"});
    EXPECT_EQ(store->uninstallReclaimableBytes(), 200 * KiB + 5);
    store->uninstallSelectedApp();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    EXPECT_EQ(names(given->first), QStringList{"player.conf"});
    // The service gets a plan and not an empty optional. It lists no packages and says that the
    // program is kept.
    ASSERT_TRUE(given->second.has_value());
    EXPECT_TRUE(given->second->packages.empty());
    EXPECT_TRUE(given->second->keepsProgram);
    // After the failed run the application must be ready again before the batch part begins.
    ASSERT_TRUE(waitUntil([&] { return store->isReadyToUninstall(); }));
    // A batch of it keeps the program too.
    store->setBatchAppSelected(player, true);
    ASSERT_TRUE(waitUntil([&] { return store->batchRemovalPlan(player).has_value(); }));
    EXPECT_TRUE(store->batchRemovalPlan(player)->packages.empty());

    // Taking the choice back restores the plan, the full list and the first figure. The batch's
    // plan follows without a new tick.
    store->setProgramKept(false);
    EXPECT_EQ(store->uninstallPlan()->packages, std::vector<PlannedPackage>{program});
    EXPECT_EQ(names(store->uninstaller().leftovers), (QStringList{"player-skin", "player-cache", "player.conf"}));
    EXPECT_EQ(store->uninstallReclaimableBytes(), (200 + 1100) * KiB + 10 + 5) << "what comes back takes its default choice";
    EXPECT_EQ(store->batchRemovalPlan(player)->packages, std::vector<PlannedPackage>{program});

    // From here on another package needs the program: it is no longer in the plan but is listed as
    // staying.
    plan->packagesWithProgram.clear();
    plan->packages.clear();
    plan->programStays = {{QStringLiteral("player-bin"), FileURL::fromPath(QStringLiteral("/usr/bin/player")), {QStringLiteral("remote")}, {}}};
    // Clearing the selection first makes the store inspect the same application anew, and so read
    // the changed plan.
    store->resetSelectedApp(std::nullopt);
    store->resetSelectedApp(player);
    ASSERT_TRUE(waitUntil([&] { return store->uninstaller().leftoversOwnerID == player.pathKey; }));
    // Only the cache is held back this time. The skin is still offered, unlike when the user chose
    // to keep the program.
    EXPECT_EQ(names(store->uninstaller().leftovers), (QStringList{"player-skin", "player.conf"}));
    store->setProgramKept(true);
    EXPECT_FALSE(store->isProgramKept()) << "a program that stays anyway offers no choice";
}

// Two ticked applications whose plans share a package: it counts once in what the batch removes
// with them, and a package that installs an application's launcher counts in that application.
TEST(UninstallerStoreBatch, ThePackagesAptRemovesWithTheBatchCountOnce)
{
    StoreUninstallerFixture fixture;
    auto writer = makeApp("Writer", 9000);
    writer.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("suite"), true, {}, std::nullopt};
    auto viewer = makeApp("Viewer", 8000);
    viewer.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("viewer"), true, {}, std::nullopt};
    *fixture.apps = {writer, viewer};
    // Each call makes a new id, so the package in both plans can be recognised only by its name.
    const auto planned = [](const char* name, std::int64_t bytes, std::optional<FileURL> launcher = std::nullopt) {
        return PlannedPackage{QUuid::createUuid(), QString::fromLatin1(name), bytes, std::move(launcher),
                              FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/%1.list").arg(QLatin1String(name)))};
    };
    AppRemovalPlan writerPlan;
    // suite-writer carries the launcher of Writer itself, so its 700 bytes belong to that
    // application and not to the extra packages.
    writerPlan.packages = {planned("suite-writer", 700, writer.bundleURL), planned("suite-plugin", 4096)};
    AppRemovalPlan viewerPlan;
    // Here suite-writer carries no launcher. It must still be left out, since Writer's plan ties
    // it to an application of the batch.
    viewerPlan.packages = {planned("suite-plugin", 4096), planned("viewer-data", 100), planned("suite-writer", 700)};
    fixture.base.services.planPackageRemoval = [writerPlan, viewerPlan](const InstalledAppRecord& app, const CleanerServices::Apps&, std::stop_token) {
        return app.displayName == QLatin1String("Writer") ? writerPlan : viewerPlan;
    };
    auto store = fixture.make();
    loadApps(*store, fixture.base.services, *fixture.apps);
    store->setBatchAppSelected(writer, true);
    store->setBatchAppSelected(viewer, true);
    ASSERT_TRUE(waitUntil([&] { return store->isReadyForBatchUninstall(); }));

    const CleanerStore::BatchPackages packages = store->batchPackagesWithThem(store->batchSelectedApps());
    // What is left is suite-plugin, in both plans but counted once, and viewer-data: two packages
    // with 4096 + 100 bytes.
    EXPECT_EQ(packages.count, 2);
    EXPECT_EQ(packages.bytes, 4096 + 100);
    // The total of the batch is 9000 + 8000 for the applications and 4196 for the packages, with
    // nothing counted twice.
    EXPECT_EQ(store->batchSelectedBundleBytes() + packages.bytes, 9000 + 8000 + 4096 + 100);
    // Each row says what its own uninstall frees, as apt counts it.
    EXPECT_EQ(store->appUninstallBytes(store->batchSelectedApps().front()), 700 + 4096);
}

// apt would take a package of the base system along with the player: the administrator helper
// never removes one, so neither the detail nor a batch offers it. A tick waits for apt's answer and
// goes with it; the editor, whose plan takes nothing of the system, stays ticked and ready.
TEST(UninstallerStoreBatch, AnAppWhoseRemovalTakesPartOfTheSystemIsOfferedNeitherAloneNorInABatch)
{
    StoreUninstallerFixture fixture;
    auto player = makeApp("Player", 9000);
    player.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("player"), true, {}, std::nullopt};
    auto editor = makeApp("Editor", 8000);
    editor.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("editor"), true, {}, std::nullopt};
    *fixture.apps = {player, editor};
    // Names one package of the base system as taken, together with the problem text that goes with
    // it.
    AppRemovalPlan taking;
    taking.removedBytes = 9000;
    taking.packagesProblem = QStringLiteral("Removing it would also remove packages of the base system, which are never removed: libplayer-core.");
    taking.baseSystemTaken = {QStringLiteral("libplayer-core")};
    const auto planOf = [taking](const InstalledAppRecord& app) {
        return app.displayName == QLatin1String("Player") ? taking : AppRemovalPlan{};
    };
    // Holds only the answers to batch ticks. The inspection for the detail pane below does not
    // wait, so the selected application's plan is known at once.
    auto gate = std::make_shared<ThreadGate>();
    fixture.base.services.planPackageRemoval = [gate, planOf](const InstalledAppRecord& app, const CleanerServices::Apps&, std::stop_token) {
        gate->wait();
        return planOf(app);
    };
    fixture.base.services.inspectAppBundle = [planOf](const InstalledAppRecord& app, const CleanerServices::Apps&, std::stop_token) {
        AppBundleInspection inspection;
        inspection.removalPlan = planOf(app);
        return inspection;
    };
    // Counts removals over the whole test. The check at the end covers the refused request for
    // Player too.
    auto uninstalls = std::make_shared<std::atomic<int>>(0);
    fixture.base.services.uninstall = [uninstalls](const InstalledAppRecord& app, const CleanerServices::Leftovers&, bool,
                                                   const RunningAppsSnapshot&, const UninstallWatch&, const CleanerServices::Plan&) {
        ++*uninstalls;
        return CleanerServices::Outcomes{appOutcome(app, OutcomeStatus::succeeded)};
    };
    auto store = fixture.withSelected(player);
    EXPECT_FALSE(store->canUninstall(player));
    EXPECT_FALSE(store->isReadyToUninstall());
    EXPECT_EQ(store->uninstallReclaimableBytes(), 0) << "no figure of what it would free";
    // Asked for although it is not ready: the store itself must refuse, not only the button that
    // leads here.
    store->uninstallSelectedApp();
    // The detail already knows apt's answer for Player, so the tick is refused without asking
    // again.
    store->setBatchAppSelected(player, true);
    EXPECT_TRUE(store->uninstaller().batchSelectedAppKeys.isEmpty());

    // Once another application is shown, a tick asks apt again and goes with its answer.
    store->resetSelectedApp(editor);
    ASSERT_TRUE(waitUntil([&] { return store->isReadyToUninstall(); }));
    store->setBatchAppSelected(player, true);
    store->setBatchAppSelected(editor, true);
    // The answer went away with the selection, so the tick is accepted for now and waits for a new
    // one.
    EXPECT_TRUE(store->canUninstall(player)) << "nothing is known of it before apt answers";
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return store->isReadyForBatchUninstall(); }));
    EXPECT_FALSE(store->canUninstall(player));
    EXPECT_TRUE(store->canUninstall(editor));
    // The answer unticks Player and leaves Editor, so the batch becomes ready with one
    // application.
    EXPECT_EQ(appNames(store->batchSelectedApps()), QStringList{"Editor"});
    EXPECT_EQ(store->uninstaller().batchSelectedAppKeys, QSet<QString>{editor.pathKey}) << "its row is no longer ticked";
    store->setBatchAppSelected(player, true);
    EXPECT_EQ(appNames(store->batchSelectedApps()), QStringList{"Editor"}) << "a tick again is refused";
    finishTurn();
    EXPECT_EQ(uninstalls->load(), 0);
}

namespace {

// Adds two groups of orphaned leftovers and a scan that returns them. The items are declared
// before the groups built from them, because members are initialised in the order of their
// declaration.
struct OrphanFixture : StoreUninstallerFixture {
    AppLeftoverItem one = makeLeftover("one", 10);
    AppLeftoverItem two = makeLeftover("two", 20);
    AppLeftoverItem locked = makeLeftover("locked", 30, false, true);
    AppLeftoverItem other = makeLeftover("elsewhere", 40);
    std::vector<OrphanedAppGroup> groups{{QStringLiteral("com.vendor.tool"), QStringLiteral("Tool"), {one, two, locked}},
                                         {QStringLiteral("org.other.app"), QStringLiteral("Other"), {other}}};
    OrphanFixture()
    {
        *apps = {makeApp("Installed", 1)};
        // The service keeps its own copy of the groups, so the fixture's members stay the
        // reference to compare with.
        base.services.scanOrphanedLeftovers = [groups = groups](const CleanerServices::Apps&, const RunningAppsSnapshot&,
                                                                std::stop_token) {
            return OrphanedLeftoverSearch{groups, {QStringLiteral("Skipped x: busy")}};
        };
    }
    // Makes a store whose scan has finished. The application list is not loaded beforehand; the
    // scan does that itself.
    std::unique_ptr<CleanerStore> scanned()
    {
        auto store = make();
        store->scanOrphanedLeftovers(false);
        EXPECT_TRUE(waitUntil([&] { return store->uninstaller().hasScannedOrphaned; }));
        return store;
    }
};

} // namespace

// Checks what a finished scan leaves behind, and that searching narrows the groups shown without
// touching what is selected.
TEST(UninstallerStoreOrphaned, ScanLoadsTheListFirstAndSearchKeepsWholeGroups)
{
    OrphanFixture fixture;
    auto store = fixture.scanned();
    EXPECT_EQ(store->uninstaller().installedApps, *fixture.apps);
    EXPECT_EQ(store->uninstaller().orphanedWarnings, QStringList{"Skipped x: busy"});
    EXPECT_FALSE(store->uninstaller().isLoadingOrphaned);

    struct Case {
        QString text;
        QStringList groups;
    } cases[] = {{QStringLiteral("\t "), {"Tool", "Other"}}, {QStringLiteral("TWO"), {"Tool"}}, {QStringLiteral("org.other"), {"Other"}}};
    // Blank text shows both groups, "TWO" finds a group through one of its items whatever the
    // case, and "org.other" through its identifier.
    for (const auto& c : cases) {
        store->setOrphanedSearchText(c.text);
        QStringList shown;
        for (const auto& group : store->filteredOrphanedGroups())
            shown.append(group.displayName);
        EXPECT_EQ(shown, c.groups) << c.text.toStdString();
    }
    EXPECT_EQ(store->filteredOrphanedGroups().front().items.size(), 1u);

    // The last search still hides this group. Its two unlocked items are selected all the same, so
    // the sum is 10 + 20 + 40 and the locked 30 stay out.
    store->setOrphanedGroupSelected(fixture.groups[0], true);
    store->setOrphanedItemSelected(fixture.other, true); // hidden by the search, still selected
    EXPECT_EQ(store->selectedOrphanedBytes(), 70);
    EXPECT_FALSE(store->uninstaller().selectedOrphanedIDs.contains(fixture.locked.id));
}

// Each orphan's removal moves the bar from inside and sees the run's stop; the run then ends before
// the next item.
TEST(UninstallerStoreOrphaned, ProgressMovesInsideAnItemAndStopReachesIt)
{
    OrphanFixture fixture;
    const auto reported = std::make_shared<ThreadGate>();
    const auto sawStop = std::make_shared<std::atomic<bool>>(false);
    fixture.base.services.removeOrphanedLeftovers = [=](const CleanerServices::Leftovers& items, bool, const RunningAppsSnapshot&,
                                                        const UninstallWatch& watch) {
        // The second number is the freed bytes: 4 of the 10 that the first item holds.
        watch.onRemovalProgress(RemovalProgress{3, 4});
        // Waits until the test has read the progress and cancelled, so the stop request is visible
        // on the next line.
        reported->wait();
        sawStop->store(watch.stop.stop_requested());
        return CleanerServices::Outcomes{leftoverOutcome(items.front(), OutcomeStatus::failed)};
    };
    auto store = fixture.scanned();
    store->setOrphanedItemSelected(fixture.one, true);
    store->setOrphanedItemSelected(fixture.two, true);

    store->removeSelectedOrphanedLeftovers();
    ASSERT_TRUE(waitUntil([&] { return store->cleanupProgress().currentItemFreedBytes == 4; }));
    // Nothing is complete yet out of two items, the current one is 10 bytes in size and 4 of them
    // are freed, hence the fraction of 0.4.
    EXPECT_EQ(store->cleanupProgress(), (CleanupProgress{0, 2, QStringLiteral("one"), 0, 10, 4}));
    EXPECT_DOUBLE_EQ(store->cleanupProgress().currentItemFraction(), 0.4);
    store->cleanupTask()->cancel();
    reported->open();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));

    EXPECT_TRUE(sawStop->load());
    // The first item was under way and counts as processed; the second was not started.
    EXPECT_EQ(store->cleanupReport()->logs, QStringList{"Cancelled. 1 orphaned item was not processed."});
    EXPECT_EQ(store->cleanupProgress().currentItemBytes, 0);
}

// One item out of three fails. What succeeded leaves the list, and what failed stays with its
// tick, so the user can try it again.
TEST(UninstallerStoreOrphaned, RemovalDropsWhatSucceededAndKeepsFailuresTicked)
{
    OrphanFixture fixture;
    // The store hands over items one at a time, so looking at the first one is enough to pick its
    // outcome.
    fixture.base.services.removeOrphanedLeftovers = [two = fixture.two](const CleanerServices::Leftovers& items, bool,
                                                                        const RunningAppsSnapshot&, const UninstallWatch&) {
        const auto& item = items.front();
        return CleanerServices::Outcomes{
            leftoverOutcome(item, item.id == two.id ? OutcomeStatus::failed : OutcomeStatus::succeeded)};
    };
    auto store = fixture.scanned();
    store->setOrphanedGroupSelected(fixture.groups[0], true);
    store->setOrphanedItemSelected(fixture.other, true);
    store->removeSelectedOrphanedLeftovers();
    store->clearOrphanedSelection(); // refused during the run
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    // The second group lost its only item and is gone. In the first, the failed item and the
    // locked one, which was not selected, remain.
    ASSERT_EQ(store->uninstaller().orphanedGroups.size(), 1u);
    const auto& left = store->uninstaller().orphanedGroups.front().items;
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, fixture.two.id);
    EXPECT_EQ(store->uninstaller().selectedOrphanedIDs, QSet<QUuid>{fixture.two.id});
    // 10 bytes of the first item and 40 of the one in the other group; the failed 20 are not
    // counted.
    EXPECT_EQ(store->cleanupProgress().reclaimedBytes, 50);
    EXPECT_TRUE(store->uninstaller().hasScannedOrphaned);
}

// A cache folder a category cleanup trashed may also be an orphaned leftover, or a leftover of the
// application open in the detail pane: after any run, and whenever the screen is shown again, no
// list offers what is gone, nor keeps its tick.
TEST(UninstallerStoreOrphaned, WhatAnyRunTookLeavesTheOrphanedAndLeftoverLists)
{
    OrphanFixture fixture;
    struct Disk {
        std::mutex mutex;
        QSet<QString> gone;
    };
    const auto disk = std::make_shared<Disk>();
    fixture.base.services.isGone = [disk](const FileURL& url) {
        const std::lock_guard lock(disk->mutex);
        return disk->gone.contains(url.path());
    };
    fixture.base.services.cleanItem = [disk](const CleanupCandidate& c, const CleanupOptions&) {
        const std::lock_guard lock(disk->mutex);
        disk->gone.insert(c.url.path());
        return CleanerServices::Outcomes{CleanupItemOutcome::make(c.id, c.displayName, c.url, c.allocatedBytes,
                                                                  OutcomeStatus::succeeded)};
    };
    const AppLeftoverItem config = makeLeftover("installed-config", 5);
    // The very item of the orphaned list, so both lists share its URL and id.
    const AppLeftoverItem cacheLeftover = fixture.one; // the same folder, found again for the application
    (*fixture.leftovers)[fixture.apps->front().pathKey] = AppLeftoverSearch{{config, cacheLeftover}, {}};
    auto store = fixture.withSelected(fixture.apps->front());
    store->scanOrphanedLeftovers(false);
    ASSERT_TRUE(waitUntil([&] { return store->uninstaller().hasScannedOrphaned; }));
    store->setOrphanedGroupSelected(fixture.groups[0], true);

    auto cache = makeCandidate(CleanupCategoryKind::appCaches, 10, SafetyLevel::safe, true, "one");
    // Points the cleanup candidate at the orphan's folder. The two are linked by the path alone.
    cache.url = fixture.one.url;
    store->setCategories({makeSummary(CleanupCategoryKind::appCaches, {cache})});
    store->setSelected(cache, true);
    // An ordinary category cleanup that has nothing to do with the uninstaller, yet its effect
    // must show in both uninstaller lists.
    store->executeCleanup(CleanupCategoryKind::appCaches);
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));

    const auto& state = store->uninstaller();
    ASSERT_EQ(state.orphanedGroups.size(), 2u);
    // The trashed folder has left the group and the two other items stay. two keeps its tick;
    // locked did not have one.
    EXPECT_EQ(state.orphanedGroups[0].items, (std::vector{fixture.two, fixture.locked}));
    EXPECT_EQ(state.selectedOrphanedIDs, QSet<QUuid>{fixture.two.id});
    EXPECT_EQ(state.leftovers, std::vector{config});
    EXPECT_FALSE(state.selectedLeftoverIDs.contains(cacheLeftover.id));

    {
        const std::lock_guard lock(disk->mutex);
        disk->gone.insert(fixture.other.url.path()); // removed by hand meanwhile
    }
    // The same check without a run: the store looks at its items again and drops those that are
    // gone.
    store->dropGoneItems();
    ASSERT_EQ(store->uninstaller().orphanedGroups.size(), 1u) << "a group left empty goes";
    EXPECT_EQ(store->uninstaller().orphanedGroups[0].displayName, QStringLiteral("Tool"));
}

// A run cancelled before it starts must still end with a report and leave the list as it was.
TEST(UninstallerStoreOrphaned, CancelledBeforeTheFirstItemRemovesNothing)
{
    OrphanFixture fixture;
    auto calls = std::make_shared<std::atomic<int>>(0);
    fixture.base.services.removeOrphanedLeftovers = [calls](const CleanerServices::Leftovers&, bool, const RunningAppsSnapshot&, const UninstallWatch&) {
        ++*calls;
        return CleanerServices::Outcomes{};
    };
    auto store = fixture.scanned();
    store->setOrphanedGroupSelected(fixture.groups[0], true);
    store->setOrphanedItemSelected(fixture.other, true);
    store->removeSelectedOrphanedLeftovers();
    // Follows the request directly, before the event loop turns, so the cancel is there before the
    // first item.
    store->cleanupTask()->cancel();
    ASSERT_TRUE(waitUntil([&] { return runFinished(*store); }));
    EXPECT_EQ(*calls, 0);
    // Two unlocked items of the first group and the one of the other make three. The locked item
    // was not selected.
    EXPECT_EQ(store->cleanupReport()->logs, QStringList{"Cancelled. 3 orphaned items were not processed."});
    EXPECT_EQ(store->uninstaller().orphanedGroups, fixture.groups);
}

// The result of a scan is worth nothing if a run has begun meanwhile, as it may list what the run
// is removing.
TEST(UninstallerStoreOrphaned, AScanEndingDuringARunIsDropped)
{
    OrphanFixture fixture;
    auto gate = std::make_shared<ThreadGate>();
    fixture.base.services.scanOrphanedLeftovers = [gate, groups = fixture.groups](const CleanerServices::Apps&,
                                                                                   const RunningAppsSnapshot&, std::stop_token) {
        gate->wait();
        return OrphanedLeftoverSearch{groups, {}};
    };
    auto store = fixture.make();
    loadApps(*store, fixture.base.services, *fixture.apps);
    store->scanOrphanedLeftovers(false);
    // The scan must have started before the cleaning flag is set; otherwise the test would show a
    // refused scan instead of a dropped result.
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    EXPECT_FALSE(store->isReadyToCleanOrphaned());
    store->setIsCleaning(true);
    gate->open();
    // The loading state ends although the result was dropped, so the tab does not wait for ever
    // and a new scan is possible.
    ASSERT_TRUE(waitUntil([&] { return !store->uninstaller().isLoadingOrphaned; }));
    EXPECT_FALSE(store->uninstaller().hasScannedOrphaned);
    EXPECT_TRUE(store->uninstaller().orphanedGroups.empty());
}

// Stop and leaving the tab end the scan's walk through its token; the tab shows at once what it
// showed before, a late result is dropped, and a new scan started meanwhile is not disturbed.
TEST(UninstallerStoreOrphaned, StopAndLeavingTheTabEndTheScan)
{
    OrphanFixture fixture;
    auto stops = std::make_shared<std::atomic<int>>(0);
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto gate = std::make_shared<ThreadGate>();
    fixture.base.services.scanOrphanedLeftovers = [stops, calls, gate, groups = fixture.groups](
                                                      const CleanerServices::Apps&, const RunningAppsSnapshot&,
                                                      std::stop_token stop) {
        // The first two scans wait for a stop request, the third for the gate. All of them return
        // groups, so a late result that was wrongly applied would be visible.
        if (++*calls == 3) {
            gate->wait();
            return OrphanedLeftoverSearch{groups, {}};
        }
        *stops += stoppedWithin(stop);
        return OrphanedLeftoverSearch{groups, {}};
    };
    auto store = fixture.make();
    loadApps(*store, fixture.base.services, *fixture.apps);
    store->setUninstallerTab(UninstallerTab::orphaned);

    store->scanOrphanedLeftovers(false);
    ASSERT_TRUE(waitUntil([&] { return *calls == 1; }));
    // Loading ends with this call, before the walk has noticed the request; the wait after it
    // shows that the walk did.
    store->stopOrphanedLeftoverScan();
    EXPECT_FALSE(store->uninstaller().isLoadingOrphaned);
    ASSERT_TRUE(waitUntil([&] { return *stops == 1; }));

    store->scanOrphanedLeftovers(false);
    ASSERT_TRUE(waitUntil([&] { return *calls == 2; }));
    // Leaving the tab must have the same effect as stopping.
    store->setUninstallerTab(UninstallerTab::installed);
    EXPECT_FALSE(store->uninstaller().isLoadingOrphaned);
    ASSERT_TRUE(waitUntil([&] { return *stops == 2; }));
    // Gives the results of both stopped scans time to come in. Neither may fill the list or mark
    // it as scanned.
    spinEventLoop(100);
    EXPECT_FALSE(store->uninstaller().hasScannedOrphaned);
    EXPECT_TRUE(store->uninstaller().orphanedGroups.empty());

    store->setUninstallerTab(UninstallerTab::orphaned);
    store->scanOrphanedLeftovers(false);
    // The third scan stands in its gate and is still marked as loading: nothing left from the
    // stopped ones has ended it.
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    EXPECT_TRUE(store->uninstaller().isLoadingOrphaned);
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return store->uninstaller().hasScannedOrphaned; }));
    EXPECT_FALSE(store->uninstaller().isLoadingOrphaned);
    EXPECT_EQ(store->uninstaller().orphanedGroups, fixture.groups);
}

// Releasing idle state frees the loaded lists but must wait while any tab is loading, and must
// keep what the user chose.
TEST(UninstallerStoreIdle, ReleaseSkipsWhileATabLoadsAndOtherwiseKeepsOnlyChoices)
{
    OrphanFixture fixture;
    auto gate = std::make_shared<ThreadGate>();
    // Keeps the list of command-line tools loading until the gate opens, which is the busy state
    // the first release has to respect.
    fixture.base.services.loadCLITools = [gate](std::stop_token) {
        gate->wait();
        return listing({makeTool(CLIToolManager::npm, "x")});
    };
    auto store = fixture.scanned();
    store->setUninstallerTab(UninstallerTab::orphaned);
    store->setAppSort(AppSortOrder::name);
    store->setOrphanedSearchText(QStringLiteral("tool"));
    store->setCLIManagerFilter(CLIToolManagerFilter::npm);
    store->loadCLITools(false);
    // Skipped as a whole: the orphaned groups stay although it is another tab that is loading.
    store->releaseIdleState();
    EXPECT_FALSE(store->uninstaller().orphanedGroups.empty());

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return store->cliTools().hasLoaded; }));
    // Nothing loads any more, so the applications, the orphaned groups and the tools go, together
    // with the flags that say they were loaded. The active tab, the sort order, the search text
    // and the manager filter stay.
    store->releaseIdleState();
    const auto& state = store->uninstaller();
    EXPECT_TRUE(state.installedApps.empty());
    EXPECT_TRUE(state.orphanedGroups.empty());
    EXPECT_FALSE(state.hasScannedOrphaned);
    EXPECT_EQ(state.activeTab, UninstallerTab::orphaned);
    EXPECT_EQ(state.appSort, AppSortOrder::name);
    EXPECT_EQ(state.orphanedSearchText, QStringLiteral("tool"));
    EXPECT_TRUE(store->cliTools().records.empty());
    EXPECT_FALSE(store->cliTools().hasLoaded);
    EXPECT_EQ(store->cliTools().managerFilter, CLIToolManagerFilter::npm);
}
