/*
 * Checks how CleanerStore loads, limits and saves its settings, and what each change sets off. A
 * test opens a store on a preferences file, changes settings, syncs the defaults and gives the
 * resulting text to a second file, which shows what a later start would load. Counting services
 * record detections and retention calls in a shared object, so side effects can be compared before
 * and after a step. The remaining tests cover the low disk check and which developer modules are
 * shown or scanned.
 */
#include "FixtureEngines.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraApp/ViewModels/PreferenceValues.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using K = CleanupCategoryKind;

class SettingsTest : public ::testing::Test {
protected:
    // Uses detected as it stands at the call, so a test sets its flags before opening. The turn is
    // finished before the store is returned, which lets a caller take its starting counts from
    // there.
    std::unique_ptr<CleanerStore> open(const PreferencesFile& file, std::vector<ScanStep> steps = {})
    {
        auto services = countingServices(home.url(), calls, detected);
        // Without an argument the store gets no scan steps at all.
        services.scanSteps = std::move(steps);
        auto store = std::make_unique<CleanerStore>(services, HostActions::inert(), file.open());
        finishTurn();
        return store;
    }
    // QSettings keeps keys without a group under General in an ini file; the dots in the key names
    // don't form groups.
    QByteArray ini(const QByteArray& body) const { return "[General]\n" + body + "\n"; }
    // Writes the roots as the comma-separated list that QSettings reads back as strings. Entries
    // starting with a slash stay as they are; the others are placed under the fixture home.
    QByteArray rootsLine(const QStringList& relative) const
    {
        QStringList paths;
        for (const auto& r : relative)
            paths.append(r.startsWith('/') ? r : home.url(r).path());
        return "nimbra.scanRoots=" + paths.join(", ").toUtf8();
    }
    static QStringList paths(const std::vector<FileURL>& urls)
    {
        QStringList result;
        for (const auto& url : urls)
            result.append(url.path());
        return result;
    }

    FixtureHome home;
    // One object for all stores a test opens: counts add up across them, and the last recorded
    // value may stem from an earlier store.
    std::shared_ptr<ServiceCalls> calls = std::make_shared<ServiceCalls>();
    DetectedDeveloperEnvironment detected;
};

} // namespace

TEST_F(SettingsTest, WithoutSavedSettingsTheDefaultsApply)
{
    home.folder("development");
    home.folder("elsewhere");
    // The link's target exists, so Desktop is left out for being a link and not for being missing.
    home.symlink("Desktop", "elsewhere");
    home.folder("Documents");
    PreferencesFile file;
    const auto store = open(file);
    EXPECT_EQ(paths(store->scanRoots()), (QStringList{home.url("Documents").path(), home.url("development").path()}))
        << "default folders that exist, in their order; a link is left out";
    EXPECT_EQ(store->lowDiskThresholdGB(), 20.0);
    EXPECT_FALSE(store->showAllDeveloperModules());
    EXPECT_EQ(store->aiSessionRetentionDays(), 7);
    // The default retention is not pushed to the engine at load.
    EXPECT_EQ(calls->setRetention, 0);
    EXPECT_TRUE(file.text().isEmpty()) << "loading writes nothing";
}

TEST_F(SettingsTest, SettingsRoundTripThroughTheIniFile)
{
    home.folder("work/api");
    home.folder("work/web");
    PreferencesFile first;
    {
        const auto store = open(first);
        // Takes the default folders off the list, so that only the two roots added next are saved.
        store->removeScanRoot(home.url("Documents"));
        store->removeScanRoot(home.url("Desktop"));
        store->removeScanRoot(home.url("development"));
        EXPECT_EQ(store->addScanRoot(home.url("work/api")), std::nullopt);
        EXPECT_EQ(store->addScanRoot(home.url("work/web")), std::nullopt);
        store->setLowDiskThreshold(55.5);
        store->setShowAllDeveloperModules(true);
        store->setAISessionRetentionDays(14);
        // Writes pending values to disk; the file's text is read right after this block.
        store->defaults().sync();
    }
    const QByteArray text = first.text();
    for (const char* key : {"nimbra.scanRoots=", "nimbra.lowDiskThresholdGB=55.5", "nimbra.showAllDeveloperModules=true",
                            "nimbra.aiSessionRetentionDays=14"})
        EXPECT_TRUE(text.contains(key)) << key << "\n" << text.toStdString();

    PreferencesFile second(text);
    const auto reloaded = open(second);
    EXPECT_EQ(paths(reloaded->scanRoots()), (QStringList{home.url("work/api").path(), home.url("work/web").path()}));
    EXPECT_EQ(reloaded->lowDiskThresholdGB(), 55.5);
    EXPECT_TRUE(reloaded->showAllDeveloperModules());
    EXPECT_EQ(reloaded->aiSessionRetentionDays(), 14);
    EXPECT_EQ(calls->lastRetention, 14) << "a saved retention reaches the engine at load";

    reloaded->removeScanRoot(home.url("work/api"));
    reloaded->removeScanRoot(home.url("work/web"));
    reloaded->defaults().sync();
    // After both removals the key is still stored, with an empty list. Only a missing key brings
    // the default folders back.
    PreferencesFile third(second.text());
    EXPECT_TRUE(open(third)->scanRoots().empty()) << "a saved empty list is not the default list";
}

TEST_F(SettingsTest, InvalidStoredValuesLoadAsDefaults)
{
    // A key absent from the stored text expects its default: 20 for the threshold, 7 for the
    // retention, false for the switch.
    struct Row {
        QByteArray stored;
        double threshold;
        std::int64_t retention;
        bool showAll;
    };
    // A threshold that is zero, negative, not finite or not a number loads as 20, while a positive
    // finite one is moved into the range 1 to 1000: 0.5 becomes 1 and 1e300 becomes 1000. For the
    // retention 30 is kept, but 10 and a word become 7.
    const Row rows[] = {
        {"nimbra.lowDiskThresholdGB=0\nnimbra.aiSessionRetentionDays=10", 20.0, 7, false},
        {"nimbra.lowDiskThresholdGB=-3\nnimbra.aiSessionRetentionDays=seven", 20.0, 7, false},
        {"nimbra.lowDiskThresholdGB=inf\nnimbra.showAllDeveloperModules=1", 20.0, 7, true},
        {"nimbra.lowDiskThresholdGB=nan\nnimbra.showAllDeveloperModules=no", 20.0, 7, false},
        {"nimbra.lowDiskThresholdGB=1e300\nnimbra.aiSessionRetentionDays=30", 1000.0, 30, false},
        {"nimbra.lowDiskThresholdGB=0.5", 1.0, 7, false},
        {"nimbra.lowDiskThresholdGB=lots\nnimbra.showAllDeveloperModules=TRUE", 20.0, 7, true},
    };
    for (const auto& row : rows) {
        PreferencesFile file(ini(row.stored));
        const auto store = open(file);
        EXPECT_EQ(store->lowDiskThresholdGB(), row.threshold) << row.stored.toStdString();
        EXPECT_EQ(store->aiSessionRetentionDays(), row.retention) << row.stored.toStdString();
        EXPECT_EQ(store->showAllDeveloperModules(), row.showAll) << row.stored.toStdString();
        EXPECT_FALSE(store->isLowOnDisk());
    }
    // Only the row with 30 pushes a retention. The rows after it fall back to 7 without a push, so
    // 30 is still the last value recorded.
    EXPECT_EQ(calls->lastRetention, 30);
}

TEST_F(SettingsTest, StoredRootsAreValidatedAndAMissingOneStaysSaved)
{
    home.folder("work");
    home.folder("later");
    home.file("notes.txt", 10);
    // One entry per case: a folder, a plain file, a path that doesn't exist, the disk root and a
    // system folder. Only the first is scanned, and only the missing one is kept beside it for
    // saving.
    PreferencesFile file(ini(rootsLine({"work", "notes.txt", "unmounted/drive", "/", "/usr/lib"})));
    const auto store = open(file);
    EXPECT_EQ(paths(store->scanRoots()), QStringList{home.url("work").path()});

    // Adding a root rewrites the saved list, which is when the refused entries leave the file. The
    // missing drive keeps its place ahead of the new root.
    EXPECT_EQ(store->addScanRoot(home.url("later")), std::nullopt);
    store->defaults().sync();
    PreferencesFile reread(file.text());
    const auto saved = reread.open()->value(CleanerStore::scanRootsKey).toStringList();
    EXPECT_EQ(saved, (QStringList{home.url("work").path(), home.url("unmounted/drive").path(), home.url("later").path()}));

    // The folder is created only now, so the same saved text gives one root more than it would
    // have before.
    home.folder("unmounted/drive");
    EXPECT_EQ(paths(open(reread)->scanRoots()),
              (QStringList{home.url("work").path(), home.url("unmounted/drive").path(), home.url("later").path()}))
        << "the drive is scanned again once it is back";

    // This store was opened while the drive was missing, so removal has to reach the roots that
    // are merely kept for saving too.
    store->removeScanRoot(home.url("unmounted/drive"));
    store->defaults().sync();
    PreferencesFile afterRemove(file.text());
    EXPECT_FALSE(afterRemove.open()->value(CleanerStore::scanRootsKey).toStringList().contains(
        home.url("unmounted/drive").path()));
}

TEST_F(SettingsTest, AddingAKnownRootInAnotherSpellingChangesNothing)
{
    home.folder("work/project");
    // The link leads to the saved root itself, so three spellings are tried: a trailing dot, a way
    // up from a subfolder, and a link.
    home.symlink("shortcut", home.url("work").native());
    PreferencesFile file(ini(rootsLine({"work"})));
    const auto store = open(file);
    const int detections = calls->detect;
    SignalCounter roots(store.get(), &CleanerStore::scanRootsChanged);

    // A root that is already listed counts as success: no message comes back, although nothing is
    // added, detected or signalled.
    EXPECT_EQ(store->addScanRoot(home.url("work/.")), std::nullopt);
    EXPECT_EQ(store->addScanRoot(home.url("work/project/..")), std::nullopt);
    EXPECT_EQ(store->addScanRoot(home.url("shortcut")), std::nullopt);
    finishTurn();
    store->defaults().sync();
    EXPECT_EQ(store->scanRoots().size(), 1u);
    EXPECT_EQ(calls->detect, detections);
    EXPECT_EQ(roots.count(), 0);
    EXPECT_TRUE(file.text().contains("nimbra.scanRoots=" + home.url("work").path().toUtf8())) << "nothing rewritten";

    // A refusal is told by the returned text, and the list stays as it was.
    EXPECT_EQ(store->addScanRoot(FileURL::fromPath("/")), QStringLiteral("The startup disk root is too broad to scan."));
    EXPECT_EQ(store->scanRoots().size(), 1u);
}

TEST_F(SettingsTest, RemovingAndResettingSaveAndRedetect)
{
    home.folder("work");
    PreferencesFile file(ini(rootsLine({"work"})));
    const auto store = open(file);
    const int detections = calls->detect;

    store->removeScanRoot(home.url("elsewhere"));
    EXPECT_EQ(calls->detect, detections + 1) << "detection runs even when nothing was removed";
    // The trailing slash doesn't matter: the root is matched and removed.
    store->removeScanRoot(home.url("work/"));
    EXPECT_TRUE(store->scanRoots().empty());
    // Detection gets the list as it stands after the removal, here an empty one.
    EXPECT_EQ(calls->lastDetectedRoots, std::vector<FileURL>{});

    // The folder must exist before the reset, because the default list takes in existing folders
    // only.
    home.folder("Documents");
    store->resetScanRoots();
    EXPECT_EQ(store->scanRoots(), std::vector<FileURL>{home.url("Documents")});
    // With the key gone, a later load works out the defaults from the folders that exist then.
    EXPECT_FALSE(store->defaults().contains(CleanerStore::scanRootsKey)) << "the default list is not written";
    EXPECT_EQ(calls->lastDetectedRoots, store->scanRoots());
}

TEST_F(SettingsTest, ThresholdIsClampedAndWrittenAtEveryCall)
{
    PreferencesFile file;
    const auto store = open(file);
    struct Row {
        double argument;
        double stored;
    };
    // All rows run on one store, so their order matters: 42 has to be set before the infinities.
    // The setter also differs from loading: NaN given here becomes 1, while a stored nan loads as
    // 20.
    const Row rows[] = {
        {0.5, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {42.0, 42.0},
        {std::numeric_limits<double>::infinity(), 42.0},
        {-std::numeric_limits<double>::infinity(), 42.0},
        {1e300, 1000.0},
    };
    // Infinities are refused: the value set before them stays.
    for (const auto& row : rows) {
        store->setLowDiskThreshold(row.argument);
        EXPECT_EQ(store->lowDiskThresholdGB(), row.stored) << row.argument;
        // Reads the store's own settings object, so no sync is needed to see the value.
        EXPECT_EQ(PreferenceValues::readDouble(store->defaults(), CleanerStore::lowDiskThresholdKey), row.stored);
    }
}

TEST_F(SettingsTest, LowDiskAtTheExactThreshold)
{
    PreferencesFile file;
    const auto store = open(file);
    store->setLowDiskThreshold(20);
    // The threshold counts decimal gigabytes, 20 being 20,000,000,000 bytes. Exactly that much is
    // not yet low; one byte less is.
    store->setVolume(VolumeSpaceSnapshot{100'000'000'000, 20'000'000'000, 0});
    EXPECT_FALSE(store->isLowOnDisk());
    store->setVolume(VolumeSpaceSnapshot{100'000'000'000, 19'999'999'999, 0});
    EXPECT_TRUE(store->isLowOnDisk());
    // Without a volume there is nothing to compare, which counts as not low.
    store->setVolume(std::nullopt);
    EXPECT_FALSE(store->isLowOnDisk());
}

TEST_F(SettingsTest, RetentionChangeDropsTheAgentResults)
{
    PreferencesFile file;
    const auto store = open(file);
    const auto session = makeCandidate(K::aiAgentData, 10, SafetyLevel::safe);
    const auto cache = makeCandidate(K::appCaches, 20, SafetyLevel::safe);
    store->setCategories({makeSummary(K::aiAgentData, {session}), makeSummary(K::appCaches, {cache})});
    store->setSelected(std::vector<QUuid>{session.id, cache.id}, true);
    finishTurn();
    const int pushes = calls->setRetention;
    SignalCounter categories(store.get(), &CleanerStore::categoriesChanged);

    store->setAISessionRetentionDays(10);
    // The first call is turned into the current 7, and this one asks for 7 outright; neither drops
    // results or reaches the engine.
    store->setAISessionRetentionDays(7);
    EXPECT_EQ(store->categories().size(), 2u) << "an invalid value becomes the current 7: no change";
    EXPECT_EQ(calls->setRetention, pushes);

    store->setIsScanning(true);
    store->setAISessionRetentionDays(30);
    EXPECT_EQ(store->aiSessionRetentionDays(), 7) << "ignored while a scan runs";
    store->setIsScanning(false);

    store->setAISessionRetentionDays(30);
    finishTurn();
    EXPECT_EQ(store->aiSessionRetentionDays(), 30);
    EXPECT_EQ(calls->lastRetention, 30);
    EXPECT_EQ(PreferenceValues::readInteger(store->defaults(), CleanerStore::aiSessionRetentionDaysKey), 30);
    ASSERT_EQ(store->categories().size(), 1u);
    EXPECT_EQ(store->categories()[0].kind, K::appCaches);
    // The agent summary goes as a whole and takes its id out of the selection, while the cache
    // stays selected.
    EXPECT_EQ(store->selectedCandidateIDs(), QSet<QUuid>{cache.id});
    // Counted since before the ignored calls, so those signalled nothing and the real change did
    // so once.
    EXPECT_EQ(categories.count(), 1);
}

TEST_F(SettingsTest, DeveloperModulesFollowDetectionTheSwitchAndResults)
{
    detected.hasXcode = true;
    PreferencesFile file;
    // The store is given the full list of steps and picks the active ones itself.
    const auto store = open(file, fixtureEngines(home, home.url()).scanSteps());
    auto stepIDs = [&] {
        QStringList ids;
        for (const auto& step : store->activeScanSteps())
            ids.append(step.id);
        return ids;
    };
    const QStringList general{"appCaches", "appLogs", "temporaryFiles", "oldInstallers", "largeFiles", "duplicateFiles"};
    // The six general steps run whatever is detected; Xcode's step comes in front because its flag
    // is set.
    EXPECT_EQ(stepIDs(), QStringList{"xcode"} + general);
    EXPECT_EQ(store->visibleDeveloperCategories(), std::vector<K>{K::xcodeAndSimulators});

    // Docker has a candidate but wasn't detected, and the models summary is empty. Xcode has no
    // results here and stays visible through detection alone.
    store->setCategories({makeSummary(K::docker, {makeCandidate(K::docker, 1, SafetyLevel::caution)}),
                          makeSummary(K::aiModels, {})});
    EXPECT_EQ(store->visibleDeveloperCategories(), (std::vector<K>{K::xcodeAndSimulators, K::docker}))
        << "results keep a category visible, an empty summary does not";
    EXPECT_FALSE(stepIDs().contains("docker")) << "results never keep a step active";

    const int detections = calls->detect;
    store->setShowAllDeveloperModules(true);
    EXPECT_EQ(calls->detect, detections + 1);
    // The switch overrides detection for steps and categories alike: 12 steps instead of the 7
    // before, though only Xcode was detected.
    EXPECT_EQ(store->activeScanSteps().size(), 12u);
    EXPECT_EQ(store->visibleDeveloperCategories().size(), 6u);
    store->setShowAllDeveloperModules(true);
    EXPECT_EQ(calls->detect, detections + 2) << "written and re-detected at every call";
}
