// The figures a removal run leaves behind: what a removal ended part way removed counts everywhere,
// an item no longer what the scan found stops being offered, and the rows sharing a place with what
// was cleaned show what is left there.

#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "UninstallerStoreSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using K = CleanupCategoryKind;

CleanupCandidate candidateAtPath(K kind, const QString& name, const QString& path, std::int64_t bytes)
{
    auto candidate = makeCandidate(kind, bytes, SafetyLevel::safe, false, name);
    candidate.url = FileURL::fromPath(path);
    return candidate;
}

AppLeftoverItem leftoverAt(const QString& path, std::int64_t bytes)
{
    auto item = makeLeftover(FileURL::fromPath(path).lastComponent(), bytes);
    item.url = FileURL::fromPath(path);
    return item;
}

// Sizes on a pretend disk, by path, and the paths asked for; a path missing from the table cannot
// be examined.
struct FakeSizes {
    struct State {
        std::mutex mutex;
        std::map<QString, ItemSize> sizes;
        QStringList asked;
        bool allOffGui = true;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    void install(CleanerServices& services) const
    {
        services.measureItem = [state = state](const FileURL& url) -> std::optional<ItemSize> {
            std::lock_guard lock(state->mutex);
            state->asked.append(url.path());
            state->allOffGui = state->allOffGui && !onGuiThread();
            const auto found = state->sizes.find(url.path());
            return found == state->sizes.end() ? std::nullopt : std::optional(found->second);
        };
    }
    [[nodiscard]] QStringList asked() const
    {
        std::lock_guard lock(state->mutex);
        QStringList sorted = state->asked;
        sorted.sort();
        return sorted;
    }
};

std::int64_t bytesOf(const CleanerStore& store, const QUuid& id)
{
    for (const auto& candidate : store.allCandidates()) {
        if (candidate.id == id)
            return candidate.allocatedBytes;
    }
    return -1;
}

bool runDone(const CleanerStore& store)
{
    return !store.isCleaning() && store.cleanupReport().has_value();
}

} // namespace

// A permanent removal that ended part way (a stop, entries it could not remove, a mounted folder it
// left alone): the outcome, the run's progress and the Trash refresh count what went, and the row
// left behind shows what is left once it is measured again.
TEST(CleanerStoreRunFigures, ARemovalEndedPartWayCountsWhatWentAndItsRowWhatIsLeft)
{
    const struct {
        const char* name;
        OutcomeStatus status;
        QString message;
    } endings[] = {
        {"stopped", OutcomeStatus::stopped, QString::fromLatin1(FdTreeRemover::stoppedText)},
        {"failed", OutcomeStatus::failed, QStringLiteral("Cannot remove d4/f500: Operation not permitted")},
        {"kept a mount", OutcomeStatus::failed, QString::fromLatin1(FdTreeRemover::keptMountText) + "/data/bigcache/mnt"},
    };
    for (const auto& ending : endings) {
        RunFixture fixture;
        FakeSizes disk;
        disk.install(fixture.services);
        disk.state->sizes[QStringLiteral("/data/bigcache")] = ItemSize{false, 600, {}};
        auto trashScans = std::make_shared<std::atomic<int>>(0);
        fixture.services.scanTrash = [trashScans] {
            ++*trashScans;
            return makeSummary(K::trash, {});
        };
        fixture.services.cleanItem = [&ending](const CleanupCandidate& c, const CleanupOptions&) {
            auto outcome = CleanupItemOutcome::make(c.id, c.displayName, c.url, 0, ending.status, ending.message);
            outcome.reclaimedBytes = 400;
            return CleanerServices::Outcomes{outcome};
        };
        const auto big = candidateAtPath(K::appCaches, "bigcache", "/data/bigcache", 1000);
        const auto store = fixture.make();
        store->setCategories({makeSummary(K::appCaches, {big})});
        store->setSelected(big, true);

        store->executeCleanup(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return runDone(*store); })) << ending.name;
        EXPECT_EQ(store->cleanupReport()->outcomes.front().reclaimedBytes, 400) << ending.name;
        EXPECT_EQ(store->cleanupProgress(), (CleanupProgress{1, 1, std::nullopt, 400})) << ending.name;
        ASSERT_TRUE(waitUntil([&] { return bytesOf(*store, big.id) == 600; })) << ending.name;
        EXPECT_TRUE(disk.state->allOffGui) << ending.name;
        EXPECT_EQ(store->selectedBytes(), 600) << ending.name << ": still ticked, at what is left";
        EXPECT_EQ(store->treemapRoot()->bytes, 600) << ending.name;
        ASSERT_TRUE(waitUntil([&] { return *trashScans == 1 && !store->isRefreshingTrash(); })) << ending.name;
    }
}

// An item skipped as changed since the scan is no longer offered: it leaves its category, the
// selection and every total, and an orphan or leftover skipped so leaves its list; one skipped for
// another reason stays as it was.
TEST(CleanerStoreRunFigures, AnItemChangedSinceTheScanLeavesUntilTheNextScan)
{
    RunFixture fixture;
    const auto changed = candidateAtPath(K::appCaches, "changed", "/data/changed", 700);
    const auto inUse = candidateAtPath(K::appCaches, "inUse", "/data/inUse", 50);
    const auto orphan = leftoverAt("/home/u/.config/org.gone", 300);
    const auto keptOrphan = leftoverAt("/home/u/.config/org.kept", 20);
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appCaches, {changed, inUse})});
    store->setSelected(std::vector{changed.id, inUse.id}, true);
    UninstallerState state = store->uninstaller();
    state.orphanedGroups = {OrphanedAppGroup{"org.gone", "Gone", {orphan}}, OrphanedAppGroup{"org.kept", "Kept", {keptOrphan}}};
    state.selectedOrphanedIDs = {orphan.id, keptOrphan.id};
    store->setUninstaller(state);

    const QString changedText = QString::fromLatin1(changedSinceScanText);
    store->setIsCleaning(true);
    store->setCleanupOutcomes(
        {CleanupItemOutcome::make(changed.id, changed.displayName, changed.url, 0, OutcomeStatus::skipped, changedText),
         CleanupItemOutcome::make(inUse.id, inUse.displayName, inUse.url, 0, OutcomeStatus::skipped, QStringLiteral("in use")),
         CleanupItemOutcome::make(orphan.id, orphan.displayName, orphan.url, 0, OutcomeStatus::skipped, changedText),
         CleanupItemOutcome::make(keptOrphan.id, keptOrphan.displayName, keptOrphan.url, 0, OutcomeStatus::failed,
                                  QStringLiteral("busy"))});
    store->finishCleanup(QDateTime::currentDateTime(), 0, {});

    EXPECT_EQ(store->allCandidates(), std::vector{inUse});
    EXPECT_EQ(store->selectedCandidateIDs(), QSet<QUuid>{inUse.id});
    EXPECT_EQ(store->totalReclaimableBytes(), 50);
    EXPECT_EQ(store->treemapRoot()->bytes, 50);
    ASSERT_EQ(store->uninstaller().orphanedGroups.size(), 1u);
    EXPECT_EQ(store->uninstaller().orphanedGroups.front().id, QStringLiteral("org.kept"));
    EXPECT_EQ(store->uninstaller().selectedOrphanedIDs, QSet<QUuid>{keptOrphan.id});
}

// After App Logs cleaned a log folder and a stop cut a cache short, the rows that share a place with
// them are measured again, each place once: the orphaned folder that held the logs, the cache and
// a model inside it, the open application's leftover there; a row inside the logs found emptied
// leaves. Rows beside them, rows a tool removes and packages are not measured; a row that cannot be
// examined keeps its figure.
TEST(CleanerStoreRunFigures, RowsSharingWhatWasCleanedAreMeasuredAgain)
{
    RunFixture fixture;
    FakeSizes disk;
    disk.install(fixture.services);
    const auto logs = candidateAtPath(K::appLogs, "Code / logs", "/home/u/.config/Code/logs", 2'000'000);
    const auto cut = candidateAtPath(K::appCaches, "cut", "/home/u/.cache/cut", 5000);
    const auto inside = candidateAtPath(K::aiModels, "inside", "/home/u/.cache/cut/models", 3000);
    const auto emptied = candidateAtPath(K::appCaches, "emptied", "/home/u/.config/Code/logs/old", 900);
    auto pruned = candidateAtPath(K::packageManagers, "pruned", "/home/u/.config/Code/store", 800);
    pruned.cliAction = CliCleanupAction::pnpmStorePrune();
    const auto elsewhere = candidateAtPath(K::appCaches, "elsewhere", "/home/u/.cache/other", 100);
    const auto unknown = candidateAtPath(K::appLogs, "unknown", "/home/u/.config", 4000);
    disk.state->sizes[QStringLiteral("/home/u/.config/Code")] = ItemSize{false, 12'288, {}};
    disk.state->sizes[QStringLiteral("/home/u/.cache/cut")] = ItemSize{false, 2000, {}};
    disk.state->sizes[QStringLiteral("/home/u/.cache/cut/models")] = ItemSize{false, 1500, {}};
    disk.state->sizes[QStringLiteral("/home/u/.config/Code/logs/old")] = ItemSize{true, 0, {}};
    fixture.services.cleanItem = [](const CleanupCandidate& c, const CleanupOptions&) {
        if (c.displayName == QLatin1String("cut"))
            return CleanerServices::Outcomes{CleanupItemOutcome::make(c.id, c.displayName, c.url, 3000, OutcomeStatus::stopped,
                                                                      QString::fromLatin1(FdTreeRemover::stoppedText))};
        return CleanerServices::Outcomes{
            CleanupItemOutcome::make(c.id, c.displayName, c.url, c.allocatedBytes, OutcomeStatus::succeeded)};
    };
    const auto codeFolder = leftoverAt("/home/u/.config/Code", 2'100'000);
    const auto codeUser = leftoverAt("/home/u/.config/Code/User", 9000);
    const auto cutLeftover = leftoverAt("/home/u/.cache/cut", 5000);
    auto codePackage = leftoverAt("/home/u/.cache/cut/pkg", 50'000);
    codePackage.componentCategory = AppComponentCategory::exclusivePackages;

    const auto store = fixture.make();
    store->setCategories({makeSummary(K::packageManagers, {pruned}), makeSummary(K::aiModels, {inside}),
                          makeSummary(K::appCaches, {cut, emptied, elsewhere}), makeSummary(K::appLogs, {logs, unknown})});
    store->setSelected(std::vector{logs.id, cut.id}, true);
    UninstallerState state = store->uninstaller();
    state.orphanedGroups = {OrphanedAppGroup{"code", "Code", {codeFolder}}};
    state.leftovers = {codeUser, cutLeftover, codePackage};
    store->setUninstaller(state);

    store->executeCleanup(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return runDone(*store); }));
    ASSERT_TRUE(waitUntil([&] { return bytesOf(*store, inside.id) == 1500; }));
    drainPostedEvents();

    EXPECT_EQ(disk.asked(), (QStringList{"/home/u/.cache/cut", "/home/u/.cache/cut/models", "/home/u/.config",
                                         "/home/u/.config/Code", "/home/u/.config/Code/logs/old"}))
        << "each place once";
    EXPECT_TRUE(disk.state->allOffGui);
    EXPECT_EQ(bytesOf(*store, cut.id), 2000);
    EXPECT_EQ(bytesOf(*store, unknown.id), 4000) << "not examined: the scan's figure stays";
    EXPECT_EQ(bytesOf(*store, elsewhere.id), 100);
    EXPECT_EQ(bytesOf(*store, pruned.id), 800);
    EXPECT_EQ(bytesOf(*store, emptied.id), -1) << "gone with the folder it lay in";
    EXPECT_EQ(store->selectedCandidateIDs(), QSet<QUuid>{cut.id});
    ASSERT_EQ(store->uninstaller().orphanedGroups.size(), 1u);
    EXPECT_EQ(store->uninstaller().orphanedGroups.front().items.front().allocatedBytes, 12'288);
    ASSERT_EQ(store->uninstaller().leftovers.size(), 3u);
    EXPECT_EQ(store->uninstaller().leftovers[0].allocatedBytes, 9000) << "beside what was cleaned";
    EXPECT_EQ(store->uninstaller().leftovers[1].allocatedBytes, 2000);
    EXPECT_EQ(store->uninstaller().leftovers[2].allocatedBytes, 50'000) << "a package is measured as one";
}

// A row a measurement finds emptied leaves its list and its tick, in every list.
TEST(CleanerStoreRunFigures, ARowMeasuredEmptyLeavesItsListAndItsTick)
{
    RunFixture fixture;
    FakeSizes disk;
    disk.install(fixture.services);
    disk.state->sizes[QStringLiteral("/home/u/.config/app")] = ItemSize{true, 0, {}};
    disk.state->sizes[QStringLiteral("/home/u/.config/app/logs/cache")] = ItemSize{true, 0, {}};
    const auto row = candidateAtPath(K::appCaches, "app", "/home/u/.config/app", 5000);
    const auto orphan = leftoverAt("/home/u/.config/app/logs/cache", 4000);
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appCaches, {row})});
    store->setSelected(row, true);
    UninstallerState state = store->uninstaller();
    state.orphanedGroups = {OrphanedAppGroup{"app", "App", {orphan}}};
    state.selectedOrphanedIDs = {orphan.id};
    store->setUninstaller(state);

    store->setIsCleaning(true);
    store->setCleanupOutcomes({CleanupItemOutcome::make(QUuid::createUuid(), "logs", FileURL::fromPath("/home/u/.config/app/logs"),
                                                        10, OutcomeStatus::succeeded)});
    store->finishCleanup(QDateTime::currentDateTime(), 0, {});
    ASSERT_TRUE(waitUntil([&] { return store->uninstaller().orphanedGroups.empty(); }));
    EXPECT_TRUE(store->uninstaller().selectedOrphanedIDs.isEmpty());
    EXPECT_TRUE(store->allCandidates().empty());
    EXPECT_TRUE(store->selectedCandidateIDs().isEmpty());
}

// A row whose path names another entry than the one the scan found (deleted and made again since,
// under the inode number its predecessor freed) leaves like a changed item; one still naming its
// entry takes its new figure.
TEST(CleanerStoreRunFigures, ARowWhosePathNamesAnotherEntryLeaves)
{
    RunFixture fixture;
    FakeSizes disk;
    disk.install(fixture.services);
    const ItemIdentity scanned{{7, 100}, S_IFDIR, {EntryBirth::Time{1797302473, 5}, 11}};
    const ItemIdentity remade{{7, 100}, S_IFDIR, {EntryBirth::Time{1797302473, 5}, 12}};
    auto replaced = candidateAtPath(K::appCaches, "replaced", "/home/u/.cache/app", 5000);
    replaced.identity = scanned;
    auto orphan = leftoverAt("/home/u/.config/app", 4000);
    orphan.identity = ItemIdentity{{7, 300}, S_IFDIR, {}};
    disk.state->sizes[QStringLiteral("/home/u/.cache/app")] = ItemSize{false, 700, {}, remade};
    disk.state->sizes[QStringLiteral("/home/u/.config/app")] = ItemSize{false, 900, {}, orphan.identity};
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appCaches, {replaced})});
    store->setSelected(replaced, true);
    UninstallerState state = store->uninstaller();
    state.orphanedGroups = {OrphanedAppGroup{"app", "App", {orphan}}};
    store->setUninstaller(state);

    store->setIsCleaning(true);
    store->setCleanupOutcomes(
        {CleanupItemOutcome::make(QUuid::createUuid(), "a", FileURL::fromPath("/home/u/.cache/app/a"), 10, OutcomeStatus::succeeded),
         CleanupItemOutcome::make(QUuid::createUuid(), "b", FileURL::fromPath("/home/u/.config/app/b"), 10, OutcomeStatus::succeeded)});
    store->finishCleanup(QDateTime::currentDateTime(), 0, {});
    ASSERT_TRUE(waitUntil([&] { return store->allCandidates().empty(); }));
    EXPECT_TRUE(store->selectedCandidateIDs().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !store->uninstaller().orphanedGroups.empty()
                                    && store->uninstaller().orphanedGroups.front().items.front().allocatedBytes == 900; }));
}

// Figures measured while another run goes on wait until it ends, and then apply.
TEST(CleanerStoreRunFigures, FiguresThatComeDuringARunWaitForItsEnd)
{
    RunFixture fixture;
    const auto measuring = std::make_shared<ThreadGate>();
    const auto measured = std::make_shared<std::atomic<bool>>(false);
    fixture.services.measureItem = [measuring, measured](const FileURL&) -> std::optional<ItemSize> {
        measuring->wait();
        measured->store(true);
        return ItemSize{false, 1234, {}};
    };
    const auto row = candidateAtPath(K::appCaches, "app", "/home/u/.config/app", 5000);
    const auto store = fixture.make();
    store->setCategories({makeSummary(K::appCaches, {row})});
    store->setIsCleaning(true);
    store->setCleanupOutcomes({CleanupItemOutcome::make(QUuid::createUuid(), "logs", FileURL::fromPath("/home/u/.config/app/logs"),
                                                        10, OutcomeStatus::succeeded)});
    store->finishCleanup(QDateTime::currentDateTime(), 0, {});
    ASSERT_TRUE(waitUntil([&] { return measuring->arrived() == 1; }));

    store->setIsCleaning(true);
    measuring->open();
    ASSERT_TRUE(waitUntil([&] { return measured->load(); }));
    spinEventLoop(200); // time for the figure to come back
    EXPECT_EQ(bytesOf(*store, row.id), 5000);
    store->setIsCleaning(false);
    EXPECT_TRUE(waitUntil([&] { return bytesOf(*store, row.id) == 1234; }));
}
