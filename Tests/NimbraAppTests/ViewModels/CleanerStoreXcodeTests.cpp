/*
 * Drives a store through scan, selection and cleanup of Xcode items, over real files in a fixture
 * home and a fake xcrun. The fixture class writes the folders, puts its own engines in place of
 * the live scan steps and cleaner, and records each path given to the trash function instead of
 * moving it. Each test scans, selects, starts a cleanup and reads the store's report; the first
 * also compares the recorded paths and the fake's commands. Scan and cleanup end in their own
 * time, so each start is followed by a wait on the store's flag.
 */
#include "FixtureEngines.h"
#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "NimbraCoreTests/Scanners/Developer/Xcode/XcodeTestSupport.h"
#include "StoreTestSupport.h"
#include "TestSupport/EventLoopWait.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace XcodeTests;

namespace {

// Null means the store lists no such category, so callers check before reading. The pointer leads
// into the store's list and is looked up again after a cleanup.
const CleanupCategorySummary* xcodeCategory(const CleanerStore& store)
{
    for (const auto& category : store.categories()) {
        if (category.kind == CleanupCategoryKind::xcodeAndSimulators)
            return &category;
    }
    return nullptr;
}

QStringList candidateNamesOf(const std::vector<CleanupCandidate>& candidates)
{
    QStringList names;
    for (const auto& candidate : candidates)
        names << candidate.displayName;
    return names;
}

// A home with Xcode's folders and simulators, the fake xcrun answering from the captured listings,
// and a store whose "xcode" step and cleanup run the Xcode cleaner over both.
class XcodeStoreTest : public ::testing::Test {
protected:
    XcodeStoreTest()
    {
        // The sizes fit the order the first test expects: DerivedData with 64 KiB, the two old
        // simulators together with 24 + 8 = 32 KiB, then the archive with 16 KiB.
        fixture.file("home/Library/Developer/Xcode/DerivedData/App-abc/Build/out.o", 64 * 1024);
        fixture.file("home/Library/Developer/Xcode/Archives/2024-03-01/App 3-1-24.xcarchive/Products/app", 16 * 1024);
        fixture.file("home/Library/Developer/CoreSimulator/Devices/" + oldPhone + "/data/blob", 24 * 1024);
        fixture.file("home/Library/Developer/CoreSimulator/Devices/" + oldTV + "/data/blob", 8 * 1024);
        fixture.file("home/Library/Developer/CoreSimulator/Devices/" + iPhone15 + "/data/blob", 256 * 1024);
        fake.answerListings(home);

        const TrashFunction trash = [this](const FileURL& url) { trashed.push_back(url); };
        Engines engines = fixtureEngines(fixture, home, trash);
        // The replacement has to come before scanSteps() and the capture in cleanItem, so that
        // both work with this cleaner. The empty process list makes the outcome independent of an
        // Xcode that really runs.
        engines.xcode = std::make_shared<XcodeCacheCleaner>(home, trash, XcodeCacheCleaner::SimulatorFunctions{}, true,
                                                            fake.tool(), [] { return std::vector<RunningProcessEntry>{}; });
        auto options = CleanerServices::liveOptions();
        options.home = home;
        services = CleanerServices::live(options);
        services.scanSteps = engines.scanSteps();
        // Captured by value, as the local engines end with the constructor.
        services.cleanItem = [engines](const CleanupCandidate& candidate, const CleanupOptions& cleanup) {
            return engines.clean(candidate, cleanup);
        };
    }

    void SetUp() override
    {
        // GTEST_SKIP returns from the function in a way a constructor does not allow; in SetUp it
        // also keeps the test body from running.
        if (CleanerTests::fixtureIsInSystemFolder(fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    std::unique_ptr<CleanerStore> scannedStore()
    {
        auto store = std::make_unique<CleanerStore>(services, HostActions::inert(), preferences.open());
        store->startScan();
        // EXPECT, not ASSERT: a fatal assertion needs a function that returns void.
        EXPECT_TRUE(waitUntil([&] { return !store->isScanning(); }));
        return store;
    }

    // Members are built in this order: the variable is set aside before the home exists, and home
    // and fake need the fixture.
    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    FakeXcrun fake{fixture, QStringLiteral("tools")};
    std::vector<FileURL> trashed;
    CleanerServices services;
    PreferencesFile preferences;
};

} // namespace

TEST_F(XcodeStoreTest, TheXcodeStepFillsItsCategoryAndItsCleanupRunsTheToolWithRuntimesLast)
{
    // The fixture sets its own cleaner, so only this line shows that the live engines have one
    // too.
    EXPECT_TRUE(Engines::live({home, {}, std::nullopt, {}, {}, {}}).xcode) << "the program builds the cleaner";
    const auto store = scannedStore();
    const CleanupCategorySummary* xcode = xcodeCategory(*store);
    ASSERT_TRUE(xcode);
    EXPECT_TRUE(xcode->warnings.isEmpty()) << xcode->warnings.join('\n').toStdString();
    EXPECT_EQ(candidateNamesOf(xcode->candidates),
              (QStringList{"Simulator Runtime / iOS 17.0 (21A328)", "Simulator Runtime / watchOS 10.0 (21R355)",
                           "Simulator Data / iPhone 15 (iOS 17.0)", "Simulator Data / iPad Air (5th generation) (iOS 17.0)",
                           "DerivedData / App-abc", "2 unavailable simulators", "Xcode Archive / App 3-1-24.xcarchive"}));
    QStringList preselected;
    for (const auto& candidate : xcode->candidates) {
        if (store->selectedCandidateIDs().contains(candidate.id))
            preselected << candidate.displayName;
    }
    EXPECT_EQ(preselected, (QStringList{"DerivedData / App-abc", "2 unavailable simulators"}));
    // Remembered so that the commands of the scan can be cut off the front of the list later.
    const QStringList scanCalls = fake.calls();

    for (const auto& candidate : xcode->candidates)
        store->setSelected(candidate, true);
    store->executeCleanup(CleanupCategoryKind::xcodeAndSimulators);
    ASSERT_TRUE(waitUntil([&] { return !store->isCleaning(); }));

    ASSERT_TRUE(store->cleanupReport());
    for (const auto& outcome : store->cleanupReport()->outcomes)
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded)
            << outcome.displayName.toStdString() << ": " << outcome.message.value_or("").toStdString();
    // Seven outcomes, but eight actions: two items go to the trash, two erasures and two runtimes
    // need one command each, and the entry for two unavailable simulators needs two.
    EXPECT_EQ(store->cleanupReport()->outcomes.size(), 7u);
    EXPECT_EQ(trashed, (std::vector<FileURL>{
                           home.appending("Library/Developer/Xcode/DerivedData/App-abc"),
                           home.appending("Library/Developer/Xcode/Archives/2024-03-01/App 3-1-24.xcarchive")}));
    const QStringList cleanupCalls = fake.calls().mid(scanCalls.size());
    EXPECT_EQ(cleanupCalls.filter(QRegularExpression("^simctl (erase|delete|runtime delete) ")),
              (QStringList{"simctl erase " + iPhone15, "simctl erase " + iPadAir, "simctl delete " + oldPhone,
                           "simctl delete " + oldTV, "simctl runtime delete " + iOS17,
                           "simctl runtime delete " + watchOS10}))
        << "booted and bundled items are never touched; runtimes go last";
    // The recorded folders are still on disk, so this holds because the store drops what was
    // cleaned, not because a scan finds nothing.
    EXPECT_TRUE(xcodeCategory(*store) == nullptr || xcodeCategory(*store)->candidates.empty());
}

TEST_F(XcodeStoreTest, CancelEndsARunningRemoval)
{
    const auto store = scannedStore();
    const CleanupCategorySummary* xcode = xcodeCategory(*store);
    ASSERT_TRUE(xcode);
    const auto runtime = std::find_if(xcode->candidates.begin(), xcode->candidates.end(),
                                      [](const auto& c) { return c.cliAction == CliCleanupAction::simctlRuntime(iOS17); });
    ASSERT_NE(runtime, xcode->candidates.end());
    fake.hang({"simctl", "runtime", "delete", iOS17});
    store->setSelectedCandidateIDs({runtime->id});

    store->executeCleanup(std::nullopt);
    // Cancelling before the hanging command runs would not test the end of a running removal.
    ASSERT_TRUE(waitUntil([&] { return fake.hasStarted(); }));
    ASSERT_TRUE(store->cleanupTask());
    store->cleanupTask()->cancel();
    ASSERT_TRUE(waitUntil([&] { return !store->isCleaning(); }));

    ASSERT_TRUE(store->cleanupReport());
    ASSERT_EQ(store->cleanupReport()->outcomes.size(), 1u);
    EXPECT_EQ(store->cleanupReport()->outcomes[0].status, OutcomeStatus::failed);
    EXPECT_EQ(store->cleanupReport()->outcomes[0].message, "Cancelled");
    EXPECT_TRUE(store->cleanupReport()->logs.isEmpty()) << "the stopped item was the last: nothing was left unprocessed";
}
