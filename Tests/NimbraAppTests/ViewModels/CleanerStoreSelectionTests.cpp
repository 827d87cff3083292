/*
 * Checks how CleanerStore turns category summaries into totals, ordered lists and a selection of
 * candidate ids. The fixture gives a fresh store five candidates in three categories; each test
 * changes the selection through the store's setters and reads it back as ids, byte sums or counts
 * per kind. Two tests also follow how changes are announced, by signal and by journal. The last
 * test builds its own store, because its candidates need identities and footprints that share
 * files.
 */
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;

// Caches: a safe and a caution item; logs: two safe items; docker: one caution item.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<CleanerStore>(countingServices(home.url(), std::make_shared<ServiceCalls>()),
                                               HostActions::inert(), preferences.open());
        store->setCategories({
            makeSummary(K::appCaches, {cacheSafe, cacheCaution}, {"cache warning"}),
            makeSummary(K::appLogs, {logA, logB}, {"log warning", "cache warning"}),
            makeSummary(K::docker, {dockerImage}),
        });
        // Ends the turn in which the categories were set, before a test attaches a signal counter.
        finishTurn();
    }

    // Keeps the order of the candidates, so comparing the result checks the order of a list as
    // well as its content.
    static std::vector<QUuid> ids(const std::vector<CleanupCandidate>& candidates)
    {
        std::vector<QUuid> result;
        for (const auto& c : candidates)
            result.push_back(c.id);
        return result;
    }

    // Home and preferences are declared before the store and so destroyed after it, since the
    // store is built on both.
    FixtureHome home;
    PreferencesFile preferences;
    std::unique_ptr<CleanerStore> store;
    // The five sizes give a different sum for every subset, so a wrong total tells which items
    // went into it: 5104 can only be 100 + 4 + 5000.
    CleanupCandidate cacheSafe = makeCandidate(K::appCaches, 100, SafetyLevel::safe);
    CleanupCandidate cacheCaution = makeCandidate(K::appCaches, 20, SafetyLevel::caution);
    CleanupCandidate logA = makeCandidate(K::appLogs, 3, SafetyLevel::safe);
    CleanupCandidate logB = makeCandidate(K::appLogs, 4, SafetyLevel::safe);
    CleanupCandidate dockerImage = makeCandidate(K::docker, 5000, SafetyLevel::caution);
};

} // namespace

TEST_F(SelectionTest, TotalsAndListsFollowCategoryOrder)
{
    EXPECT_EQ(store->totalReclaimableBytes(), 5127);
    // 100 + 3 + 4: the two caution items, 20 and 5000, are left out.
    EXPECT_EQ(store->safeReclaimableBytes(), 107);
    EXPECT_EQ(ids(store->allCandidates()),
              (std::vector<QUuid>{cacheSafe.id, cacheCaution.id, logA.id, logB.id, dockerImage.id}));
    EXPECT_EQ(store->scanWarnings(), (QStringList{"cache warning", "log warning"})) << "a warning two categories share, once";

    // The ids are passed last category first, yet they come back in category order: the order
    // comes from the summaries, not from the call.
    store->setSelected(std::vector<QUuid>{dockerImage.id, logB.id, cacheSafe.id, QUuid::createUuid()}, true);
    EXPECT_EQ(ids(store->selectedCandidates()), (std::vector<QUuid>{cacheSafe.id, logB.id, dockerImage.id}));
    EXPECT_EQ(ids(store->selectedCandidates(std::nullopt)), ids(store->selectedCandidates()));
    EXPECT_EQ(store->selectedBytes(), 5104) << "an id without a present candidate counts nowhere";
    EXPECT_EQ(store->selectedBytes(K::appLogs), 4);
    EXPECT_EQ(store->executableBytes(K::docker), 5000);
    EXPECT_EQ(store->selectedSummary(K::appCaches), (CleanerStore::SelectedSummary{1, 100}));
    // logB is selected too, but the kind asked about is left out of its own answer.
    EXPECT_EQ(store->otherSelectedKinds(K::appLogs),
              (std::vector<CleanerStore::KindCount>{{K::appCaches, 1}, {K::docker, 1}}));
}

TEST_F(SelectionTest, KindWithoutSummaryYieldsNothing)
{
    // With something selected, the empty answers for trash can't come from an empty selection.
    store->setSelected(cacheSafe, true);
    EXPECT_TRUE(store->selectedCandidates(K::trash).empty());
    EXPECT_EQ(store->selectedSummary(K::trash), CleanerStore::SelectedSummary{});
    EXPECT_TRUE(store->visibleCandidates(K::trash).empty());
    const auto before = store->selectedCandidateIDs();
    store->selectSafe(K::trash);
    EXPECT_EQ(store->selectedCandidateIDs(), before);

    // The selected candidate disappears with its category; sums count candidates that are present,
    // so nothing is left to add.
    store->setCategories({});
    EXPECT_EQ(store->selectedBytes(), 0);
    EXPECT_TRUE(store->otherSelectedKinds(K::trash).empty());
}

TEST_F(SelectionTest, FilterNarrowsTheVisibleCandidates)
{
    // No filter has been set yet, and both safety levels show.
    EXPECT_EQ(ids(store->visibleCandidates(K::appCaches)), (std::vector<QUuid>{cacheSafe.id, cacheCaution.id}));
    store->setFilter(CategoryFilter::caution);
    EXPECT_EQ(ids(store->visibleCandidates(K::appCaches)), (std::vector<QUuid>{cacheCaution.id}));
    store->setFilter(CategoryFilter::safe);
    EXPECT_EQ(ids(store->visibleCandidates(K::appCaches)), (std::vector<QUuid>{cacheSafe.id}));
}

TEST_F(SelectionTest, SelectSafeTouchesOnlyItsCategory)
{
    // Inside its category selectSafe replaces the selection: the caution item drops out and the
    // safe one comes in. The docker item stays because it belongs to another category.
    store->setSelected(std::vector<QUuid>{cacheCaution.id, dockerImage.id}, true);
    store->selectSafe(K::appCaches);
    EXPECT_EQ(store->selectedCandidateIDs(), (QSet<QUuid>{cacheSafe.id, dockerImage.id}));
}

TEST_F(SelectionTest, SafePresetSelectsEverySafeCandidateAndNothingElse)
{
    // The preset replaces the whole selection, so a caution item chosen beforehand must be gone
    // afterwards.
    store->setSelected(dockerImage, true);
    store->selectSafeCleanupPreset();
    EXPECT_EQ(store->selectedCandidateIDs(), (QSet<QUuid>{cacheSafe.id, logA.id, logB.id}));
    EXPECT_EQ(store->selectedBytes(), store->safeReclaimableBytes());
}

TEST_F(SelectionTest, BusyStatesRefuseSelectionChanges)
{
    store->setSelected(logA, true);
    const auto before = store->selectedCandidateIDs();

    store->setIsScanning(true);
    store->selectSafeCleanupPreset();
    EXPECT_EQ(store->selectedCandidateIDs(), before) << "a scan blocks the preset";
    store->setSelected(logB, true);
    EXPECT_TRUE(store->selectedCandidateIDs().contains(logB.id)) << "a scan does not block single changes";
    // Brings the selection back to logA alone, so that the comparison with before still holds for
    // the cleaning part.
    store->setSelected(logB, false);
    store->setIsScanning(false);

    store->setIsCleaning(true);
    // None of these four calls, alone or together, would leave exactly logA selected, so one
    // comparison at the end shows that all were refused.
    store->setSelected(cacheSafe, true);
    store->setSelected(std::vector<QUuid>{logA.id}, false);
    store->selectSafe(K::appLogs);
    store->selectSafeCleanupPreset();
    EXPECT_EQ(store->selectedCandidateIDs(), before);
}

TEST_F(SelectionTest, EditsInPlaceSignalEveryTime)
{
    SignalCounter spy(store.get(), &CleanerStore::selectedCandidateIDsChanged);
    store->setSelected(logA, true);
    finishTurn();
    // Selecting logA again leaves the set as it was but still signals; the turn finished in
    // between keeps the two edits apart.
    store->setSelected(logA, true);
    finishTurn();
    EXPECT_EQ(spy.count(), 2);
}

// Screens bring their per-candidate answers up to date from the journal, so every change of the
// selection must be in it: by its ids where the store knows them, as unknown otherwise.
TEST_F(SelectionTest, EveryChangeOfTheSelectionIsJournaled)
{
    const auto& journal = store->selectionJournal();
    const std::uint64_t start = journal.revision();
    store->setSelected(logA, true);
    // Neither id was selected, yet the call is journaled: an entry records what was asked for,
    // with the ids in the caller's order.
    store->setSelected(std::vector<QUuid>{logB.id, cacheSafe.id}, false);
    // One revision per call, not per id: three ids in two calls add 2.
    ASSERT_EQ(journal.revision(), start + 2);
    const auto changes = journal.since(start);
    ASSERT_TRUE(changes && changes->size() == 2);
    EXPECT_EQ((*changes)[0].ids, std::vector<QUuid>{logA.id});
    EXPECT_TRUE((*changes)[0].selected);
    EXPECT_EQ((*changes)[1].ids, (std::vector<QUuid>{logB.id, cacheSafe.id}));
    EXPECT_FALSE((*changes)[1].selected);

    store->selectSafeCleanupPreset();
    // No value means the ids can't be told, so a reader must work out its answers anew; an empty
    // list would wrongly say that nothing changed.
    EXPECT_FALSE(journal.since(start + 2)) << "a selection replaced as a whole";
    const std::uint64_t replaced = journal.revision();
    store->setSelectedCandidateIDs(store->selectedCandidateIDs());
    EXPECT_EQ(journal.revision(), replaced) << "no change, no revision";

    // A change written in place, as the retention setting drops the agent data it outdates.
    const CleanupCandidate session = makeCandidate(K::aiAgentData, 7, SafetyLevel::safe);
    store->setCategories({makeSummary(K::aiAgentData, {session})});
    store->setSelected(session, true);
    const std::uint64_t beforeRetention = journal.revision();
    // The session is selected, so dropping the agent results has to take its id out of the
    // selection as well.
    store->setAISessionRetentionDays(14);
    EXPECT_GT(journal.revision(), beforeRetention);
    EXPECT_FALSE(journal.since(beforeRetention));
}

// Each sum counts a file once, as du does over several items: a file with other names inside two
// candidates, and one file offered by two categories.
TEST(SelectionTotals, EachFileCountsOnceInEverySum)
{
    FixtureHome home;
    PreferencesFile preferences;
    CleanerStore store(countingServices(home.url(), std::make_shared<ServiceCalls>()), HostActions::inert(),
                       preferences.open());
    const FileKey linked{7, 100};
    const FileKey installer{7, 200};
    auto cacheA = makeCandidate(K::appCaches, 3'141'632, SafetyLevel::safe, true, "alpha");
    cacheA.identity = ItemIdentity{{7, 1}, S_IFDIR, {}};
    // Both caches list the same file key in their footprints, while their own identities differ:
    // two items sharing one file.
    cacheA.footprint = FileFootprint({{linked, 1'003'520}});
    auto cacheB = makeCandidate(K::appCaches, 1'500'000, SafetyLevel::safe, true, "beta");
    cacheB.identity = ItemIdentity{{7, 2}, S_IFDIR, {}};
    cacheB.footprint = FileFootprint({{linked, 1'003'520}});
    auto installerOld = makeCandidate(K::oldInstallers, 80'000, SafetyLevel::caution, false, "tool.deb");
    // Here the sharing lies in the identity itself: both installer candidates are the same file,
    // offered under two kinds.
    installerOld.identity = ItemIdentity{installer, S_IFREG, {}};
    auto installerLarge = makeCandidate(K::largeFiles, 80'000, SafetyLevel::caution, false, "tool.deb");
    installerLarge.identity = ItemIdentity{installer, S_IFREG, {}};
    const auto plain = makeCandidate(K::appLogs, 500, SafetyLevel::safe, true, "log");
    store.setCategories({makeSummary(K::appCaches, {cacheA, cacheB}), makeSummary(K::appLogs, {plain}),
                         makeSummary(K::oldInstallers, {installerOld}), makeSummary(K::largeFiles, {installerLarge})});

    // 3,638,112: the shared 1,003,520 bytes are in both sizes and are taken off once.
    const std::int64_t caches = 3'141'632 + 1'500'000 - 1'003'520;
    EXPECT_EQ(store.categories()[0].totalBytes(), caches);
    EXPECT_EQ(store.categories()[0].safeBytes(), caches);
    EXPECT_EQ(store.totalReclaimableBytes(), caches + 500 + 80'000);
    EXPECT_EQ(store.safeReclaimableBytes(), caches + 500);

    store.setSelected(std::vector<QUuid>{cacheA.id, installerOld.id, installerLarge.id}, true);
    EXPECT_EQ(store.selectedSummary(K::appCaches), (CleanerStore::SelectedSummary{1, 3'141'632}))
        << "alone, an item counts all it holds";
    store.setSelected(cacheB, true);
    EXPECT_EQ(store.selectedSummary(K::appCaches), (CleanerStore::SelectedSummary{2, caches}));
    // Each kind reports the installer in full, so the sums per kind add up to 80,000 more than the
    // overall selection below.
    EXPECT_EQ(store.selectedSummary(K::largeFiles), (CleanerStore::SelectedSummary{1, 80'000}));
    EXPECT_EQ(store.selectedBytes(), caches + 80'000) << "the installer both categories offer, once";
}
