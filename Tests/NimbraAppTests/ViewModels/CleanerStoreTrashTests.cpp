/*
 * Checks how the store refreshes the Trash category on its own, outside a full scan.
 * ControlledTrash stands in for the Trash service: each measurement blocks on its own gate until
 * the test opens it, so a test decides in which order measurements end and what happens meanwhile.
 * Tests install it into the fixture's services, make the store, call refreshTrash, wait for the
 * call to arrive and then release it. The cases cover replacing the category and its selection,
 * refusal while busy, forced requests that overtake a running one, and scans or cleanups that
 * cancel a refresh.
 */
#include "StoreRunSupport.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using K = CleanupCategoryKind;

// Takes raw bytes rather than a QString, so a test fixes the exact byte sequence of a name. The
// display name comes from the new URL, so it has to be set after it.
CleanupCandidate trashItem(const QByteArray& path, std::int64_t bytes = 1)
{
    CleanupCandidate candidate = makeCandidate(K::trash, bytes, SafetyLevel::safe);
    candidate.url = FileURL::fromNative(path.toStdString());
    candidate.displayName = candidate.url.lastComponent();
    return candidate;
}

// A Trash service whose measurements each wait for the test to release them, in order of release.
struct ControlledTrash {
    struct Call {
        std::shared_ptr<ThreadGate> release = std::make_shared<ThreadGate>();
        CleanupCategorySummary answer;
    };
    struct State {
        std::mutex mutex;
        std::deque<std::shared_ptr<Call>> calls;
        std::vector<CleanupCategorySummary> answers; // one per call, in call order
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    // The service captures the shared state and not this object, so it works however long the
    // store holds on to it. Answers are matched to calls by arrival: the first call gets
    // answers[0].
    void install(CleanerServices& services, std::vector<CleanupCategorySummary> answers) const
    {
        state->answers = std::move(answers);
        services.scanTrash = [state = state] {
            auto call = std::make_shared<Call>();
            {
                // The lock covers only the bookkeeping and is dropped before the wait. Held any
                // longer, it would block calls() and release(), and the gate could not be opened.
                std::lock_guard lock(state->mutex);
                // The size before the push is the index of this call. A call beyond the prepared
                // answers makes at() throw.
                call->answer = state->answers.at(state->calls.size());
                state->calls.push_back(call);
            }
            call->release->wait();
            return call->answer;
        };
    }
    [[nodiscard]] int calls() const
    {
        std::lock_guard lock(state->mutex);
        return int(state->calls.size());
    }
    // Opens the gate of one call, in whatever order the test likes. The call must have arrived, or
    // at() throws, so tests wait on calls() first.
    void release(int index) const
    {
        std::lock_guard lock(state->mutex);
        state->calls.at(size_t(index))->release->open();
    }
};

} // namespace

TEST(CleanerStoreTrash, RefreshReplacesTheTrashAndReselectsByPath)
{
    RunFixture fixture;
    const auto kept = trashItem("/home/u/.local/share/Trash/files/kept");
    const auto emptied = trashItem("/home/u/.local/share/Trash/files/emptied");
    const auto unselected = trashItem("/home/u/.local/share/Trash/files/other");
    // Once "./sub/.." is resolved this is the path of kept. It is a separate candidate with
    // another size, so only the path can link the two.
    const auto keptAgain = trashItem("/home/u/.local/share/Trash/files/./sub/../kept", 5);
    const auto otherAgain = trashItem("/home/u/.local/share/Trash/files/other");
    const auto brandNew = trashItem("/home/u/.local/share/Trash/files/new");
    // The same name in another Unicode composition is another file here: it stays unselected.
    const auto composed = trashItem("/home/u/.local/share/Trash/files/caf\xC3\xA9");
    const auto decomposed = trashItem("/home/u/.local/share/Trash/files/cafe\xCC\x81");
    ControlledTrash trash;
    trash.install(fixture.services, {makeSummary(K::trash, {keptAgain, otherAgain, brandNew, decomposed})});
    const auto logs = makeCandidate(K::appLogs, 3, SafetyLevel::safe);
    const auto docker = makeCandidate(K::docker, 3, SafetyLevel::safe);

    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appLogs, {logs}), makeSummary(K::trash, {kept, emptied, unselected, composed}),
                          makeSummary(K::docker, {docker})});
    // Selects three of the four old Trash items and one item of another category, which the
    // refresh must leave alone.
    store->setSelected(std::vector{kept.id, emptied.id, composed.id, logs.id}, true);

    store->refreshTrash(false);
    EXPECT_TRUE(store->isRefreshingTrash());
    ASSERT_TRUE(waitUntil([&] { return trash.calls() == 1; }));
    trash.release(0);
    ASSERT_TRUE(waitUntil([&] { return !store->isRefreshingTrash(); }));

    // The Trash stays between the two other categories: it is replaced in place, not removed and
    // appended.
    EXPECT_EQ(kindsOf(*store), (std::vector{K::appLogs, K::trash, K::docker}));
    EXPECT_EQ(store->categories()[1].candidates, (std::vector{keptAgain, otherAgain, brandNew, decomposed}));
    // Of the selected items, kept carries over to keptAgain through its path, emptied has no
    // successor, and composed does not match decomposed. otherAgain stays unselected because its
    // predecessor was, and logs is untouched.
    EXPECT_EQ(store->selectedCandidateIDs(), (QSet<QUuid>{keptAgain.id, logs.id}));
}

TEST(CleanerStoreTrash, RefreshBeforeAnyScanAddsTheTrashAndAnEmptySummaryStays)
{
    RunFixture fixture;
    const auto item = trashItem("/t/files/a");
    ControlledTrash trash;
    trash.install(fixture.services, {makeSummary(K::trash, {item}), makeSummary(K::trash, {})});
    const auto store = fixture.make();

    // The first round answers with one item, the second with none. The category must survive the
    // second round with an empty list, while the treemap goes.
    for (int round = 0; round < 2; ++round) {
        store->refreshTrash(false);
        ASSERT_TRUE(waitUntil([&] { return trash.calls() == round + 1; }));
        trash.release(round);
        ASSERT_TRUE(waitUntil([&] { return !store->isRefreshingTrash(); }));
        EXPECT_EQ(store->treemapRoot().has_value(), round == 0) << "a tree only while something is reclaimable";
    }
    EXPECT_EQ(kindsOf(*store), std::vector{K::trash});
    EXPECT_TRUE(store->categories()[0].candidates.empty());
    EXPECT_FALSE(store->hasScanned());
}

TEST(CleanerStoreTrash, RefreshIsRefusedWhileBusyOrWithoutAService)
{
    RunFixture fixture;
    {
        // This store is made before the Trash service is installed, so it has none.
        const auto store = fixture.make();
        store->refreshTrash(true);
        EXPECT_FALSE(store->isRefreshingTrash()) << "no Trash service";
    }
    ControlledTrash trash;
    trash.install(fixture.services, {makeSummary(K::trash, {})});
    const auto store = fixture.make();
    // The requests below are forced, so the refusal comes from the busy flags and not from a
    // refresh already in flight.
    store->setIsScanning(true);
    store->refreshTrash(true);
    EXPECT_FALSE(store->isRefreshingTrash());
    store->setIsScanning(false);
    store->setIsCleaning(true);
    store->refreshTrash(true);
    EXPECT_FALSE(store->isRefreshingTrash());
    // A measurement started by mistake would arrive a little later, so the event loop gets time
    // before the count is read.
    spinEventLoop(20);
    EXPECT_EQ(trash.calls(), 0);
}

TEST(CleanerStoreTrash, OnlyTheLatestRefreshMayApply)
{
    RunFixture fixture;
    const auto first = trashItem("/t/files/first");
    const auto second = trashItem("/t/files/second");
    ControlledTrash trash;
    trash.install(fixture.services, {makeSummary(K::trash, {first}), makeSummary(K::trash, {second})});
    const auto store = fixture.make();

    store->refreshTrash(false);
    store->refreshTrash(false);
    ASSERT_TRUE(waitUntil([&] { return trash.calls() == 1; }));
    spinEventLoop(20);
    EXPECT_EQ(trash.calls(), 1) << "a request that is not forced waits for the one in flight";

    // Forcing starts a second measurement while the first is still blocked in its gate, so two are
    // in flight.
    store->refreshTrash(true);
    ASSERT_TRUE(waitUntil([&] { return trash.calls() == 2; }));
    // The superseded measurement ends first. It must neither fill the categories nor clear the
    // refreshing flag, which now belongs to the second request.
    trash.release(0);
    spinEventLoop(50);
    EXPECT_TRUE(store->categories().empty()) << "the superseded measurement is dropped";
    EXPECT_TRUE(store->isRefreshingTrash());

    trash.release(1);
    ASSERT_TRUE(waitUntil([&] { return !store->isRefreshingTrash(); }));
    ASSERT_EQ(kindsOf(*store), std::vector{K::trash});
    EXPECT_EQ(store->categories()[0].candidates, std::vector{second});
}

TEST(CleanerStoreTrash, AScanOrCleanupStartedDuringARefreshDropsItsResult)
{
    RunFixture fixture;
    ControlledTrash trash;
    const auto stray = trashItem("/t/files/stray");
    trash.install(fixture.services, {makeSummary(K::trash, {stray}), makeSummary(K::trash, {stray})});
    // Reports the item as skipped with nothing reclaimed, so the log category is still there at
    // the end and the stray Trash item would show up beside it.
    fixture.services.cleanItem = [](const CleanupCandidate& c, const CleanupOptions&) {
        return CleanerServices::Outcomes{
            CleanupItemOutcome::make(c.id, c.displayName, c.url, 0, OutcomeStatus::skipped, QStringLiteral("kept"))};
    };
    const auto store = fixture.make();

    store->refreshTrash(false);
    ASSERT_TRUE(waitUntil([&] { return trash.calls() == 1; }));
    store->startScan();
    EXPECT_FALSE(store->isRefreshingTrash()) << "the scan cancels the refresh at once";
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    // The measurement is still blocked in its gate although its refresh was cancelled. Opening it
    // only after the scan has ended delivers a late result, which must not appear.
    trash.release(0);
    spinEventLoop(50);
    EXPECT_TRUE(store->categories().empty());

    const auto logs = makeCandidate(K::appLogs, 1, SafetyLevel::safe);
    // The scan left no categories, so the cleanup needs an item of its own to work on.
    store->setCategories({makeSummary(K::appLogs, {logs})});
    store->setSelected(logs, true);
    store->refreshTrash(false);
    ASSERT_TRUE(waitUntil([&] { return trash.calls() == 2; }));
    store->executeCleanup(std::nullopt);
    EXPECT_FALSE(store->isRefreshingTrash()) << "the cleanup cancels the refresh at once";
    ASSERT_TRUE(waitUntil([&] { return store->cleanupReport().has_value(); }));
    trash.release(1);
    spinEventLoop(50);
    EXPECT_EQ(kindsOf(*store), std::vector{K::appLogs});
}
