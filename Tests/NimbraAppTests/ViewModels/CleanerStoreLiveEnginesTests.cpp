/*
 * Runs the store and its services with the real scan, cleanup and uninstall engines over a
 * temporary home, so that results can be checked against files on disk. Two tests call the live
 * services directly; the others send requests to a store, wait on the event loop until its busy
 * flags fall, and then compare the published state and report with the fixture. Where a test needs
 * to observe or steer an engine, it builds the engines with its own hooks and puts their scan
 * steps and clean function into the live services. Files have to be in place before the request
 * that reads them.
 */
#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverScanner.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "StoreTestSupport.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/UnprivilegedScope.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Keeps the order of the input and passes over categories without candidates, so a category that
// was scanned but found nothing does not count.
std::vector<CleanupCategoryKind> kindsIn(const std::vector<CleanupCategorySummary>& categories)
{
    std::vector<CleanupCategoryKind> kinds;
    for (const auto& summary : categories) {
        if (!summary.candidates.empty())
            kinds.push_back(summary.kind);
    }
    return kinds;
}

} // namespace

// The whole road of a request with the real engines over a fixture home: scan, results in the
// fixed category order with safe items preselected, cleanup of the selection and its report.
TEST(CleanerStoreWithLiveEngines, ScansCleansAndReports)
{
    // Without this variable the XDG default of .local/share under the home applies, which is where
    // the fixture puts its Trash.
    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    const FileURL home = fixture.url("home");
    fixture.file("home/.cache/com.example.app/data", 8192);
    fixture.file("home/.config/tool/tool.log", 4096);
    fixture.file("home/.local/share/Trash/files/old.txt", 4096);
    // The freedesktop.org Trash layout pairs each entry in files with a .trashinfo of the same
    // name in info.
    fixture.fileWithContents("home/.local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\n");
    fixture.file("sys/tmp/build.bin", 2'000'000);

    std::vector<FileURL> trashed;
    // The trash hook notes the URL and moves nothing, so those items stay on the fixture's disk.
    // It refers to the vector above, which therefore has to outlive every engine call.
    const Engines engines = Engines::live(
        {home, [&](const FileURL& url) { trashed.push_back(url); }, fixture.url("sys/tmp"), fixture.url("sys"), {},
         {}});
    auto options = CleanerServices::liveOptions();
    options.home = home;
    CleanerServices services = CleanerServices::live(options);
    // Both functions are replaced together, so that scan and cleanup use the engines built with
    // the fixture's temporary folder and trash hook. The lambda keeps its own copy of the engines.
    services.scanSteps = engines.scanSteps();
    services.cleanItem = [engines](const CleanupCandidate& candidate, const CleanupOptions& cleanup) {
        return engines.clean(candidate, cleanup);
    };

    PreferencesFile preferences;
    CleanerStore store(services, HostActions::inert(), preferences.open());
    store.startScan();
    // The wait depends on startScan raising isScanning before it returns; otherwise it would end
    // before the scan began.
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    EXPECT_TRUE(store.hasScanned());
    EXPECT_EQ(kindsIn(store.categories()),
              (std::vector<CleanupCategoryKind>{CleanupCategoryKind::appCaches, CleanupCategoryKind::appLogs,
                                                CleanupCategoryKind::temporaryFiles, CleanupCategoryKind::trash}));
    ASSERT_TRUE(store.treemapRoot());
    for (const auto& candidate : store.allCandidates()) {
        const bool preselected = store.selectedCandidateIDs().contains(candidate.id);
        EXPECT_EQ(preselected, candidate.safety == SafetyLevel::safe && candidate.isSelectedByDefault)
            << candidate.displayName.toStdString();
    }

    // Ticks the candidates that were not preselected too, so that the run goes through each of the
    // four categories.
    for (const auto& candidate : store.allCandidates())
        store.setSelected(candidate, true);
    const auto selected = store.selectedCandidates();
    ASSERT_EQ(selected.size(), 4u);
    store.executeCleanup(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !store.isCleaning(); }));
    ASSERT_TRUE(store.cleanupReport());
    const auto& report = *store.cleanupReport();
    ASSERT_EQ(report.outcomes.size(), 4u);
    for (const auto& outcome : report.outcomes)
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or("").toStdString();
    // Four items succeed but three reach the hook, because the item already in the Trash is
    // deleted directly: 4 - 1 = 3.
    EXPECT_EQ(trashed.size(), 3u) << "caches, logs and temporary items go to the Trash";
    EXPECT_FALSE(FixtureHome::exists(home.appending(".local/share/Trash/files/old.txt"))) << "the Trash is emptied for good";
    EXPECT_TRUE(kindsIn(store.categories()).empty()) << "cleaned candidates leave their categories";
    EXPECT_TRUE(store.selectedCandidateIDs().isEmpty());
}

// The live record reaches the uninstaller's removal and orphan engines.
TEST(CleanerStoreWithLiveEngines, UninstallAndOrphanServicesReachTheirEngines)
{
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    auto options = CleanerServices::liveOptions();
    options.home = fixture.url("home");
    const CleanerServices services = CleanerServices::live(options);
    // Fatal, so that no empty service is called further down.
    ASSERT_TRUE(services.uninstall && services.uninstallWithReceipts && services.scanOrphanedLeftovers
                && services.removeOrphanedLeftovers);

    // With empty arguments the search gives no groups and a single warning. Comparing it with the
    // scanner's own constant shows that the call arrived at that engine.
    const OrphanedLeftoverSearch search = services.scanOrphanedLeftovers({}, {}, {});
    EXPECT_TRUE(search.groups.empty());
    EXPECT_EQ(search.warnings, QStringList{OrphanedLeftoverScanner::emptyListWarning});

    AppLeftoverItem outside;
    outside.id = QUuid::createUuid();
    // The name looks like an application's identifier, but the file lies in Documents. The removal
    // has to go by the place and skip it with the executor's own message.
    outside.url = fixture.file("home/Documents/org.example.Gone.txt", 10);
    outside.displayName = outside.url.lastComponent();
    const auto outcomes = services.removeOrphanedLeftovers({outside}, true, {}, {});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, QString::fromLatin1(AppUninstallExecutor::orphanPlaceMessage));
}

// The live measurement of a listed row: a folder emptied of everything holds nothing, one the user
// cannot read is not taken for empty, and the entry measured is named by its identity.
TEST(CleanerStoreWithLiveEngines, MeasuringARowTellsEmptiedFromUnreadable)
{
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    const FileURL emptied = fixture.folder("home/.cache/emptied");
    const FileURL locked = fixture.folder("home/.cache/locked");
    fixture.file("home/.cache/locked/inner/blob", 64 * 1024);
    // The mode is cleared after the blob is written, since an ordinary user could not create
    // anything inside the folder afterwards.
    fixture.setMode("home/.cache/locked", 0);
    auto options = CleanerServices::liveOptions();
    options.home = fixture.url("home");
    const CleanerServices services = CleanerServices::live(options);
    // Root reads a folder whatever its mode bits say, so the locked folder is unreadable only
    // without root's rights.
    const UnprivilegedScope unprivileged(fixture);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop root's rights here";

    const std::optional<ItemSize> empty = services.measureItem(emptied);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->holdsNothing);
    // The store compares this identity with the one from the scan to notice a path that has come
    // to name another entry.
    EXPECT_EQ(empty->identity, ItemIdentityReading::ofEntry(emptied));
    // An unreadable folder still gives a result, not an empty optional; what matters is that it is
    // not reported as holding nothing, because its row would then disappear while the blob is
    // still there.
    const std::optional<ItemSize> unreadable = services.measureItem(locked);
    ASSERT_TRUE(unreadable);
    EXPECT_FALSE(unreadable->holdsNothing) << "a removal that failed on it left it where it was";
}

// The uninstaller's road with the real engines over a fixture home: the list holds the user's own
// application, its selection loads its leftovers, the uninstall removes it without the settings the
// user kept, and the orphan search then finds those settings under the application's name (nothing
// but Korvane's note records an application installed by hand), beside an orphaned group of another
// application that is gone; both are removed, the reports say so and nothing else in the home is
// touched.
TEST(CleanerStoreWithLiveEngines, UninstallsAUserApplicationAndRemovesAnOrphanedGroup)
{
    DefaultXdgFolders xdg;
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    const FileURL home = fixture.folder("home");
    const FileURL image = fixture.file("home/Applications/Quillnote.AppImage", 4096);
    // The Exec line ties this launcher to the image, so uninstalling the application has to remove
    // both files.
    fixture.fileWithContents("home/.local/share/applications/quillnote.desktop",
                             "[Desktop Entry]\nType=Application\nName=Quillnote\nExec=" + image.path().toStdString() + "\n");
    fixture.file("home/.config/quillnote/settings.ini", 300);
    fixture.file("home/.config/org.example.Gone/state.ini", 200);
    // Lies in the same folder as the image and is checked after both removals, to show that
    // neither reached beyond its own items.
    const FileURL neighbour = fixture.file("home/Applications/Other.AppImage", 10);

    auto options = CleanerServices::liveOptions();
    options.home = home;
    PreferencesFile preferences;
    CleanerStore store(CleanerServices::live(options), HostActions::inert(), preferences.open());
    // No recording trash hook is set here. Permanent removal takes the files off the fixture's
    // disk, which is what the exists checks look at.
    store.setPermanentDelete(true);

    store.loadInstalledApps(true);
    // Searches the current list at each call and returns a copy, so it serves as a wait condition
    // now and as proof of absence after the uninstall.
    const auto quillnote = [&]() -> std::optional<InstalledAppRecord> {
        for (const auto& app : store.uninstaller().installedApps) {
            if (app.displayName == QLatin1String("Quillnote"))
                return app;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return !store.uninstaller().isLoadingApps && quillnote(); }));
    const InstalledAppRecord app = *quillnote();

    store.resetSelectedApp(app);
    // Leftovers arrive some time after the selection. The owner's key shows that those loaded
    // belong to this application; unticking before that would not cover them.
    ASSERT_TRUE(waitUntil([&] { return store.uninstaller().leftoversOwnerID == app.pathKey; }));
    // Leaves the settings folder behind on purpose, as the orphan search below has to find it.
    store.setAllLeftoversSelected(false);
    ASSERT_TRUE(store.isReadyToUninstall());
    store.uninstallSelectedApp();
    ASSERT_TRUE(waitUntil([&] { return !store.isCleaning() && store.cleanupReport(); }));
    for (const auto& outcome : store.cleanupReport()->outcomes)
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded)
            << outcome.displayName.toStdString() << ": " << outcome.message.value_or("").toStdString();
    EXPECT_FALSE(FixtureHome::exists(image));
    // The launcher goes with the application although no leftover was ticked.
    EXPECT_FALSE(FixtureHome::exists(home.appending(".local/share/applications/quillnote.desktop")));
    EXPECT_TRUE(FixtureHome::exists(home.appending(".config/quillnote")));
    EXPECT_FALSE(quillnote()) << "the removed application leaves the list";
    EXPECT_TRUE(FixtureHome::exists(neighbour));

    store.scanOrphanedLeftovers(false);
    ASSERT_TRUE(waitUntil([&] { return store.uninstaller().hasScannedOrphaned && !store.uninstaller().isLoadingOrphaned; }));
    // A copy of the list, so the iterators found in it stay valid while the selection calls below
    // change the store.
    const auto groups = store.filteredOrphanedGroups();
    // The group's id is in lower case although the folder on disk is named org.example.Gone.
    const auto gone = std::find_if(groups.begin(), groups.end(),
                                   [](const OrphanedAppGroup& group) { return group.id == QLatin1String("org.example.gone"); });
    ASSERT_NE(gone, groups.end()) << store.uninstaller().orphanedWarnings.join('\n').toStdString();
    const auto left = std::find_if(groups.begin(), groups.end(),
                                   [](const OrphanedAppGroup& group) { return group.displayName == QLatin1String("Quillnote"); });
    ASSERT_NE(left, groups.end()) << store.uninstaller().orphanedWarnings.join('\n').toStdString();
    ASSERT_EQ(left->items.size(), 1u);
    EXPECT_EQ(left->items[0].url, home.appending(".config/quillnote"));
    // This kind and today's date show that the match came from the record of the uninstall made
    // above, not from the folder's name alone.
    EXPECT_EQ(left->items[0].matchKind, LeftoverMatchKind::uninstalledApp);
    EXPECT_EQ(left->items[0].removedOn, QDate::currentDate());
    store.setOrphanedGroupSelected(*gone, true);
    store.setOrphanedGroupSelected(*left, true);
    store.removeSelectedOrphanedLeftovers();
    // The uninstall has already produced a report, so a report alone does not show that this
    // second run has ended; the isCleaning half of the condition does.
    ASSERT_TRUE(waitUntil([&] { return !store.isCleaning() && store.cleanupReport(); }));
    ASSERT_FALSE(store.cleanupReport()->outcomes.empty());
    for (const auto& outcome : store.cleanupReport()->outcomes)
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or("").toStdString();
    EXPECT_FALSE(FixtureHome::exists(home.appending(".config/org.example.Gone")));
    EXPECT_FALSE(FixtureHome::exists(home.appending(".config/quillnote")));
    EXPECT_TRUE(FixtureHome::exists(neighbour));
}

// The live measurement after a run: App Logs empties ~/.config/Code/logs, and the orphaned row of
// ~/.config/Code shows what is left in the folder, measured as the scans measure it.
TEST(CleanerStoreWithLiveEngines, TheRowHoldingCleanedLogsShowsWhatIsLeft)
{
    ScopedEnvironment config{"XDG_CONFIG_HOME", std::nullopt};
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    const FileURL home = fixture.folder("home");
    // The fixture returns the file's URL. Its parent is the logs folder to be cleaned, and the
    // parent of that is the Code folder whose row is watched.
    const FileURL logs = fixture.file("home/.config/Code/logs/main.log", 2'000'000).deletingLastComponent();
    fixture.file("home/.config/Code/User/settings.json", 3000);
    const FileURL code = logs.deletingLastComponent();
    const std::int64_t before = ApfsSizeCalculator::measureAllocatedBytes(code);

    auto options = CleanerServices::liveOptions();
    options.home = home;
    PreferencesFile preferences;
    CleanerStore store(CleanerServices::live(options), HostActions::inert(), preferences.open());
    store.setPermanentDelete(true);
    // The rows are set by hand and no scan runs, so URL and identity have to be filled in from the
    // real folder before the candidate is handed to the store.
    CleanupCandidate candidate = makeCandidate(CleanupCategoryKind::appLogs, ApfsSizeCalculator::measureAllocatedBytes(logs),
                                               SafetyLevel::safe, true, QStringLiteral("Code / logs"));
    candidate.url = logs;
    candidate.identity = ItemIdentityReading::ofEntry(logs);
    store.setCategories({makeSummary(CleanupCategoryKind::appLogs, {candidate})});
    store.setSelected(candidate, true);
    // Starts with the size of the whole Code folder, logs included, so the figure is out of date
    // as soon as the logs are gone.
    AppLeftoverItem orphan(QUuid::createUuid(), code, QStringLiteral("Code"), QStringLiteral(".config"), before,
                           LeftoverMatchKind::bundleID, std::nullopt, SafetyLevel::safe, true, false, false, std::nullopt,
                           std::nullopt);
    // The state is copied, changed and handed back whole, which keeps its other fields as they
    // were.
    UninstallerState state = store.uninstaller();
    state.orphanedGroups = {OrphanedAppGroup{"code", "Code", {orphan}}};
    store.setUninstaller(state);

    store.executeCleanup(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !store.isCleaning() && store.cleanupReport(); }));
    ASSERT_EQ(store.cleanupReport()->outcomes.size(), 1u);
    EXPECT_EQ(store.cleanupReport()->outcomes[0].status, OutcomeStatus::succeeded)
        << store.cleanupReport()->outcomes[0].message.value_or("").toStdString();
    const std::int64_t left = ApfsSizeCalculator::measureAllocatedBytes(code);
    // Makes sure the final comparison means something. The log alone held 2,000,000 bytes, so a
    // drop of more than 1,000,000 proves it went and leaves room for block rounding; with no drop,
    // an untouched row would match too.
    ASSERT_LT(left, before - 1'000'000);
    // Reads the list afresh at each poll, since the store may replace it in between. A missing row
    // gives -1, which equals no measured size.
    const auto orphanBytes = [&] {
        const auto& groups = store.uninstaller().orphanedGroups;
        return groups.empty() || groups.front().items.empty() ? -1 : groups.front().items.front().allocatedBytes;
    };
    // Waited for, because the new figure can arrive after the report does.
    EXPECT_TRUE(waitUntil([&] { return orphanBytes() == left; })) << orphanBytes() << " for " << left;
}

// A cleanup of many items reads the machine's processes once for the run, not once for each item:
// what they use, their executables and the host's running applications are read when the run's
// first item asks (so a program started since the scan keeps what it uses) and serve the others.
TEST(CleanerStoreWithLiveEngines, ACleanupReadsTheProcessesOnceForAllItsItems)
{
    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    ScopedEnvironment cache{"XDG_CACHE_HOME", std::nullopt};
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    const FileURL home = fixture.url("home");
    constexpr int items = 30;
    // Creates tool0 to tool29, one cache folder for each expected candidate.
    for (int k = 0; k < items; ++k)
        fixture.file(QStringLiteral("home/.cache/tool%1/blob.bin").arg(k), 8192);
    // Atomic because the hooks that raise these counters may run outside the test's thread.
    std::atomic<int> inUseReadings = 0;
    std::atomic<int> tableReadings = 0;
    std::atomic<int> captures = 0;
    // The hook below refers to this variable and returns its content at the time of the call, so a
    // process added after the scan shows up in the next reading.
    ProcessUsageReading table{true, {}};
    std::vector<FileURL> trashed;
    Engines::LiveOptions live{home, [&](const FileURL& url) { trashed.push_back(url); }, fixture.url("sys/tmp"),
                              fixture.url("sys"), {}, {}};
    live.processesInUse = [&] {
        ++inUseReadings;
        return table;
    };
    live.processes = [&] {
        ++tableReadings;
        return std::vector<RunningProcessEntry>{{4100, QStringLiteral("/usr/bin/editor"), ::getuid()}};
    };
    // With an hour's age the reading made for the scan would still count as fresh during the
    // cleanup. A run that reused it would miss the server added below, so the skipped item proves
    // that the run made a reading of its own.
    live.processesInUseAge = std::chrono::hours(1); // no reading grows old on a loaded machine
    const Engines engines = Engines::live(live);
    auto options = CleanerServices::liveOptions();
    options.home = home;
    CleanerServices services = CleanerServices::live(options);
    services.scanSteps = engines.scanSteps();
    services.cleanItem = [engines](const CleanupCandidate& candidate, const CleanupOptions& cleanup) {
        return engines.clean(candidate, cleanup);
    };
    HostActions host = HostActions::inert();
    host.captureRunningApps = [&] {
        ++captures;
        return RunningAppsSnapshot::empty();
    };

    PreferencesFile preferences;
    CleanerStore store(services, host, preferences.open());
    store.startScan();
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    // Passing false also unticks what the scan preselected in other categories, which leaves the
    // 30 caches.
    for (const auto& candidate : store.allCandidates())
        store.setSelected(candidate, candidate.category == CleanupCategoryKind::appCaches);
    ASSERT_EQ(store.selectedCandidates().size(), size_t(items));
    // A server started since the scan runs from one of the caches.
    const FileURL served = home.appending(".cache/tool7");
    // The process uses a file inside tool7, not the folder itself, and the whole folder has to be
    // kept for it.
    table.processes.push_back({4242, "server", {served.appending("blob.bin").native()}});
    // Drops what the scan counted, so the figures below belong to the cleanup alone.
    inUseReadings = tableReadings = captures = 0;

    store.executeCleanup(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !store.isCleaning(); }));
    ASSERT_TRUE(store.cleanupReport());
    int succeeded = 0;
    for (const auto& outcome : store.cleanupReport()->outcomes) {
        // The one item in use is checked by its message; the others are counted, which should give
        // 30 - 1 = 29.
        if (outcome.url == served)
            EXPECT_EQ(outcome.message, QStringLiteral("In use by a running process (server, PID 4242): ") + served.path());
        else
            succeeded += outcome.status == OutcomeStatus::succeeded;
    }
    EXPECT_EQ(succeeded, items - 1);
    EXPECT_EQ(trashed.size(), size_t(items - 1));
    // One reading served all 30 items; a reading for each item would give 30 here.
    EXPECT_EQ(inUseReadings, 1);
    EXPECT_EQ(tableReadings, 1);
    EXPECT_EQ(captures, 1);
}
