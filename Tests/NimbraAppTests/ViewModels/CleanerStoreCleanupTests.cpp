/*
 * Runs CleanerStore cleanups against fake services and checks the order of removal, progress,
 * cancellation, the final report and what remains in the results. A typical test fills the
 * categories, selects candidates, calls executeCleanup and polls until the run has ended. Items
 * are cleaned on a worker thread while the store's state is read on the GUI thread, so fakes share
 * their records through shared pointers, with a mutex or an atomic where both sides touch them.
 * Gates hold a fake at a chosen point, which lets a test look at the store or cancel in the middle
 * of a run.
 */
#include "StoreRunSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using K = CleanupCategoryKind;

// A cleaner that records the items it was handed, in order, and answers from a table by name.
struct RecordingCleaner {
    // Used by the worker during a run and by the test in between, so the recorded values are read
    // and written under the mutex. Tests fill the answers before they start the run.
    struct State {
        std::mutex mutex;
        QStringList cleaned;
        // Joined with "and" for every item, so a single item cleaned on the GUI thread leaves it
        // false for good.
        bool allOffGui = true;
        std::map<QString, std::function<CleanerServices::Outcomes(const CleanupCandidate&)>> answers;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    void install(CleanerServices& services) const
    {
        // Captures the state and not the cleaner object, so the installed function keeps its
        // records alive by itself.
        services.cleanItem = [state = state](const CleanupCandidate& candidate, const CleanupOptions&) {
            // The answer is copied out under the lock and called after it is released. Some
            // answers wait on a gate, and cleaned() would block on the GUI thread if the mutex
            // were still held.
            std::function<CleanerServices::Outcomes(const CleanupCandidate&)> answer;
            {
                std::lock_guard lock(state->mutex);
                state->cleaned.append(candidate.displayName);
                state->allOffGui = state->allOffGui && !onGuiThread();
                const auto found = state->answers.find(candidate.displayName);
                if (found != state->answers.end())
                    answer = found->second;
            }
            if (answer)
                return answer(candidate);
            // An item with no entry in the table counts as removed in full.
            return CleanerServices::Outcomes{succeeded(candidate)};
        };
    }
    [[nodiscard]] QStringList cleaned() const
    {
        std::lock_guard lock(state->mutex);
        return state->cleaned;
    }
    static CleanupItemOutcome succeeded(const CleanupCandidate& candidate)
    {
        return CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, candidate.allocatedBytes,
                                        OutcomeStatus::succeeded);
    }
    // Reports 0 bytes, so a skipped item adds nothing to the reclaimed total.
    static CleanupItemOutcome skipped(const CleanupCandidate& candidate)
    {
        return CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, 0, OutcomeStatus::skipped,
                                        QStringLiteral("in use"));
    }
};

// Volume readings handed out in turn; the last one repeats.
std::function<std::optional<VolumeSpaceSnapshot>()> volumeReadings(std::vector<std::optional<std::int64_t>> free)
{
    // The counter is shared, so copies of the returned function continue one sequence and don't
    // start again.
    auto next = std::make_shared<size_t>(0);
    return [free, next]() -> std::optional<VolumeSpaceSnapshot> {
        // The index stops at the last entry: with {1000, 1000, 5000} the third call and those
        // after it give 5000. The list must hold at least one entry.
        const auto reading = free[std::min(*next, free.size() - 1)];
        ++*next;
        if (!reading)
            return std::nullopt;
        return VolumeSpaceSnapshot{1000000, *reading, 0};
    };
}

// Asks for all three signs of the end, so a test doesn't go on while the flag, the task or the
// report is still to be settled.
bool runEnded(const CleanerStore& store)
{
    return !store.isCleaning() && !store.cleanupTask() && store.cleanupReport();
}

// A candidate that carries a command action. The order test uses it to show that such items come
// after the plain ones of their category.
CleanupCandidate runtime(const QString& name)
{
    auto candidate = makeCandidate(K::xcodeAndSimulators, 100, SafetyLevel::caution, false, name);
    candidate.cliAction = CliCleanupAction::simctlRuntime(name);
    return candidate;
}

} // namespace

TEST(CleanerStoreCleanup, RunCleansInExecutionOrderAndReportsEveryOutcome)
{
    RunFixture fixture;
    RecordingCleaner cleaner;
    cleaner.install(fixture.services);
    auto trashScans = std::make_shared<std::atomic<int>>(0);
    // Counts the scans, so the test can tell that the Trash is measured once after the run and not
    // once per item.
    fixture.services.scanTrash = [trashScans] {
        ++*trashScans;
        return makeSummary(K::trash, {});
    };
    fixture.services.volumeSnapshot = volumeReadings({1000, 1000, 5000});

    const auto cacheA = makeCandidate(K::appCaches, 10, SafetyLevel::safe, false, "cacheA");
    const auto cacheB = makeCandidate(K::appCaches, 20, SafetyLevel::safe, false, "cacheB");
    const auto runtimeA = runtime("runtimeA");
    const auto derived = makeCandidate(K::xcodeAndSimulators, 30, SafetyLevel::safe, false, "derived");
    const auto runtimeB = runtime("runtimeB");
    const auto archives = makeCandidate(K::xcodeAndSimulators, 40, SafetyLevel::caution, false, "archives");
    const auto project = makeCandidate(K::projectArtifacts, 50, SafetyLevel::safe, false, "project");
    const auto unselected = makeCandidate(K::projectArtifacts, 60, SafetyLevel::safe, false, "unselected");
    // A skipped item must stay in the results and in the selection.
    cleaner.state->answers["cacheB"] = [](const CleanupCandidate& c) {
        return CleanerServices::Outcomes{RecordingCleaner::skipped(c)};
    };
    // One item with two outcomes: 100 bytes freed and 50 failed. Only the 100 may reach the
    // reclaimed total.
    cleaner.state->answers["derived"] = [](const CleanupCandidate& c) {
        auto part = CleanupItemOutcome::make(c.id, c.displayName, c.url, 100, OutcomeStatus::succeeded);
        auto failed = CleanupItemOutcome::make(c.id, c.displayName, c.url, 50, OutcomeStatus::failed, QStringLiteral("busy"));
        return CleanerServices::Outcomes{part, failed};
    };

    const auto store = fixture.make();
    // The categories are cleaned in this order. Within the second one, "derived" and "archives"
    // move ahead of the two runtimes, although runtimeA is listed first.
    store->setCategories({makeSummary(K::projectArtifacts, {project, unselected}),
                          makeSummary(K::xcodeAndSimulators, {runtimeA, derived, runtimeB, archives}),
                          makeSummary(K::appCaches, {cacheA, cacheB})});
    store->setSelected(std::vector{cacheA.id, cacheB.id, runtimeA.id, derived.id, runtimeB.id, archives.id, project.id},
                       true);
    ASSERT_TRUE(store->canExecuteCleanup(std::nullopt));
    store->executeCleanup(std::nullopt);
    EXPECT_TRUE(store->isCleaning());
    EXPECT_FALSE(store->canExecuteCleanup(std::nullopt)) << "one run at a time";
    ASSERT_TRUE(waitUntil([&] { return runEnded(*store); }));
    // The Trash refresh can outlast the run itself, and the checks on its category and scan count
    // need it finished.
    ASSERT_TRUE(waitUntil([&] { return !store->isRefreshingTrash(); }));

    EXPECT_EQ(cleaner.cleaned(),
              (QStringList{"project", "derived", "archives", "runtimeA", "runtimeB", "cacheA", "cacheB"}));
    EXPECT_TRUE(cleaner.state->allOffGui);

    const auto& report = *store->cleanupReport();
    // Six of the seven items give one outcome and "derived" gives two, which makes 8.
    EXPECT_EQ(report.outcomes.size(), 8u) << "both outcomes of the item that returned two";
    EXPECT_TRUE(report.logs.isEmpty());
    EXPECT_EQ(report.beforeFreeBytes, 1000);
    EXPECT_EQ(report.afterFreeBytes, 5000);
    EXPECT_LE(report.startedAt, report.finishedAt);
    EXPECT_EQ(store->cleanupOutcomes().size(), 8u);
    // The total is 400 bytes over seven items: cacheB was skipped and adds 0, and the 50 failed
    // bytes of "derived" are left out.
    EXPECT_EQ(store->cleanupProgress(), (CleanupProgress{7, 7, std::nullopt, 50 + 100 + 40 + 100 + 100 + 10}));

    // Succeeded candidates leave the results and the selection; the skipped one stays in both, and
    // "derived" goes because one of its outcomes succeeded.
    EXPECT_EQ(store->allCandidates(), (std::vector{unselected, cacheB}));
    EXPECT_EQ(kindsOf(*store), (std::vector{K::projectArtifacts, K::xcodeAndSimulators, K::appCaches, K::trash}))
        << "an emptied category stays; the Trash is re-measured after a success";
    EXPECT_EQ(store->selectedCandidateIDs(), QSet<QUuid>{cacheB.id});
    ASSERT_TRUE(store->treemapRoot());
    // The treemap is rebuilt from what remains: 60 for "unselected" and 20 for cacheB, so 80.
    EXPECT_EQ(store->treemapRoot()->bytes, unselected.allocatedBytes + cacheB.allocatedBytes);
    EXPECT_EQ(*trashScans, 1);
    EXPECT_EQ(store->volume()->freeBytes, 5000);
}

// One large item reports from inside its removal: the freed figure and the share of the item move
// before it ends, never past the size the scan measured, and the outcome's figure takes over when
// it ends. The removal sees the run's stop.
TEST(CleanerStoreCleanup, ProgressMovesInsideOneLongRemoval)
{
    RunFixture fixture;
    // Two gates hold the removal after each of its reports, so the GUI side can read the figures
    // before they change.
    const auto firstSeen = std::make_shared<ThreadGate>();
    const auto secondSeen = std::make_shared<ThreadGate>();
    const auto sawStop = std::make_shared<std::atomic<bool>>(false);
    fixture.services.cleanItem = [=](const CleanupCandidate& candidate, const CleanupOptions& options) {
        options.onRemovalProgress(RemovalProgress{1000, 400});
        firstSeen->wait();
        // Reports 5000 freed for an item measured at 1000, to show that the store holds the figure
        // to the item's size.
        options.onRemovalProgress(RemovalProgress{9000, 5000});
        secondSeen->wait();
        sawStop->store(options.stop.stop_requested());
        return CleanerServices::Outcomes{RecordingCleaner::succeeded(candidate)};
    };
    const auto big = makeCandidate(K::appCaches, 1000, SafetyLevel::safe, false, "big");
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appCaches, {big})});
    store->setSelected(big, true);

    store->executeCleanup(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return store->cleanupProgress().currentItemFreedBytes == 400; }));
    EXPECT_EQ(store->cleanupProgress(), (CleanupProgress{0, 1, QStringLiteral("big"), 0, 1000, 400}));
    EXPECT_EQ(store->cleanupProgress().freedBytesSoFar(), 400);
    // 400 of the item's 1000 bytes gives a fraction of 0.4.
    EXPECT_DOUBLE_EQ(store->cleanupProgress().currentItemFraction(), 0.4);
    firstSeen->open();
    ASSERT_TRUE(waitUntil([&] { return store->cleanupProgress().currentItemFreedBytes == 1000; }))
        << "held to the item's size";
    // Cancelled while the removal still waits at the second gate, so the stop is already requested
    // when the fake reads the token.
    store->cleanupTask()->cancel();
    secondSeen->open();
    ASSERT_TRUE(waitUntil([&] { return runEnded(*store); }));

    EXPECT_TRUE(sawStop->load());
    // The item at hand still counts as done after the cancel: its 1000 bytes move to the reclaimed
    // total and both figures of the current item go back to 0.
    EXPECT_EQ(store->cleanupProgress(), (CleanupProgress{1, 1, std::nullopt, 1000, 0, 0}));
}

TEST(CleanerStoreCleanup, CancellingMidRunStopsBeforeTheNextItem)
{
    RunFixture fixture;
    RecordingCleaner cleaner;
    cleaner.install(fixture.services);
    // Holds the third of ten items, which gives the test a fixed point at which two are done and
    // one is in progress.
    const auto inThird = std::make_shared<ThreadGate>();
    cleaner.state->answers["item3"] = [inThird](const CleanupCandidate& c) {
        inThird->wait();
        return CleanerServices::Outcomes{RecordingCleaner::succeeded(c)};
    };
    std::vector<CleanupCandidate> items;
    for (int i = 1; i <= 10; ++i)
        items.push_back(makeCandidate(K::largeFiles, 1, SafetyLevel::caution, false, QStringLiteral("item%1").arg(i)));
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::largeFiles, items)});
    for (const auto& item : items)
        store->setSelected(item, true);

    store->executeCleanup(K::largeFiles);
    // An arrival at the gate shows that the worker is inside item3 while this thread is still able
    // to poll.
    ASSERT_TRUE(waitUntil([&] { return inThird->arrived() == 1; })) << "the GUI thread stays free during an item";
    EXPECT_TRUE(waitUntil([&] {
        const auto& progress = store->cleanupProgress();
        return progress.completedItems == 2 && progress.currentItemName == QStringLiteral("item3");
    })) << "the progress shows the item at hand while the run goes on";
    // The order matters: with the gate opened first, the worker could reach item4 before the stop
    // was requested.
    store->cleanupTask()->cancel();
    inThird->open();
    ASSERT_TRUE(waitUntil([&] { return runEnded(*store); }));

    EXPECT_EQ(cleaner.cleaned(), (QStringList{"item1", "item2", "item3"})) << "the item in progress is finished";
    // Ten selected less the three finished leaves 7, and the same seven stay in the results below.
    EXPECT_EQ(store->cleanupReport()->logs, QStringList{"Cancelled. 7 items were not processed."});
    EXPECT_EQ(store->cleanupReport()->outcomes.size(), 3u);
    EXPECT_EQ(store->cleanupProgress(), (CleanupProgress{3, 10, std::nullopt, 3}));
    EXPECT_EQ(store->allCandidates().size(), 7u);
}

// The worker goes from one item to the next without waiting for the GUI thread, which on a loaded
// machine may wait for a core at every hand-over: a run's items are all cleaned while the GUI
// thread is held, and what they did shows, in order, once it is free again.
TEST(CleanerStoreCleanup, ItemsFollowOneAnotherWhileTheGuiThreadIsHeld)
{
    RunFixture fixture;
    RecordingCleaner cleaner;
    cleaner.install(fixture.services);
    // Used the other way round here: the worker opens the gate at item40 and the GUI thread is the
    // one that waits.
    const auto lastCleaned = std::make_shared<ThreadGate>();
    cleaner.state->answers["item40"] = [lastCleaned](const CleanupCandidate& c) {
        lastCleaned->open();
        return CleanerServices::Outcomes{RecordingCleaner::succeeded(c)};
    };
    std::vector<CleanupCandidate> items;
    QStringList names;
    for (int i = 1; i <= 40; ++i) {
        names.append(QStringLiteral("item%1").arg(i));
        // Sizes run from 1 to 40, so the total checked at the end is 40 * 41 / 2 = 820 bytes.
        items.push_back(makeCandidate(K::largeFiles, i, SafetyLevel::caution, false, names.back()));
    }
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::largeFiles, items)});
    for (const auto& item : items)
        store->setSelected(item, true);

    store->executeCleanup(K::largeFiles);
    // Polls only until the first item is recorded, to be sure that the worker is under way before
    // this thread blocks.
    ASSERT_TRUE(waitUntil([&] { return !cleaner.cleaned().isEmpty(); }));
    // A plain blocking wait, so no posted event is handled meanwhile. A worker that needed the GUI
    // thread between items would never reach the last one.
    EXPECT_TRUE(lastCleaned->wait()) << "every item cleaned while the GUI thread took no event";
    ASSERT_TRUE(waitUntil([&] { return runEnded(*store); }));

    EXPECT_EQ(cleaner.cleaned(), names);
    ASSERT_EQ(store->cleanupReport()->outcomes.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(store->cleanupReport()->outcomes[size_t(i)].displayName, names[i]);
    EXPECT_EQ(store->cleanupProgress(), (CleanupProgress{40, 40, std::nullopt, 40 * 41 / 2}));
    EXPECT_TRUE(store->allCandidates().empty());
}

TEST(CleanerStoreCleanup, CancellingBeforeTheFirstItemProcessesNothing)
{
    RunFixture fixture;
    RecordingCleaner cleaner;
    cleaner.install(fixture.services);
    auto trashScans = std::make_shared<std::atomic<int>>(0);
    fixture.services.scanTrash = [trashScans] {
        ++*trashScans;
        return makeSummary(K::trash, {});
    };
    const auto a = makeCandidate(K::appLogs, 1, SafetyLevel::safe, false, "a");
    const auto b = makeCandidate(K::appLogs, 1, SafetyLevel::safe, false, "b");
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appLogs, {a, b})});
    // Both items are marked safe, so the preset selects the two that the cancellation line counts.
    store->selectSafeCleanupPreset();

    store->executeCleanup(std::nullopt);
    // Follows executeCleanup directly with no event handled in between, so the stop is requested
    // before the run can report any progress.
    store->cleanupTask()->cancel();
    ASSERT_TRUE(waitUntil([&] { return runEnded(*store); }));
    EXPECT_TRUE(cleaner.cleaned().isEmpty());
    EXPECT_EQ(store->cleanupReport()->logs, QStringList{"Cancelled. 2 items were not processed."});
    EXPECT_TRUE(store->cleanupOutcomes().empty());
    // Gives a Trash scan that was wrongly started some time to show up before the counter is read.
    spinEventLoop(20);
    EXPECT_EQ(*trashScans, 0);
    EXPECT_FALSE(store->isRefreshingTrash());
}

// With no success there is nothing to take out of the results and no reason to measure the Trash
// again, yet the report still holds the skipped outcome.
TEST(CleanerStoreCleanup, RunOfOnlySkippedItemsChangesNoResults)
{
    RunFixture fixture;
    fixture.services.cleanItem = [](const CleanupCandidate& c, const CleanupOptions&) {
        return CleanerServices::Outcomes{RecordingCleaner::skipped(c)};
    };
    auto trashScans = std::make_shared<std::atomic<int>>(0);
    fixture.services.scanTrash = [trashScans] {
        ++*trashScans;
        return makeSummary(K::trash, {});
    };
    const auto a = makeCandidate(K::appLogs, 5, SafetyLevel::safe, false, "a");
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appLogs, {a})});
    store->setSelected(a, true);
    store->executeCleanup(K::appLogs);
    ASSERT_TRUE(waitUntil([&] { return runEnded(*store); }));
    EXPECT_EQ(store->allCandidates(), std::vector{a});
    EXPECT_EQ(store->selectedCandidateIDs(), QSet<QUuid>{a.id});
    EXPECT_EQ(store->cleanupReport()->outcomes.size(), 1u);
    EXPECT_TRUE(store->cleanupReport()->logs.isEmpty());
    EXPECT_EQ(store->cleanupProgress().reclaimedBytes, 0);
    EXPECT_EQ(*trashScans, 0);
}

TEST(CleanerStoreCleanup, RunIsRefusedWithoutASelectionOrWhileBusy)
{
    RunFixture fixture;
    RecordingCleaner cleaner;
    cleaner.install(fixture.services);
    const auto a = makeCandidate(K::appLogs, 5, SafetyLevel::safe);
    const auto other = makeCandidate(K::appCaches, 5, SafetyLevel::safe);
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appCaches, {other}), makeSummary(K::appLogs, {a})});
    store->setSelected(other, true);

    // Looks at the store right after the call, with no wait: a refused run must leave neither the
    // flag nor a task behind, even for a moment.
    const auto refused = [&](std::optional<K> kind) {
        store->executeCleanup(kind);
        return !store->isCleaning() && !store->cleanupTask();
    };
    EXPECT_TRUE(refused(K::appLogs)) << "nothing selected in this scope";
    EXPECT_TRUE(refused(K::trash)) << "no such category";
    store->setIsScanning(true);
    EXPECT_TRUE(refused(std::nullopt));
    store->setIsScanning(false);
    // The same selection is accepted once the scan flag is down, so the refusal above came from
    // the scan alone.
    EXPECT_TRUE(store->canExecuteCleanup(std::nullopt));
    // Lets events run, so that a cleaning started by mistake would show in the records.
    spinEventLoop(10);
    EXPECT_TRUE(cleaner.cleaned().isEmpty());
    EXPECT_FALSE(store->cleanupReport());
}

// A missing reading at either end must never turn into a freed figure.
TEST(CleanerStoreCleanup, ReportShowsNoChangeWhereTheFreeSpaceWasNotMeasured)
{
    // The first pair is what the volume answers, the second what the report must show. One missing
    // reading takes the value of the other, so (none, 900) is reported as 900 and 900, a change of
    // 0. With both missing, each is 0.
    struct Row {
        const char* name;
        std::optional<std::int64_t> before;
        std::optional<std::int64_t> after;
        std::int64_t reportedBefore;
        std::int64_t reportedAfter;
    };
    const std::vector<Row> rows = {
        {"both read", 500, 900, 500, 900},
        {"missing before", std::nullopt, 900, 900, 900},
        {"missing after", 500, std::nullopt, 500, 500},
        {"both missing", std::nullopt, std::nullopt, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture per row, because the sequence of readings and the store's results are
        // used up by one run.
        RunFixture fixture;
        RecordingCleaner cleaner;
        cleaner.install(fixture.services);
        // The store reads the volume once when built, then at the start and at the end of the run.
        fixture.services.volumeSnapshot = volumeReadings({700, row.before, row.after});
        const auto a = makeCandidate(K::appLogs, 5, SafetyLevel::safe);
        const auto store = fixture.make();
        store->setCategories({makeSummary(K::appLogs, {a})});
        store->setSelected(a, true);
        store->executeCleanup(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return runEnded(*store); }));
        EXPECT_EQ(store->cleanupReport()->beforeFreeBytes, row.reportedBefore);
        EXPECT_EQ(store->cleanupReport()->afterFreeBytes, row.reportedAfter);
    }
}

// The free space a finished run reports is read once the file system committed what the run
// removed (btrfs counts removed blocks free only then), off the GUI thread; until it is, the run is
// not over.
TEST(CleanerStoreCleanup, TheFiguresOfAFinishedRunAreReadAfterTheFileSystemCommits)
{
    RunFixture fixture;
    RecordingCleaner cleaner;
    cleaner.install(fixture.services);
    // This reading repeats 1000 for ever, so the 5000 seen later can only come from the reading
    // taken after the commit.
    fixture.services.volumeSnapshot = volumeReadings({1000});
    const auto gate = std::make_shared<ThreadGate>();
    const auto offGui = std::make_shared<std::atomic<bool>>(false);
    fixture.services.volumeSnapshotAfterCommit = [gate, offGui]() -> std::optional<VolumeSpaceSnapshot> {
        offGui->store(!onGuiThread());
        gate->wait();
        return VolumeSpaceSnapshot{1000000, 5000, 0};
    };
    const auto a = makeCandidate(K::appLogs, 5, SafetyLevel::safe);
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appLogs, {a})});
    store->setSelected(a, true);
    store->executeCleanup(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    // The worker is held inside the final reading. Posted events are handled first, so a run that
    // ended too early would already show here.
    drainPostedEvents();
    EXPECT_TRUE(store->isCleaning()) << "the run ends with its figures";
    EXPECT_FALSE(store->cleanupReport());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return runEnded(*store); }));
    EXPECT_TRUE(offGui->load());
    EXPECT_EQ(store->cleanupReport()->beforeFreeBytes, 1000);
    EXPECT_EQ(store->cleanupReport()->afterFreeBytes, 5000);
    EXPECT_EQ(store->volume()->freeBytes, 5000);
}

TEST(CleanerStoreCleanup, FinishOfARemovalRunWithoutCandidatesOnlyStoresTheReport)
{
    RunFixture fixture;
    fixture.services.volumeSnapshot = volumeReadings({800});
    const auto a = makeCandidate(K::appLogs, 5, SafetyLevel::safe);
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appLogs, {a})});
    store->setSelected(a, true);
    // finishCleanup is called directly, so the state that a run would have set up is put in place
    // by hand.
    store->setIsCleaning(true);
    // Neither outcome belongs to a listed candidate: the first has no ID and the second a new
    // random one. Both succeeded, yet candidate "a" and its selection must stay untouched.
    store->setCleanupOutcomes({CleanupItemOutcome::make(std::nullopt, "Some.app", FileURL::fromPath("/Applications/Some.app"),
                                                        300, OutcomeStatus::succeeded),
                               CleanupItemOutcome::make(QUuid::createUuid(), "gone", FileURL::fromPath("/x"), 1,
                                                        OutcomeStatus::succeeded)});
    const auto startedAt = QDateTime::currentDateTime();
    store->finishCleanup(startedAt, 800, {});
    EXPECT_EQ(store->allCandidates(), std::vector{a});
    EXPECT_EQ(store->selectedCandidateIDs(), QSet<QUuid>{a.id});
    EXPECT_FALSE(store->isCleaning());
    ASSERT_TRUE(store->cleanupReport());
    EXPECT_EQ(store->cleanupReport()->startedAt, startedAt);
    EXPECT_EQ(store->cleanupReport()->outcomes.size(), 2u);
}

// What a run took away leaves every category: an item removed by hand before its turn, the same file
// found by a second category, an item inside a folder that went. Only what lies at or below an
// outcome's path is looked at, and only what is really gone leaves.
TEST(CleanerStoreCleanup, EveryCandidateTheRunLeftNothingOfLeavesTheResults)
{
    RunFixture fixture;
    // A set of paths stands in for the file system. The cleaner and the isGone check both use it,
    // under one mutex, and the paths asked about are recorded for the last check.
    struct Disk {
        std::mutex mutex;
        QSet<QString> existing;
        QStringList asked;
    };
    const auto disk = std::make_shared<Disk>();
    fixture.services.cleanItem = [disk](const CleanupCandidate& c, const CleanupOptions&) {
        std::lock_guard lock(disk->mutex);
        const QString path = c.url.path();
        if (c.displayName == QLatin1String("inUse"))
            return CleanerServices::Outcomes{RecordingCleaner::skipped(c)};
        // A path that is no longer there is skipped with 0 bytes, so the store can't rely on a
        // success to learn that the item is gone.
        if (!disk->existing.contains(path)) {
            return CleanerServices::Outcomes{CleanupItemOutcome::make(c.id, c.displayName, c.url, 0, OutcomeStatus::skipped,
                                                                      QStringLiteral("Already removed."))};
        }
        // Removes the path and what lies below it. The added slash matters: removing "/data/app"
        // takes "/data/app/logs" along but leaves "/data/apple".
        disk->existing.removeIf([&](const QString& p) { return p == path || p.startsWith(path + QLatin1Char('/')); });
        return CleanerServices::Outcomes{RecordingCleaner::succeeded(c)};
    };
    fixture.services.isGone = [disk](const FileURL& url) {
        std::lock_guard lock(disk->mutex);
        disk->asked.append(url.path());
        return !disk->existing.contains(url.path());
    };
    const auto at = [](K kind, const char* name, const QString& path) {
        auto candidate = makeCandidate(kind, 10, SafetyLevel::safe, false, name);
        candidate.url = FileURL::fromPath(path);
        return candidate;
    };
    const auto folder = at(K::appCaches, "folder", "/data/app");
    const auto byHand = at(K::appLogs, "byHand", "/data/byHand");
    const auto inUse = at(K::appLogs, "inUse", "/data/inUse");
    const auto inside = at(K::appLogs, "inside", "/data/app/logs");
    // Its path begins with the text "/data/app" without lying inside that folder, so a plain
    // prefix comparison would wrongly look at it.
    const auto lookalike = at(K::appLogs, "lookalike", "/data/apple");
    const auto iso = at(K::largeFiles, "iso", "/data/Downloads/a.iso");
    // The same path in a second category. Whichever of the two is cleaned first removes the file,
    // and the other is then skipped as already removed.
    const auto isoTwin = at(K::duplicateFiles, "isoTwin", "/data/Downloads/a.iso");
    // "/data/byHand" is left out, as if it had been deleted between the scan and the run.
    disk->existing = {"/data/app", "/data/app/logs", "/data/inUse", "/data/apple", "/data/Downloads/a.iso"};

    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appCaches, {folder}), makeSummary(K::appLogs, {byHand, inUse, inside, lookalike}),
                          makeSummary(K::largeFiles, {iso}), makeSummary(K::duplicateFiles, {isoTwin})});
    // "inside" and "lookalike" are not selected, so no outcome carries their IDs and only their
    // paths can decide whether they leave.
    store->setSelected(std::vector{folder.id, byHand.id, inUse.id, iso.id, isoTwin.id}, true);
    store->executeCleanup(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return runEnded(*store); }));

    // "folder" takes "inside" with it, "byHand" was gone before, and the iso and its twin share
    // one removed file. That leaves the item in use and the lookalike.
    EXPECT_EQ(store->allCandidates(), (std::vector{inUse, lookalike}));
    EXPECT_EQ(store->selectedCandidateIDs(), QSet<QUuid>{inUse.id});
    EXPECT_EQ(store->totalReclaimableBytes(), inUse.allocatedBytes + lookalike.allocatedBytes);
    EXPECT_EQ(store->selectedCandidates(K::appLogs), std::vector{inUse});
    // The record of paths is guarded by the same mutex that isGone locks, so it is held for this
    // read too.
    std::lock_guard lock(disk->mutex);
    EXPECT_FALSE(disk->asked.contains(lookalike.url.path())) << "a path no outcome concerns is never looked at";
}

// A stopped run's line counts what it left in the number it is.
TEST(CleanerStoreCleanup, TheStopLineCountsInTheRightNumber)
{
    // A count of 1 takes "item was" and 3 takes "items were". The lines for apps and orphaned
    // items follow the same rule with their own nouns.
    EXPECT_EQ(CleanerStore::cancellationLine(1), "Cancelled. 1 item was not processed.");
    EXPECT_EQ(CleanerStore::cancellationLine(3), "Cancelled. 3 items were not processed.");
    EXPECT_EQ(CleanerStore::appsCancellationLine(1), "Cancelled. 1 app was not processed.");
    EXPECT_EQ(CleanerStore::appsCancellationLine(2), "Cancelled. 2 apps were not processed.");
    EXPECT_EQ(CleanerStore::orphanedCancellationLine(1), "Cancelled. 1 orphaned item was not processed.");
}
