/*
 * Tests XcodeCacheCleaner's scan and clean against real files in a FixtureHome. Scans are checked
 * for the names, order, safety, notes and progress they report; cleans take candidates from a scan
 * or built by hand and are checked for their outcomes and for what became of the files. The trash
 * is a lambda that only records, and running processes come from a fake list. Each call of
 * `cleaner()` builds a new cleaner over the same fixture, so what links two runs in a test is the
 * files, the trash record and the process list.
 */
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "NimbraCoreTests/Scanners/Developer/Xcode/XcodeTestSupport.h"

#include <gtest/gtest.h>

using namespace CleanerTests;

namespace {

// Not only for DerivedData: while Xcode runs, archives and CoreDevice caches carry this same text
// in place of their own notes.
const QString derivedDataNote = QStringLiteral("Xcode is running; quit it before cleaning.");

// Keeps the order in which updates arrived, so `front()` is the opening of a phase and `back()`
// its last report.
std::vector<ScanProgressUpdate> phaseUpdates(const ProgressLog& log, const QString& phase)
{
    std::vector<ScanProgressUpdate> found;
    for (const auto& update : log.updates()) {
        if (update.phase == phase)
            found.push_back(update);
    }
    return found;
}

// The members are initialised in the order they are declared: `home` is made inside `fixture`, and
// `trash` writes to `trashed`, so each must stay below what it uses.
class XcodeCleanerTest : public ::testing::Test {
protected:
    // The fixture lies beside the test program, so the program's own location decides whether
    // these tests can run at all.
    void SetUp() override
    {
        if (fixtureIsInSystemFolder(fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    // A cleaner whose simulator tool is not installed: every listing is empty and nothing runs.
    XcodeCacheCleaner cleaner(XcodeCacheCleaner::SimulatorFunctions simctl = {})
    {
        // The runner may be null because the locator finds no executable, so there is never
        // anything to start.
        const SimulatorTool missing([] { return std::optional<FileURL>(); }, nullptr);
        return XcodeCacheCleaner(home, trash, std::move(simctl), true, missing, processes.enumerator());
    }

    // Returns the URL of the file, not of the cache entry above it; a test that needs the entry
    // walks up with `deletingLastComponent()`.
    FileURL dev(const QString& relative, std::int64_t size = 8192)
    {
        return fixture.file("home/Library/Developer/" + relative, size);
    }
    FileURL coreDevice(const QString& relative, std::int64_t size = 8192)
    {
        return fixture.file("home/Library/Containers/com.apple.CoreDevice.CoreDeviceService/Data/Library/Caches/"
                            "AppInstallationBinaryDeltas/" + relative, size);
    }
    FileURL at(const QString& relative) const { return home.appending(relative); }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    FakeProcesses processes;
    std::vector<FileURL> trashed;
    // Records the URL and leaves the file where it is, so a trashed item still exists in the
    // fixture afterwards.
    TrashFunction trash = [this](const FileURL& url) { trashed.push_back(url); };
};

} // namespace

TEST_F(XcodeCleanerTest, WithoutXcodeDataOnlyTheThreePhasesAreReportedAndNoToolIsAsked)
{
    // Counts calls through any of the three lister slots filled below. The listers would answer
    // with valid empty JSON, so only the count can show that one was asked.
    int listings = 0;
    const XcodeCacheCleaner::Lister counting = [&listings](std::stop_token) {
        ++listings;
        return QByteArray(R"({"devices":{}})");
    };
    ProgressLog progress;
    const auto summary = cleaner({counting, counting, {}, counting, {}, {}}).scan({}, progress.handler());

    EXPECT_EQ(summary.kind, CleanupCategoryKind::xcodeAndSimulators);
    EXPECT_EQ(summary.title, "Xcode & Simulators");
    EXPECT_TRUE(summary.candidates.empty());
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    const auto updates = progress.updates();
    ASSERT_EQ(updates.size(), 3u);
    // The fields are phase, current path, items done, items in total, bytes so far and overall
    // progress. Archives and CoreDevice caches report no phase here because their folders do not
    // exist.
    EXPECT_TRUE(sameUpdate(updates[0], {"Scanning DerivedData", std::nullopt, 0, std::nullopt, 0, 0.05}));
    EXPECT_TRUE(sameUpdate(updates[1], {"Scanning iOS DeviceSupport", std::nullopt, 0, std::nullopt, 0, 0.35}));
    EXPECT_TRUE(sameUpdate(updates[2], {"Checking unavailable simulators", std::nullopt, 0, std::nullopt, 0, 0.76}));
    EXPECT_EQ(listings, 0);
}

TEST_F(XcodeCleanerTest, DerivedDataIsSafeUnlessXcodeRunsAndDeviceSupportIsAlwaysCaution)
{
    // The sizes force the sort to mix two phases: 64 KiB and 16 KiB of DerivedData with 32 KiB of
    // DeviceSupport between them. A list sorted only within each phase would put Lib-def second.
    dev("Xcode/DerivedData/App-abc/Build/Products/project.o", 64 * 1024);
    dev("Xcode/DerivedData/Lib-def/Index/db", 16 * 1024);
    dev("Xcode/DerivedData/Empty-000/info.plist", 0);
    dev("Xcode/iOS DeviceSupport/17.0 (21A329)/Symbols/dyld", 32 * 1024);

    const auto summary = cleaner().scan({});
    EXPECT_EQ(namesOf(summary), (QStringList{"DerivedData / App-abc", "iOS DeviceSupport / 17.0 (21A329)",
                                             "DerivedData / Lib-def"}))
        << "largest first; an entry of 0 bytes is not offered";
    const CleanupCandidate& project = named(summary, "DerivedData / App-abc");
    EXPECT_EQ(project.category, CleanupCategoryKind::xcodeAndSimulators);
    EXPECT_EQ(project.url, at("Library/Developer/Xcode/DerivedData/App-abc"));
    EXPECT_EQ(project.subtitle, project.url.path());
    // Compared with a fresh measurement, not with 64 KiB, because the allocated size depends on
    // the file system's blocks.
    EXPECT_EQ(project.allocatedBytes, ApfsSizeCalculator::measureAllocatedBytes(project.url));
    EXPECT_TRUE(project.modifiedAt);
    EXPECT_EQ(project.safety, SafetyLevel::safe);
    EXPECT_TRUE(project.isSelectedByDefault);
    EXPECT_EQ(project.warningNote, std::nullopt);
    EXPECT_EQ(project.deletionMethod, DeletionMethod::trash);
    EXPECT_EQ(project.cliAction, CliCleanupAction::none());
    const CleanupCandidate& symbols = named(summary, "iOS DeviceSupport / 17.0 (21A329)");
    EXPECT_EQ(symbols.safety, SafetyLevel::caution);
    EXPECT_FALSE(symbols.isSelectedByDefault);
    EXPECT_EQ(symbols.warningNote, "Symbols are re-copied from a device on next connect.");

    // Xcode counts as running when it is listed as an app, and also when only the path of a
    // process shows it, as in the second snapshot, which has no app at all.
    const std::vector<RunningAppsSnapshot> xcodeRunning{
        appsRunning({app("com.apple.dt.Xcode", "Xcode")}),
        appsRunning({}, {"/Applications/Xcode.app/Contents/Developer/usr/bin/xcodebuild"}),
    };
    for (const RunningAppsSnapshot& running : xcodeRunning) {
        const auto busy = cleaner().scan(running);
        EXPECT_EQ(named(busy, "DerivedData / App-abc").safety, SafetyLevel::caution);
        EXPECT_FALSE(named(busy, "DerivedData / App-abc").isSelectedByDefault);
        EXPECT_EQ(named(busy, "DerivedData / App-abc").warningNote, derivedDataNote);
        // DeviceSupport keeps its own note while Xcode runs; only the DerivedData entry changes.
        EXPECT_EQ(named(busy, "iOS DeviceSupport / 17.0 (21A329)").warningNote, symbols.warningNote);
    }
    // The snapshot passed to `scan` is empty, so the note can only come from the cleaner's own
    // process enumerator. A devicectl outside any Xcode bundle is enough.
    processes.entries = {{7, "/usr/local/bin/devicectl"}};
    EXPECT_EQ(named(cleaner().scan({}), "DerivedData / Lib-def").warningNote, derivedDataNote)
        << "running processes are merged into the snapshot";
}

TEST_F(XcodeCleanerTest, ArchivesAreTheRealBundlesOfDayFolders)
{
    // Two bundles qualify, and each other entry breaks one rule: a hidden name, no .xcarchive
    // suffix, 0 bytes, a symbolic link, a bundle outside a day folder, a hidden day folder. B is
    // written before A but expected after it, so the order found is not the order of creation.
    dev("Xcode/Archives/2024-03-01/B 3-1-24.xcarchive/Products/app", 8192);
    dev("Xcode/Archives/2024-03-01/A 3-1-24.xcarchive/Products/app", 8192);
    dev("Xcode/Archives/2024-03-01/.Hidden.xcarchive/Products/app", 8192);
    dev("Xcode/Archives/2024-03-01/Notes/readme", 8192);
    dev("Xcode/Archives/2024-03-01/Empty.xcarchive/Info.plist", 0);
    fixture.symlink("home/Library/Developer/Xcode/Archives/2024-03-01/Link.xcarchive", "A 3-1-24.xcarchive");
    dev("Xcode/Archives/Loose.xcarchive/Products/app", 8192);
    dev("Xcode/Archives/.2024-01-01/C.xcarchive/Products/app", 8192);
    coreDevice("delta-1", 8192);

    ProgressLog progress;
    const auto summary = cleaner().scan({}, progress.handler());
    EXPECT_EQ(namesOf(summary), (QStringList{"Xcode Archive / A 3-1-24.xcarchive", "Xcode Archive / B 3-1-24.xcarchive",
                                             "CoreDeviceService / AppInstallationBinaryDeltas"}))
        << "equal sizes keep the order found";
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    const CleanupCandidate& archive = named(summary, "Xcode Archive / A 3-1-24.xcarchive");
    EXPECT_EQ(archive.url, at("Library/Developer/Xcode/Archives/2024-03-01/A 3-1-24.xcarchive"));
    EXPECT_EQ(archive.safety, SafetyLevel::caution);
    EXPECT_FALSE(archive.isSelectedByDefault);
    EXPECT_EQ(archive.deletionMethod, DeletionMethod::trash);
    EXPECT_EQ(archive.warningNote,
              "Signed app archive used for App Store distribution and crash symbolication. Review before removing.");
    EXPECT_EQ(named(summary, "CoreDeviceService / AppInstallationBinaryDeltas").warningNote,
              "Cached Xcode device installation deltas. Rebuilt on next device run.");
    // Two archives are offered but the phase reports once: it announces its opening and sends no
    // update for each bundle.
    EXPECT_EQ(phaseUpdates(progress, "Scanning Xcode Archives").size(), 1u);
    EXPECT_EQ(phaseUpdates(progress, "Scanning CoreDevice caches").at(0).progress, 0.68);

    // Running Xcode overrides the separate notes checked above, for the archives as well as the
    // CoreDevice deltas.
    const auto busy = cleaner().scan(appsRunning({app("com.apple.dt.Xcode", "Xcode")}));
    for (const auto& candidate : busy.candidates) {
        EXPECT_EQ(candidate.warningNote, derivedDataNote) << candidate.displayName.toStdString();
        EXPECT_EQ(candidate.safety, SafetyLevel::caution);
    }
}

TEST_F(XcodeCleanerTest, LinkedOrEmptyFoldersAreNotRead)
{
    fixture.file("elsewhere/2024-03-01/A.xcarchive/Products/app", 8192);
    fixture.folder("home/Library/Developer/Xcode");
    fixture.symlink("home/Library/Developer/Xcode/Archives", "../../../elsewhere");
    fixture.folder("home/Library/Containers/com.apple.CoreDevice.CoreDeviceService/Data/Library/Caches/"
                   "AppInstallationBinaryDeltas");

    ProgressLog progress;
    const auto summary = cleaner().scan({}, progress.handler());
    EXPECT_TRUE(summary.candidates.empty());
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    EXPECT_TRUE(phaseUpdates(progress, "Scanning Xcode Archives").empty());
    // The deltas folder exists, so its phase opens, but an empty folder makes neither a candidate
    // nor a warning.
    EXPECT_EQ(phaseUpdates(progress, "Scanning CoreDevice caches").size(), 1u);
}

TEST_F(XcodeCleanerTest, FolderProgressAddsUpAcrossPhases)
{
    for (const char* project : {"A-1", "B-2", "C-3"})
        dev(QStringLiteral("Xcode/DerivedData/%1/Build/out").arg(project), 8192);
    dev("Xcode/iOS DeviceSupport/18.0/Symbols/x", 8192);

    ProgressLog progress;
    const auto summary = cleaner().scan({}, progress.handler());
    // Taken from the summary and not computed as 3 x 8192, since the cleaner counts allocated
    // bytes. It is the share of the three projects alone.
    const std::int64_t derived = summary.totalBytes() - named(summary, "iOS DeviceSupport / 18.0").allocatedBytes;
    const auto derivedUpdates = phaseUpdates(progress, "Scanning DerivedData");
    // A lower bound, because updates for items between the first and the last may or may not be
    // sent.
    ASSERT_GE(derivedUpdates.size(), 3u) << "the opening, the first item and the last item";
    // The path is compared with itself, which leaves open which project comes last. The phase must
    // end with 3 of 3 items at 0.35, the very value at which DeviceSupport opens.
    EXPECT_TRUE(sameUpdate(derivedUpdates.back(), {"Scanning DerivedData", derivedUpdates.back().currentPath, 3, 3,
                                                   derived, 0.35}));
    const auto supportUpdates = phaseUpdates(progress, "Scanning iOS DeviceSupport");
    ASSERT_EQ(supportUpdates.size(), 2u);
    // Items start again at 0 in the new phase, but the bytes carry on from DerivedData, so the
    // byte count does not drop between phases.
    EXPECT_TRUE(sameUpdate(supportUpdates[0], {"Scanning iOS DeviceSupport", std::nullopt, 0, std::nullopt, derived, 0.35}));
    // A single entry is both first and last item, hence one update after the opening. Its bytes
    // are those of DerivedData plus its own, which is the summary's total.
    EXPECT_TRUE(sameUpdate(supportUpdates[1], {"Scanning iOS DeviceSupport", "18.0", 1, 1, summary.totalBytes(), 0.53}));
}

TEST_F(XcodeCleanerTest, FolderEntriesGoToTheTrashOrAwayAndAGoneEntryIsReported)
{
    dev("Xcode/DerivedData/App-abc/Build/out", 8192);
    dev("Xcode/DerivedData/Lib-def/Build/out", 4096);
    dev("Xcode/Archives/2024-03-01/A.xcarchive/Products/app", 16384);
    const auto summary = cleaner().scan({});
    ASSERT_EQ(summary.candidates.size(), 3u);
    const CleanupCandidate archive = named(summary, "Xcode Archive / A.xcarchive");
    const CleanupCandidate app = named(summary, "DerivedData / App-abc");
    const CleanupCandidate lib = named(summary, "DerivedData / Lib-def");

    // With `false` the items go through the trash function. Outcomes and trash calls both follow
    // the order given here, although archive and app come from different phases.
    const auto toTrash = cleaner().clean({archive, app}, false, {});
    ASSERT_EQ(toTrash.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CleanupCandidate& item = i == 0 ? archive : app;
        EXPECT_EQ(toTrash[i].status, OutcomeStatus::succeeded) << toTrash[i].message.value_or("").toStdString();
        EXPECT_EQ(toTrash[i].candidateID, item.id);
        EXPECT_EQ(toTrash[i].reclaimedBytes, item.allocatedBytes);
    }
    EXPECT_EQ(trashed, (std::vector<FileURL>{archive.url, app.url}));

    // With `true` the folder is removed from the disk, so the file system is checked instead of
    // the trash record.
    const auto permanent = cleaner().clean({lib}, true, {});
    ASSERT_EQ(permanent.size(), 1u);
    EXPECT_EQ(permanent[0].status, OutcomeStatus::succeeded);
    EXPECT_FALSE(exists(lib.url));
    // Cleans the same candidate again after its folder is gone. It counts as skipped, not failed,
    // and brings 0 bytes, so the space is not credited twice.
    const auto again = cleaner().clean({lib}, true, {});
    EXPECT_EQ(again.at(0).status, OutcomeStatus::skipped);
    EXPECT_EQ(again.at(0).message, "Already removed.");
    EXPECT_EQ(again.at(0).reclaimedBytes, 0);
}

TEST_F(XcodeCleanerTest, CleanRefusesWhatXcodeRunsOnOrWhatIsNotAnXcodeCache)
{
    // Two steps up from App-abc/Build/out give App-abc, the entry a scan would offer.
    const FileURL derived = dev("Xcode/DerivedData/App-abc/Build/out").deletingLastComponent().deletingLastComponent();
    const FileURL device = dev("CoreSimulator/Devices/" + XcodeTests::iPhone15 + "/data/file");
    const FileURL userData = dev("Xcode/UserData/KeyBindings/custom.idekeybindings");
    struct Case {
        const char* name;
        FileURL url;
        RunningAppsSnapshot snapshot;
        QString message; // empty: the safety policy's own refusal
    };
    // Each item is built by hand, as if a caller passed something no scan offered. macOS volumes
    // usually ignore letter case, so `coresimulator` names the same folder and must be refused
    // too. The last path starts with DerivedData but leads to UserData, so comparing the start of
    // the text is not enough.
    const std::vector<Case> cases{
        {"DerivedData while Xcode runs", derived, appsRunning({}, {"/opt/Xcode.app/Contents/MacOS/Xcode"}),
         "Xcode is running; quit it first."},
        {"the CoreSimulator folder", at("Library/Developer/CoreSimulator"), {}, "Use simctl for CoreSimulator cleanup."},
        {"a device folder, in other letter case", at("Library/Developer/coresimulator/Devices/" + XcodeTests::iPhone15),
         {}, "Use simctl for CoreSimulator cleanup."},
        {"Xcode's own settings", userData, {}, ""},
        {"the DerivedData folder itself", at("Library/Developer/Xcode/DerivedData"), {}, ""},
        {"a path with a dot part", at("Library/Developer/Xcode/DerivedData/../UserData"), {}, ""},
    };
    for (const Case& c : cases) {
        // Asks for permanent removal, so an item wrongly let through would really disappear and
        // the `exists` checks below would notice.
        const auto outcomes = cleaner().clean({itemAt(c.url, CleanupCategoryKind::xcodeAndSimulators)}, true,
                                              [&c] { return c.snapshot; });
        ASSERT_EQ(outcomes.size(), 1u) << c.name;
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped) << c.name;
        EXPECT_EQ(outcomes[0].reclaimedBytes, 0) << c.name;
        // For the policy's own refusals only the skipped status and the 0 bytes are fixed, not the
        // wording.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(outcomes[0].message, c.message) << c.name;
        }
    }
    EXPECT_TRUE(exists(derived));
    EXPECT_TRUE(exists(device));
    EXPECT_TRUE(exists(userData));
    EXPECT_TRUE(trashed.empty());
}

TEST_F(XcodeCleanerTest, RuntimesAreCleanedLastAndStopEndsTheRun)
{
    const FileURL derived = dev("Xcode/DerivedData/App-abc/Build/out").deletingLastComponent().deletingLastComponent();
    // The trash and the runtime action write to this one list, so it shows the order across both
    // kinds of removal.
    QStringList order;
    trash = [&order](const FileURL& url) { order << url.lastComponent(); };
    const XcodeCacheCleaner::ToolAction deleteRuntime = [&order](const QString& identifier, std::stop_token) {
        order << identifier;
        return ProcessOutput{0, {}, {}};
    };
    CleanupCandidate runtime = itemAt(FileURL::fromPath("/Library/Developer/CoreSimulator/Images/x.dmg"),
                                      CleanupCategoryKind::xcodeAndSimulators);
    // The action decides the route: the item goes to `deleteRuntime` with this identifier, and its
    // URL is not passed to the trash.
    runtime.cliAction = CliCleanupAction::simctlRuntime(XcodeTests::iOS17);
    const CleanupCandidate folder = itemAt(derived, CleanupCategoryKind::xcodeAndSimulators);

    // Only the slot for deleting a runtime is filled; this clean needs none of the others.
    auto xcode = cleaner({{}, {}, {}, {}, deleteRuntime, {}});
    // The runtime is passed first but must come out last, so outcomes follow the order of the work
    // here, not the order of the input. Callers have to match them by `candidateID`.
    const auto outcomes = xcode.clean({runtime, folder}, false, {});
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].candidateID, folder.id);
    EXPECT_EQ(outcomes[1].candidateID, runtime.id);
    EXPECT_EQ(order, (QStringList{"App-abc", XcodeTests::iOS17}));

    EXPECT_TRUE(xcode.clean({}, false, {}).empty());
    // The token is stopped before the call, so no item is begun. Such items get no outcome at all,
    // not a skipped one, and `order` keeps the two entries of the first run.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(xcode.clean({folder, runtime}, false, {}, stopped.get_token()).empty());
    EXPECT_EQ(order.size(), 2);
}
