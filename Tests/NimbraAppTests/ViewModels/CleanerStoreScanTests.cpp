/*
 * Drives CleanerStore through whole scans made of fake steps and checks what it publishes while
 * they run and once they end. Steps run on worker threads, and their progress and results reach
 * the store through the GUI thread's event loop, so the tests run that loop before reading what a
 * step caused. Gates hold steps at a known point, which lets a running state be examined without
 * racing its end. What a step needs is captured by value or through a shared pointer, because a
 * step of a cancelled scan can go on after that scan has ended.
 */
#include "StoreRunSupport.h"

#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Platform/Processes/HeldFilesReading.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using K = CleanupCategoryKind;
using State = ScanModuleStatus::State;

} // namespace

// Two gates fix the timing: the first holds all three steps together, the second keeps docker back
// so that it finishes last. The expected category order then matches neither the order of the
// steps nor that of the summaries inside a step.
TEST(CleanerStoreScan, StepsRunTogetherOnWorkersAndTheirResultsLandInCategoryOrder)
{
    RunFixture fixture;
    const auto gate = std::make_shared<ThreadGate>();
    const auto dockerGate = std::make_shared<ThreadGate>();
    auto offGui = std::make_shared<std::atomic<int>>(0);

    // The selection rule needs both a safe level and the default flag, so each near miss is
    // present: cacheCaution has only the flag, and cacheNotDefault only the level. The sizes
    // differ so that a wrong sum shows which candidate caused it.
    const auto dockerSafe = makeCandidate(K::docker, 40, SafetyLevel::safe, true, "image");
    const auto cacheSafe = makeCandidate(K::appCaches, 10, SafetyLevel::safe, true, "cache");
    const auto cacheCaution = makeCandidate(K::appCaches, 20, SafetyLevel::caution, true, "shared");
    const auto cacheNotDefault = makeCandidate(K::appCaches, 30, SafetyLevel::safe, false, "big");
    const auto project = makeCandidate(K::projectArtifacts, 5, SafetyLevel::caution, false, "target");
    const auto tempEarly = makeCandidate(K::temporaryFiles, 1, SafetyLevel::safe, false, "early");
    const auto tempLate = makeCandidate(K::temporaryFiles, 2, SafetyLevel::safe, false, "late");
    const DockerSizeInfo dockerSize{4096, 8192, false, {QStringLiteral("Docker Desktop")}};

    // Builds a step body that holds its own copy of the output and gates, so it can run on a
    // worker after this call has returned.
    const auto body = [gate, offGui](ScanStepOutput output, std::shared_ptr<ThreadGate> own = nullptr) -> FakeStepBody {
        return [=](const ScanProgressHandler& onProgress, std::stop_token) {
            *offGui += onGuiThread() ? 0 : 1;
            // Reports 100 bytes whatever the step's candidates weigh, so the live figure (3 × 100
            // = 300) cannot be mistaken for the final one.
            onProgress(update("Scanning", 1, 4, 100));
            gate->wait();
            // Only docker passes a gate of its own; the other steps go straight on once the shared
            // gate opens.
            if (own)
                own->wait();
            return output;
        };
    };
    // The caches step returns two kinds and the temporary step returns one kind twice, so a step
    // and a category are not one to one.
    fixture.services.scanSteps = {
        fakeStep("docker", body(outputOf({makeSummary(K::docker, {dockerSafe})}, dockerSize), dockerGate)),
        fakeStep("caches", body(outputOf({makeSummary(K::appCaches, {cacheSafe, cacheCaution, cacheNotDefault}),
                                          makeSummary(K::projectArtifacts, {project})}))),
        fakeStep("temporary", body(outputOf({makeSummary(K::temporaryFiles, {tempEarly}),
                                             makeSummary(K::temporaryFiles, {tempLate})}))),
    };
    const auto store = fixture.make();
    // No step finds a large file, so this candidate or its selection could only be there later if
    // the start had failed to clear them.
    const auto stale = makeCandidate(K::largeFiles, 7, SafetyLevel::safe);
    store->setCategories({makeSummary(K::largeFiles, {stale})});
    store->setSelected(stale, true);

    store->startScan();
    EXPECT_TRUE(store->isScanning());
    ASSERT_TRUE(store->scanTask());
    // The gate is still closed, so three arrivals need three steps blocked at once; steps run one
    // after another would stop at one.
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 3; })) << "every step runs at the same time";
    // A separate wait, because a step reaches the gate on its worker while its progress is taken
    // in only when this thread runs its event loop.
    ASSERT_TRUE(waitUntil([&] { return store->scanProgress().inspectedCount == 3; }));
    EXPECT_EQ(store->scanProgress().liveFoundBytes, 300);
    EXPECT_EQ(store->scanProgress().runningTitles.size(), 3);
    EXPECT_TRUE(store->categories().empty()) << "the previous results are cleared at the start";
    EXPECT_TRUE(store->selectedCandidateIDs().isEmpty());
    EXPECT_EQ(store->lastScanRoots(), store->scanRoots());

    gate->open();
    // Docker still waits at its own gate, so exactly two steps can complete here. Opening that
    // gate only now makes docker's results the last to arrive.
    ASSERT_TRUE(waitUntil([&] { return store->scanProgress().completedSteps == 2; }));
    dockerGate->open();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));

    EXPECT_EQ(*offGui, 3);
    EXPECT_EQ(kindsOf(*store), (std::vector{K::projectArtifacts, K::appCaches, K::temporaryFiles, K::docker}));
    EXPECT_EQ(store->categories()[2].candidates, std::vector{tempLate}) << "the later summary of a kind wins";
    // Only the safe candidates with the default flag are selected by the scan itself; the user's
    // earlier selection plays no part.
    EXPECT_EQ(store->selectedCandidateIDs(), (QSet<QUuid>{dockerSafe.id, cacheSafe.id}));
    EXPECT_EQ(store->dockerSize(), dockerSize);
    ASSERT_TRUE(store->treemapRoot());
    EXPECT_EQ(store->treemapRoot()->bytes, store->totalReclaimableBytes());

    const auto& progress = store->scanProgress();
    EXPECT_EQ(progress.completedSteps, 3);
    EXPECT_EQ(progress.totalSteps, 3);
    EXPECT_TRUE(progress.runningTitles.isEmpty());
    EXPECT_FALSE(progress.currentActivity);
    EXPECT_EQ(progress.inspectedCount, 3);
    // Caches hold 10 + 20 + 30 + 5 = 65. The temporary files count 2, not 3, because the later
    // summary replaced the one with the 1-byte candidate.
    EXPECT_EQ(progress.liveFoundBytes, 40 + 65 + 2) << "completion replaces the reported bytes with what the results hold";
    EXPECT_EQ(progress.liveFoundBytes, store->totalReclaimableBytes());
    const auto* caches = moduleOf(*store, "caches");
    ASSERT_TRUE(caches);
    EXPECT_EQ(caches->state, State::completed);
    EXPECT_EQ(caches->phase, "Done");
    // The step last reported 1 of 4 items, a fraction of 0.25; completion itself raises the peak
    // to 1.
    EXPECT_EQ(caches->peakFraction, 1.0);
    // Three app caches and one project artifact: a module counts what its step returned, across
    // categories.
    EXPECT_EQ(caches->foundCount, 4);
    EXPECT_EQ(caches->foundBytes, 65);
    EXPECT_TRUE(caches->finishedAt);

    EXPECT_TRUE(store->hasScanned());
    EXPECT_EQ(fixture.calls->detect, 2) << "the environment is detected again at the start";
    EXPECT_EQ(fixture.calls->volume, 2);
    EXPECT_EQ(fixture.calls->fullDiskAccess, 2);
}

// Each row is one step: its updates are applied in order to its module while it still runs.
TEST(CleanerStoreScan, ProgressUpdatesFoldIntoTheirModule)
{
    // One step's updates and the module state expected after the last of them.
    struct Row {
        const char* id;
        std::vector<ScanProgressUpdate> updates;
        QString phase;
        int completed;
        // Items counted in earlier phases. They are kept apart from the current phase's count, and
        // the two together make up what was inspected.
        int prior;
        std::optional<int> total;
        // The highest fraction reached so far, which stays below 1 until the step completes.
        double peak;
        std::int64_t bytes;
        std::optional<QString> path;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Within a phase a lower count is ignored, but larger bytes still count: 5 then 3 stays 5
    // while 100 becomes 200. A new phase moves the old count to prior and drops the total: Walk 4
    // of 10, then Hash 2, gives prior 4, completed 2 and peak 0.4. A fraction needs a total in the
    // same update: in keepsPathAndTotal, 1 of 5 gives 0.2, and the later 2 without a total leaves
    // it there although the total of 5 is kept.
    const std::vector<Row> rows = {
        {"lateReport", {update("Scan", 5, {}, 100), update("Scan", 3, {}, 100)}, "Scan", 5, 0, {}, 0.0, 100, {}},
        {"lowerCountMoreBytes", {update("Scan", 5, {}, 100), update("Scan", 3, {}, 200)}, "Scan", 5, 0, {}, 0.0, 200, {}},
        {"newPhase", {update("Walk", 4, 10), update("Hash", 2)}, "Hash", 2, 4, {}, 0.4, 0, {}},
        {"cappedWhileRunning", {update("Scan", 10, 10), update("Scan", 11, {}, 0, 1.5)}, "Scan", 11, 0, 10, 0.99, 0, {}},
        {"notANumber", {update("Scan", 1, {}, 0, nan)}, "Scan", 1, 0, {}, 0.0, 0, {}},
        {"zeroTotal", {update("Scan", 3, 0)}, "Scan", 3, 0, 0, 0.0, 0, {}},
        {"peakNeverLowered", {update("Scan", 8, 10), update("Other", 1, 10)}, "Other", 1, 8, 10, 0.8, 0, {}},
        {"keepsPathAndTotal", {update("Scan", 1, 5, 0, {}, "~/a"), update("Scan", 2)}, "Scan", 2, 0, 5, 0.2, 0, "~/a"},
    };
    RunFixture fixture;
    const auto gate = std::make_shared<ThreadGate>();
    for (const auto& row : rows) {
        // The updates are copied into the step, so the worker does not depend on the loop's row.
        // The gate then keeps the module running, as completion would overwrite the phase and the
        // peak under test.
        fixture.services.scanSteps.push_back(
            fakeStep(row.id, [gate, updates = row.updates](const ScanProgressHandler& onProgress, std::stop_token) {
                for (const auto& each : updates)
                    onProgress(each);
                gate->wait();
                return ScanStepOutput{};
            }));
    }
    const auto store = fixture.make();
    store->startScan();
    // A step arrives only after its last update, so with all of them here every update has been
    // sent and one drain is enough to take them in.
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == int(rows.size()); }));
    drainPostedEvents();

    int inspected = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const auto* module = moduleOf(*store, row.id);
        ASSERT_TRUE(module);
        EXPECT_EQ(module->state, State::running);
        EXPECT_EQ(module->phase, row.phase);
        EXPECT_EQ(module->completedItems, row.completed);
        EXPECT_EQ(module->priorPhaseInspected, row.prior);
        EXPECT_EQ(module->totalItems, row.total);
        EXPECT_DOUBLE_EQ(module->peakFraction, row.peak);
        EXPECT_EQ(module->foundBytes, row.bytes);
        EXPECT_EQ(module->currentPath, row.path);
        // The store's total must be the sum over the modules, earlier phases included: 5 + 5 + 6 +
        // 11 + 1 + 3 + 9 + 2 = 42.
        inspected += row.completed + row.prior;
    }
    EXPECT_EQ(store->scanProgress().inspectedCount, inspected);
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
}

// A step may keep its progress handler and call it after returning; the completed module and the
// overall figures must not move.
TEST(CleanerStoreScan, ProgressAfterAStepCompletedChangesNothing)
{
    RunFixture fixture;
    const auto gate = std::make_shared<ThreadGate>();
    // Carries the handler out of the step. It is called only after the step is seen completed, so
    // the worker has finished writing it.
    auto saved = std::make_shared<ScanProgressHandler>();
    fixture.services.scanSteps = {
        fakeStep("quick", [saved](const ScanProgressHandler& onProgress, std::stop_token) {
            *saved = onProgress;
            return ScanStepOutput{};
        }),
        fakeStep("slow", [gate](const ScanProgressHandler& onProgress, std::stop_token) {
            onProgress(update("Reading", 2, {}, 0, {}, "~/.cache"));
            gate->wait();
            return ScanStepOutput{};
        }),
    };
    const auto store = fixture.make();
    store->startScan();
    // Waits for the slow step's report too; otherwise that report could arrive later and change
    // the figures that are taken as the baseline.
    ASSERT_TRUE(waitUntil([&] {
        const auto* quick = moduleOf(*store, "quick");
        return quick && quick->state == State::completed && store->scanProgress().inspectedCount == 2;
    }));
    const auto activity = store->scanProgress().currentActivity;
    // The line joins the step's title, its phase and its path, and comes from the step that is
    // still running.
    EXPECT_EQ(activity, QStringLiteral("Step slow · Reading: ~/.cache"));
    // A copy, not the pointer, since the comparison below needs the values from before the late
    // update.
    const ScanModuleStatus before = *moduleOf(*store, "quick");

    // Calls the handler from another thread, as a worker would. The join makes sure the update has
    // been sent before the drain looks for it.
    std::thread([saved] { (*saved)(update("Late", 9, 9, 999)); }).join();
    drainPostedEvents();
    EXPECT_EQ(*moduleOf(*store, "quick"), before);
    EXPECT_EQ(store->scanProgress().currentActivity, activity);
    EXPECT_EQ(store->scanProgress().inspectedCount, 2);
    EXPECT_EQ(store->scanProgress().activityModuleID, QStringLiteral("slow")) << "the line tells of the running step";
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
}

// One step has completed and one is still walking when the scan is cancelled. The first keeps its
// results and selection, the second leaves only the progress it had made.
TEST(CleanerStoreScan, CancellingKeepsCompletedStepsAndMarksTheRestCancelled)
{
    RunFixture fixture;
    const auto kept = makeCandidate(K::projectArtifacts, 50, SafetyLevel::safe, true);
    const auto lost = makeCandidate(K::appCaches, 70, SafetyLevel::safe, true);
    // The scan may end before the slow step does, so the step's own end needs a separate signal.
    auto slowReturned = std::make_shared<std::atomic<bool>>(false);
    fixture.services.scanSteps = {
        fakeStep("done", [kept](const ScanProgressHandler&, std::stop_token) {
            return outputOf({makeSummary(K::projectArtifacts, {kept})});
        }),
        fakeStep("slow", [lost, slowReturned](const ScanProgressHandler& onProgress, std::stop_token stop) {
            onProgress(update("Walking", 1, {}, 0, {}, "~/x"));
            // The step heeds the stop but then still reports progress and returns a candidate, and
            // both must be ignored.
            waitForStop(stop);
            onProgress(update("Walking", 5));
            *slowReturned = true;
            return outputOf({makeSummary(K::appCaches, {lost})});
        }),
    };
    const auto store = fixture.make();
    store->startScan();
    // Cancels only once one step's results and the other's first report are in, so both kinds of
    // state exist to be kept or marked.
    ASSERT_TRUE(waitUntil([&] { return store->scanProgress().completedSteps == 1 && store->scanProgress().inspectedCount == 1; }));

    store->scanTask()->cancel();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); })) << "the scan ends without waiting for the step";
    // Without this wait the checks could pass merely because the late report had not been sent
    // yet.
    ASSERT_TRUE(waitUntil([&] { return slowReturned->load(); }));
    drainPostedEvents();

    EXPECT_EQ(kindsOf(*store), std::vector{K::projectArtifacts});
    EXPECT_EQ(store->selectedCandidateIDs(), QSet<QUuid>{kept.id});
    ASSERT_TRUE(store->treemapRoot());
    // The treemap is built from the kept results alone: 50 bytes, without the 70 of the cancelled
    // step.
    EXPECT_EQ(store->treemapRoot()->bytes, 50);
    const auto* slow = moduleOf(*store, "slow");
    EXPECT_EQ(slow->state, State::cancelled);
    EXPECT_TRUE(slow->finishedAt);
    EXPECT_FALSE(slow->currentPath);
    // Stays at the count from before the cancel; the later report of 5 is dropped.
    EXPECT_EQ(slow->completedItems, 1);
    EXPECT_EQ(moduleOf(*store, "done")->state, State::completed);
    EXPECT_TRUE(store->hasScanned());
    EXPECT_EQ(fixture.calls->volume, 2);
    EXPECT_EQ(fixture.calls->fullDiskAccess, 2);
}

// Here the step runs to its end, but its events are still queued when the cancel comes. What
// counts is whether an event was taken in before the cancel, not whether the work was done.
TEST(CleanerStoreScan, EventsWaitingWhenTheScanIsCancelledAreDropped)
{
    RunFixture fixture;
    const auto go = std::make_shared<ThreadGate>();
    const auto finished = std::make_shared<ThreadGate>();
    fixture.services.scanSteps = {
        fakeStep("burst", [go, finished](const ScanProgressHandler& onProgress, std::stop_token) {
            // Holds the step until the test has stopped running the event loop, so that its report
            // cannot be taken in early.
            go->wait();
            onProgress(update("Scan", 3));
            // This gate works the other way round: the step opens it and the test waits, which
            // shows that the report has been sent.
            finished->open();
            return outputOf({makeSummary(K::appLogs, {makeCandidate(K::appLogs, 1, SafetyLevel::safe, true)})});
        }),
    };
    const auto store = fixture.make();
    store->startScan();
    ASSERT_TRUE(waitUntil([&] { return go->arrived() == 1; }));
    go->open();
    // Block without running the event loop: the progress event (and maybe the completed one) waits.
    ASSERT_TRUE(finished->wait());
    // Cancels on the thread that would take in the queued events, before it has had a chance to do
    // so.
    store->scanTask()->cancel();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));

    EXPECT_TRUE(store->categories().empty());
    EXPECT_FALSE(store->treemapRoot());
    EXPECT_TRUE(store->selectedCandidateIDs().isEmpty());
    // Cancelled although its body ran through, because its completion was never taken in; the 3
    // reported items are missing for the same reason.
    EXPECT_EQ(moduleOf(*store, "burst")->state, State::cancelled);
    EXPECT_EQ(store->scanProgress().inspectedCount, 0);
    EXPECT_TRUE(store->hasScanned());
}

// The first scan's step ignores the stop and returns while the second scan runs. Both scans use
// the same step id, so the id alone cannot tell an old event from a new one.
TEST(CleanerStoreScan, ALateStepOfACancelledScanCannotTouchTheNextScan)
{
    RunFixture fixture;
    const auto firstRelease = std::make_shared<ThreadGate>();
    const auto secondRelease = std::make_shared<ThreadGate>();
    // Tells the two scans apart inside the one step body: the first call belongs to the cancelled
    // scan, the second to the next.
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto firstReturned = std::make_shared<std::atomic<bool>>(false);
    const auto fresh = makeCandidate(K::largeFiles, 9, SafetyLevel::caution);
    fixture.services.scanSteps = {
        fakeStep("only", [=](const ScanProgressHandler& onProgress, std::stop_token) {
            if (++*calls == 1) {
                firstRelease->wait();
                // Figures the new scan never reports, so any trace of them in the store comes from
                // the old step.
                onProgress(update("Old", 42, {}, 4242));
                *firstReturned = true;
                return outputOf({makeSummary(K::appCaches, {makeCandidate(K::appCaches, 1, SafetyLevel::safe, true)})});
            }
            secondRelease->wait();
            return outputOf({makeSummary(K::largeFiles, {fresh})});
        }),
    };
    const auto store = fixture.make();
    store->startScan();
    ASSERT_TRUE(waitUntil([&] { return firstRelease->arrived() == 1; }));
    store->scanTask()->cancel();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));

    store->startScan();
    // The new step is held at its gate before the old one is let go, so the old events arrive in
    // the middle of the second scan.
    ASSERT_TRUE(waitUntil([&] { return secondRelease->arrived() == 1; }));
    firstRelease->open();
    ASSERT_TRUE(waitUntil([&] { return firstReturned->load(); }));
    // The step's completed event is posted just after it returns; give it time to arrive.
    spinEventLoop(100);
    EXPECT_TRUE(store->isScanning());
    EXPECT_TRUE(store->categories().empty());
    EXPECT_EQ(store->scanProgress().inspectedCount, 0);
    EXPECT_EQ(moduleOf(*store, "only")->state, State::running);

    secondRelease->open();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    EXPECT_EQ(kindsOf(*store), std::vector{K::largeFiles});
    // The fresh candidate needs caution and stays unselected, whereas the old one was safe and on
    // by default, so a leak would also show here.
    EXPECT_TRUE(store->selectedCandidateIDs().isEmpty());
    EXPECT_EQ(moduleOf(*store, "only")->foundBytes, 9);
}

// An empty list of steps still makes a full scan: it gets a start time, ends through the event
// loop and counts as scanned, with nothing left waiting for a first completion.
TEST(CleanerStoreScan, WithoutActiveStepsTheScanEndsAtOnce)
{
    RunFixture fixture;
    const auto store = fixture.make();
    store->startScan();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    EXPECT_TRUE(store->hasScanned());
    EXPECT_EQ(store->scanProgress().totalSteps, 0);
    EXPECT_TRUE(store->scanProgress().modules.empty());
    EXPECT_TRUE(store->scanProgress().startedAt);
    EXPECT_TRUE(store->categories().empty());
}

// Two guards: a running cleanup and a running scan each turn startScan into a call without effect.
TEST(CleanerStoreScan, StartIsRefusedWhileAScanOrACleanupRuns)
{
    RunFixture fixture;
    const auto gate = std::make_shared<ThreadGate>();
    auto runs = std::make_shared<std::atomic<int>>(0);
    fixture.services.scanSteps = {fakeStep("one", [gate, runs](const ScanProgressHandler&, std::stop_token) {
        ++*runs;
        gate->wait();
        return ScanStepOutput{};
    })};
    const auto store = fixture.make();

    // A refused start must leave neither the scanning flag nor a task behind, or the real start
    // below would be refused as well.
    store->setIsCleaning(true);
    store->startScan();
    EXPECT_FALSE(store->isScanning());
    EXPECT_FALSE(store->scanTask());
    store->setIsCleaning(false);

    store->startScan();
    // The second call comes before the first scan has run any step. The drain further down gives a
    // wrongly started second scan time to show itself in the run count.
    store->startScan();
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    drainPostedEvents();
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    EXPECT_EQ(*runs, 1);
    // The same count as after one plain scan, so the refused starts did not detect the environment
    // again.
    EXPECT_EQ(fixture.calls->detect, 2);
}

// The progress card shows as the scan starts: never the last scan's figures, and its found bytes
// never above what the results hold (a file two categories offer counts once, as in their total).
TEST(CleanerStoreScan, ARescanStartsFromNothingAndFoundBytesEndAtTheTotal)
{
    RunFixture fixture;
    // One file that both candidates contain. Its 200 bytes are in the 700 and in the 300, so the
    // total is 700 + 300 - 200 = 800.
    const FileKey shared{3, 30};
    auto cache = makeCandidate(K::appCaches, 700, SafetyLevel::safe, true, "cache");
    // The two candidates have different identities, so they count as separate items that overlap
    // only in the shared file.
    cache.identity = ItemIdentity{{3, 1}, S_IFDIR, {}};
    cache.footprint = FileFootprint({{shared, 200}});
    auto log = makeCandidate(K::appLogs, 300, SafetyLevel::safe, true, "log");
    log.identity = ItemIdentity{{3, 2}, S_IFDIR, {}};
    log.footprint = FileFootprint({{shared, 200}});
    fixture.services.scanSteps = {
        fakeStep("caches", [cache](const ScanProgressHandler& onProgress, std::stop_token) {
            // The steps report their full sizes, 700 and 300. Added up, the live figure would be
            // 1000, which completion has to bring down to 800.
            onProgress(update("Scanning", 1, 1, 700));
            return outputOf({makeSummary(K::appCaches, {cache})});
        }),
        fakeStep("logs", [log](const ScanProgressHandler& onProgress, std::stop_token) {
            onProgress(update("Scanning", 1, 1, 300));
            return outputOf({makeSummary(K::appLogs, {log})});
        }),
    };
    const auto store = fixture.make();
    store->startScan();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    EXPECT_EQ(store->scanProgress().completedSteps, 2);
    EXPECT_EQ(store->totalReclaimableBytes(), 800);
    EXPECT_EQ(store->scanProgress().liveFoundBytes, 800) << "the shared file once, as in the total";

    store->startScan();
    // Read before the event loop runs again, so these values can only come from startScan itself,
    // not from an event of the new scan.
    const ScanProgress& restart = store->scanProgress();
    EXPECT_TRUE(store->isScanning());
    EXPECT_EQ(restart.completedSteps, 0) << "at once, before the scan's own start";
    EXPECT_EQ(restart.totalSteps, 2);
    EXPECT_EQ(restart.liveFoundBytes, 0);
    EXPECT_EQ(restart.inspectedCount, 0);
    EXPECT_EQ(restart.modules.size(), 2u);
    EXPECT_LT(restart.detailedFraction(), 0.1) << "a starting module, not the last scan's 100 %";
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    EXPECT_EQ(store->scanProgress().liveFoundBytes, 800);
}

// The process table is read once per scan (the host's snapshot holds it, as the program's does),
// and every step gets that reading in its snapshot; an engine merging the live processes then
// reads nothing again.
TEST(CleanerStoreScan, EveryStepSharesOneReadingOfTheProcessTablePerScan)
{
    RunFixture fixture;
    const auto reads = std::make_shared<std::atomic<int>>(0);
    HostActions host = HostActions::inert();
    // Counts inside the enumerator, so the number goes up only when the process table is really
    // read.
    host.captureRunningApps = [reads] {
        return RunningProcessInspector::merged({}, [reads] {
            ++*reads;
            return std::vector<RunningProcessEntry>{{42, QStringLiteral("/opt/tool/bin/tool")}};
        });
    };
    const auto seen = std::make_shared<std::vector<RunningAppsSnapshot>>();
    const auto mutex = std::make_shared<std::mutex>();
    for (const char* id : {"one", "two", "three"}) {
        // Built directly because the bodies given to fakeStep do not receive the snapshot, which
        // is what this test looks at.
        fixture.services.scanSteps.push_back(
            ScanStep{QString::fromLatin1(id), QString::fromLatin1(id), std::nullopt,
                     [seen, mutex](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                   const ScanProgressHandler&, std::stop_token) {
                         // The steps run at the same time and append to one vector.
                         const std::lock_guard lock(*mutex);
                         seen->push_back(snapshot);
                         return ScanStepOutput{};
                     }});
    }
    const auto store = std::make_unique<CleanerStore>(fixture.services, host, fixture.preferences.open());
    for (int scan = 1; scan <= 2; ++scan) {
        store->startScan();
        ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
        // One reading after the first scan and two after the second: shared within a scan, but not
        // carried over to the next.
        EXPECT_EQ(*reads, scan);
    }
    // Three steps in each of two scans.
    ASSERT_EQ(seen->size(), 6u);
    int enumeratorCalls = 0;
    // Returns no processes, so only the counter shows whether it was asked.
    const RunningProcessInspector::Enumerator counting = [&] {
        ++enumeratorCalls;
        return std::vector<RunningProcessEntry>{};
    };
    for (const RunningAppsSnapshot& snapshot : *seen) {
        EXPECT_TRUE(snapshot.holdsProcessTable);
        EXPECT_TRUE(snapshot.executablePaths.contains("/opt/tool/bin/tool"));
        EXPECT_EQ(CleanerSupport::withLiveProcesses(snapshot, true, counting).executablePaths, snapshot.executablePaths);
    }
    EXPECT_EQ(enumeratorCalls, 0);
    // The result is marked as holding the table even though the enumerator found nothing: the flag
    // tells that a reading took place, not that it had entries.
    EXPECT_EQ(CleanerSupport::withLiveProcesses({}, true, counting).holdsProcessTable, true);
    EXPECT_EQ(enumeratorCalls, 1) << "a snapshot without the table still reads it";
}

// A step that never looks at the running programs walks while they are read: it has started
// before the snapshot is taken, and gets an empty one; the other steps get the host's snapshot.
// The snapshot is taken off the GUI thread, which meanwhile takes in what the blind step found.
TEST(CleanerStoreScan, StepsBlindToRunningProgramsStartBeforeTheSnapshotIsTaken)
{
    RunFixture fixture;
    // What the workers, the snapshot callback and the GUI thread tell one another. The mutex
    // guards every field, and a change that the callback waits for is followed by a notify.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool blindStepStarted = false;
        bool blindStepTakenIn = false;
        bool startedBeforeSnapshot = false;
        bool takenInBeforeSnapshot = false;
        std::vector<std::pair<QString, RunningAppsSnapshot>> seen;
    };
    const auto shared = std::make_shared<Shared>();
    HostActions host = HostActions::inert();
    host.captureRunningApps = [shared] {
        std::unique_lock lock(shared->mutex);
        // Long enough for any loaded machine; only a step started after the snapshot waits it out.
        const auto patience = std::chrono::milliseconds(TestPatience::processMilliseconds);
        // Waiting releases the mutex, so the blind step can take it and set its flag. On a timeout
        // the result is false, and the test fails instead of hanging.
        shared->startedBeforeSnapshot = shared->changed.wait_for(lock, patience, [&] { return shared->blindStepStarted; });
        // Becomes true only when the GUI thread takes in the blind step's completion. Were the
        // snapshot taken on that thread, this wait would block it and run out.
        shared->takenInBeforeSnapshot = shared->changed.wait_for(lock, patience, [&] { return shared->blindStepTakenIn; });
        RunningAppsSnapshot snapshot;
        snapshot.executablePaths.insert(QStringLiteral("/opt/tool/bin/tool"));
        return snapshot;
    };
    // The step that reads comes first in the list, so the blind one cannot owe its early start to
    // its place.
    for (const auto& [id, reads] : {std::pair{"reads", true}, std::pair{"blind", false}}) {
        ScanStep step{QString::fromLatin1(id), QString::fromLatin1(id), std::nullopt,
                      [shared, id = QString::fromLatin1(id)](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                                             const ScanProgressHandler&, std::stop_token) {
                          const std::lock_guard lock(shared->mutex);
                          shared->seen.emplace_back(id, snapshot);
                          if (id == QLatin1String("blind"))
                              shared->blindStepStarted = true;
                          shared->changed.notify_all();
                          return ScanStepOutput{};
                      }};
        // This flag is what the store goes by; the ids only serve the test's own bookkeeping.
        step.readsRunningApps = reads;
        fixture.services.scanSteps.push_back(std::move(step));
    }
    const auto store = std::make_unique<CleanerStore>(fixture.services, host, fixture.preferences.open());
    QObject::connect(store.get(), &CleanerStore::scanProgressChanged, store.get(), [&store, shared] {
        const std::lock_guard lock(shared->mutex);
        // Once set it stays set. While the callback waits, the completed step can only be the
        // blind one, as the other still needs the snapshot.
        shared->blindStepTakenIn = shared->blindStepTakenIn || store->scanProgress().completedSteps > 0;
        shared->changed.notify_all();
    });
    store->startScan();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    const std::lock_guard lock(shared->mutex);
    EXPECT_TRUE(shared->startedBeforeSnapshot);
    EXPECT_TRUE(shared->takenInBeforeSnapshot) << "the GUI thread waited for the running programs";
    ASSERT_EQ(shared->seen.size(), 2u);
    // Checks both directions: the reading step must have the path and the blind one must not.
    for (const auto& [id, snapshot] : shared->seen)
        EXPECT_EQ(snapshot.executablePaths.contains(QStringLiteral("/opt/tool/bin/tool")), id == QLatin1String("reads")) << id.toStdString();
}

// The files processes hold are read at most once per scan: by the first step that asks, the others
// get that reading; a scan whose steps never ask reads nothing.
TEST(CleanerStoreScan, StepsShareOneReadingOfTheHeldFilesPerScan)
{
    RunFixture fixture;
    const auto reads = std::make_shared<std::atomic<int>>(0);
    // Counts the calls, so a second reading within a scan would show even if it held the same
    // files.
    fixture.services.heldFiles = [reads] {
        ++*reads;
        return OpenFileTable::Holdings{{FileURL::fromPath("/tmp/open.log")}, {FileURL::fromPath("/tmp/open.log")}};
    };
    // Switched between the two scans while the steps stay the same; atomic because the workers
    // read it.
    const auto asks = std::make_shared<std::atomic<bool>>(true);
    // Each step's answer: where the reading lies (alive while the scan runs) and what it holds.
    const auto answers = std::make_shared<std::vector<std::pair<const void*, std::vector<FileURL>>>>();
    const auto mutex = std::make_shared<std::mutex>();
    for (const char* id : {"one", "two", "three"}) {
        fixture.services.scanSteps.push_back(
            ScanStep{QString::fromLatin1(id), QString::fromLatin1(id), std::nullopt,
                     [asks, answers, mutex](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                            const ScanProgressHandler&, std::stop_token) {
                         // The snapshot may come without held files, so the pointer is tested
                         // before it is used.
                         if (*asks && snapshot.heldFiles) {
                             // Asking is what triggers the reading, and it is done outside the
                             // lock so that steps can ask at the same time. A reference keeps the
                             // address comparable, while the list is copied because the reading
                             // may be gone after the scan.
                             const OpenFileTable::Holdings& held = snapshot.heldFiles->get();
                             const std::lock_guard lock(*mutex);
                             answers->emplace_back(&held, held.openFiles);
                         }
                         return ScanStepOutput{};
                     }});
    }
    const auto store = fixture.make();
    store->startScan();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    EXPECT_EQ(*reads, 1);
    ASSERT_EQ(answers->size(), 3u);
    for (const auto& [where, openFiles] : *answers) {
        // Only the addresses are compared here, since the scan has ended. Equal contents alone
        // would not prove that the steps shared one reading.
        EXPECT_EQ(where, answers->front().first) << "the same reading";
        EXPECT_EQ(openFiles, std::vector<FileURL>{FileURL::fromPath("/tmp/open.log")});
    }

    *asks = false;
    store->startScan();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    // Still the one reading from the first scan: offering the held files to a step costs nothing
    // until it asks.
    EXPECT_EQ(*reads, 1) << "no step asked";
}
