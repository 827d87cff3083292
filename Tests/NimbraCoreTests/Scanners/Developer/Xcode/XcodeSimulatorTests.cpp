/*
 * Tests how the Xcode cleaner finds and removes simulator data. A scan turns the simulator tool's
 * listings into candidates: one group of unavailable devices, large shut-down devices to erase,
 * and deletable runtimes. A clean checks a candidate again and then runs the matching tool action.
 * The fixture gives the cleaner a temporary home folder, a fake process list and a fake tool; a
 * test fills their state first, runs scan or clean, and then compares the result with the recorded
 * tool calls and the folders on disk.
 */
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "NimbraCoreTests/Scanners/Developer/Xcode/XcodeTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace CleanerTests;
using namespace XcodeTests;
using X = XcodeCacheCleaner;

namespace {

// The refusal that clean gives for erasing, deleting and runtime removal alike. The notes a scan
// puts on its candidates are worded differently, so they are spelled out where they are checked.
const QString simulatorBusy = QStringLiteral("Xcode or Simulator is running; quit it first.");

// The simulator tool's operations as the test sets them up; every call is recorded as a line
// ("list unavailable", "delete <udid>", ...).
struct FakeSimctl {
    // The mutex covers access from the tool functions and calls(). Tests write the other fields
    // without it, so change them between runs or from the `during` hook, not while another thread
    // may be scanning.
    struct State {
        std::mutex mutex;
        // The defaults are well-formed listings with nothing in them, so a test that sets one
        // listing gets neither candidates nor warnings from the other two.
        QByteArray unavailable{R"({"devices":{}})"};
        QByteArray available{R"({"devices":{}})"};
        QByteArray runtimes{"{}"};
        // The key must equal the recorded call letter for letter, including the case of the
        // identifier: a result stored for an upper-case UDID is not found when the lower-case form
        // is passed.
        QHash<QString, ProcessOutput> results; // by call line; exit 0 otherwise
        std::function<void(const QString& call)> during; // runs inside every action
        QStringList calls;
    };
    // Shared with the functions handed to a cleaner, so a cleaner built earlier sees a listing,
    // result or hook that the test changes later.
    std::shared_ptr<State> state = std::make_shared<State>();

    X::SimulatorFunctions functions() const
    {
        // Takes a pointer to the member instead of its contents, so the listing is read at each
        // call and two cleans by the same cleaner can get different answers.
        const auto lister = [state = state](const char* call, QByteArray State::*listing) {
            return [state, call, listing](std::stop_token) {
                std::lock_guard lock(state->mutex);
                state->calls << QString::fromLatin1(call);
                // The returned copy is made before the lock is released.
                return (*state).*listing;
            };
        };
        const auto action = [state = state](const char* verb) {
            return [state, verb](const QString& identifier, std::stop_token) {
                const QString call = QString::fromLatin1(verb) + QLatin1Char(' ') + identifier;
                // The hook is copied under the lock but called without it. It may then use calls()
                // or take the mutex itself; with the lock held that would deadlock, since
                // std::mutex is not recursive.
                std::function<void(const QString&)> during;
                {
                    std::lock_guard lock(state->mutex);
                    state->calls << call;
                    during = state->during;
                }
                if (during)
                    during(call);
                // The result is looked up after the hook has run, so a hook can still change the
                // outcome of the very call it runs in.
                std::lock_guard lock(state->mutex);
                return state->results.value(call, ProcessOutput{0, {}, {}});
            };
        };
        // Filled in by position. The three listers share one signature and so do the three
        // actions, so swapping two of the same kind would still compile and would send a request
        // to the wrong operation.
        return {lister("list unavailable", &State::unavailable), lister("list available", &State::available),
                action("erase"), lister("list runtimes", &State::runtimes), action("runtime delete"),
                action("delete")};
    }
    QStringList calls() const
    {
        std::lock_guard lock(state->mutex);
        return state->calls;
    }
};

// Builds a listing of shut-down, unavailable devices under one runtime. Without devices it gives a
// readable listing with an empty array, which is different from a broken one.
QByteArray unavailableDevices(const std::vector<std::pair<QString, QString>>& devices)
{
    QStringList objects;
    for (const auto& [udid, name] : devices) {
        // The texts go into the JSON unescaped, so a name must not contain quotes or backslashes.
        // Passing both to one arg() call keeps a "%2" inside the first value from being replaced.
        objects << QStringLiteral(R"({"udid":"%1","isAvailable":false,"state":"Shutdown","name":"%2"})").arg(udid, name);
    }
    return QStringLiteral(R"({"devices":{"com.apple.CoreSimulator.SimRuntime.iOS-16-4":[%1]}})")
        .arg(objects.join(','))
        .toUtf8();
}

// Pads the number to twelve decimal digits, so uuid(3) ends in 000000000003 and the text keeps the
// 8-4-4-4-12 shape of a UUID.
QString uuid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

class XcodeSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home folder is created beside the test program, so a program in a system folder
        // would put the fixture there too. Skipping in SetUp keeps the test body from running.
        if (fixtureIsInSystemFolder(fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
        // Without simulator folders a scan does not ask the tool for anything, as the last test
        // shows, so the other tests need this folder even when they put nothing in it.
        fixture.folder("home/Library/Developer/CoreSimulator/Devices");
    }

    // Each call builds a new cleaner, but they share the fake tool's state and the process list,
    // so recorded calls add up across cleaners within a test.
    X cleaner() { return cleaner(simctl.functions()); }
    X cleaner(X::SimulatorFunctions functions, bool live = true)
    {
        // This tool is never found and has nothing to run, so listings can come only from the
        // functions passed in.
        const SimulatorTool missing([] { return std::optional<FileURL>(); }, nullptr);
        return X(home, [](const FileURL&) {}, std::move(functions), live, missing, processes.enumerator());
    }
    // A cleaner whose simulator functions are the live ones, run through `run` on a tool that exists.
    X cleanerRunning(ProcessRunFunction run)
    {
        // This path returns in the timeout warnings, because the error is built from the options
        // that `run` receives.
        const SimulatorTool tool([] { return std::optional(FileURL::fromPath("/opt/dev/bin/xcrun")); }, std::move(run));
        return X(home, [](const FileURL&) {}, {}, true, tool, processes.enumerator());
    }

    FileURL devicesRoot() const { return home.appending("Library/Developer/CoreSimulator/Devices"); }
    // Creates <udid>/data/Containers/blob and goes up two levels, from blob past Containers, to
    // return the data folder. Callers that need the whole device folder go up once more.
    FileURL deviceData(const QString& udid, std::int64_t size)
    {
        return fixture.file("home/Library/Developer/CoreSimulator/Devices/" + udid + "/data/Containers/blob", size)
            .deletingLastComponent()
            .deletingLastComponent();
    }
    // Returns the first match or null. The pointer leads into the summary, so it is valid no
    // longer than that summary; for a temporary one, use it within the same expression.
    const CleanupCandidate* withAction(const CleanupCategorySummary& summary, CliCleanupAction::Case kind)
    {
        for (const auto& candidate : summary.candidates) {
            if (candidate.cliAction.kind() == kind)
                return &candidate;
        }
        return nullptr;
    }
    // Runs clean on one candidate and expects one outcome. An empty result gives a default outcome
    // after the failed expectation, so the caller's checks still run without reading past the end.
    CleanupItemOutcome cleanOne(X& xcode, const CleanupCandidate& item, RunningAppsSnapshot running = {},
                                std::stop_token stop = {})
    {
        auto outcomes = xcode.clean({item}, false, [running] { return running; }, std::move(stop));
        EXPECT_EQ(outcomes.size(), 1u);
        return outcomes.empty() ? CleanupItemOutcome{} : outcomes[0];
    }
    // A group candidate built by hand, so a test can select identifiers that no scan would offer.
    // Its URL must be the Devices folder itself, or clean refuses it.
    CleanupCandidate unavailableItem(QStringList udids, std::int64_t bytes = 40960)
    {
        CleanupCandidate c = itemAt(devicesRoot(), CleanupCategoryKind::xcodeAndSimulators, bytes);
        c.deletionMethod = DeletionMethod::cliPrune;
        c.cliAction = CliCleanupAction::simctlUnavailable(std::move(udids));
        return c;
    }
    // The size stands in for what a scan reported. It matters when the folder measures zero, where
    // clean falls back on it; otherwise the measured difference counts.
    CleanupCandidate eraseItem(const QString& udid, const FileURL& data, std::int64_t bytes = 300'000'000)
    {
        CleanupCandidate c = itemAt(data, CleanupCategoryKind::xcodeAndSimulators, bytes);
        c.cliAction = CliCleanupAction::simctlEraseDevice(udid);
        return c;
    }

    // Must stay above `home`, whose initializer uses it: members are initialized in the order of
    // their declaration.
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    FakeProcesses processes;
    FakeSimctl simctl;
};

} // namespace

TEST_F(XcodeSimulatorTest, UnavailableSimulatorsAreOfferedAsOneCandidateSizedByTheirFolders)
{
    // Five devices are listed but just the first and third get folders, so the group's size must
    // be the sum of those two while its count stays five.
    std::vector<std::pair<QString, QString>> devices;
    for (int i = 1; i <= 5; ++i)
        devices.emplace_back(uuid(i), QStringLiteral("Phone %1").arg(i));
    simctl.state->unavailable = unavailableDevices(devices);
    const FileURL first = deviceData(uuid(1), 16384);
    const FileURL third = deviceData(uuid(3), 8192);
    const std::int64_t firstDevice = ApfsSizeCalculator::measureAllocatedBytes(first.deletingLastComponent());
    const std::int64_t measured = firstDevice + ApfsSizeCalculator::measureAllocatedBytes(third.deletingLastComponent());
    // Checks the calculator against the fixture's own count before its result serves as the
    // expected size.
    EXPECT_EQ(measured, FixtureHome::treeBytes(first.deletingLastComponent()) + FixtureHome::treeBytes(third.deletingLastComponent()));

    ProgressLog progress;
    const auto summary = cleaner().scan({}, progress.handler());
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    const CleanupCandidate* group = withAction(summary, CliCleanupAction::Case::simctlUnavailable);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->displayName, "5 unavailable simulators");
    EXPECT_EQ(group->subtitle, "Phone 1, Phone 2, Phone 3");
    EXPECT_EQ(group->url, devicesRoot());
    EXPECT_EQ(group->allocatedBytes, measured) << "folders that do not exist add nothing";
    EXPECT_EQ(group->safety, SafetyLevel::safe);
    EXPECT_TRUE(group->isSelectedByDefault);
    EXPECT_EQ(group->deletionMethod, DeletionMethod::cliPrune);
    EXPECT_EQ(group->cliAction.deviceIdentifiers(), (QStringList{uuid(1), uuid(2), uuid(3), uuid(4), uuid(5)}));

    // The filter drops updates sent before a device is done. Five devices share the range from
    // 0.76 to 0.84, so each adds 0.016: the first ends at 0.776 and the fifth at 0.84. The bytes
    // are a running total.
    std::vector<ScanProgressUpdate> checks;
    for (const auto& update : progress.updates()) {
        if (update.phase == "Checking unavailable simulators" && update.completedItems > 0)
            checks.push_back(update);
    }
    ASSERT_EQ(checks.size(), 5u);
    EXPECT_TRUE(sameUpdate(checks[0], {"Checking unavailable simulators", "Phone 1", 1, 5, firstDevice, 0.776}));
    EXPECT_TRUE(sameUpdate(checks[4], {"Checking unavailable simulators", "Phone 5", 5, 5, measured, 0.84}));

    // This device has no folder, so it also shows that a group measuring nothing is still offered.
    simctl.state->unavailable = unavailableDevices({{uuid(9), "Solo"}});
    EXPECT_EQ(withAction(cleaner().scan({}), CliCleanupAction::Case::simctlUnavailable)->displayName,
              "1 unavailable simulators");
}

TEST_F(XcodeSimulatorTest, EachListingProblemBecomesOneWarningAndTheScanGoesOn)
{
    // An ordinary cache folder that needs no simulator tool. It must turn up in each case below,
    // which shows that failed listings do not end the scan.
    fixture.file("home/Library/Developer/Xcode/DerivedData/App-1/out", 8192);
    struct Case {
        const char* name;
        ProcessRunFunction run;
        QStringList warnings;
    };
    const auto exitWith = [](int status, const char* output) {
        return [status, output](const ProcessRunOptions&, std::stop_token) {
            return ProcessOutput{status, QString::fromUtf8(output), {}};
        };
    };
    // Each case breaks all three listings in the same way and expects one warning for each, in
    // scan order. Status 1 without error text is reported as "Operation not permitted", the
    // system's text for error number 1. Cut-off output exits with 0, yet must count as unreadable
    // and not as an empty listing.
    const std::vector<Case> cases{
        {"the tool fails", exitWith(1, ""),
         {"Could not list simulators: Cannot start xcrun simctl: Operation not permitted",
          "Could not list available simulators: Cannot start xcrun simctl list devices available: Operation not "
          "permitted",
          "Could not list simulator runtimes: Cannot start xcrun simctl runtime list: Operation not permitted"}},
        {"the tool takes too long",
         [](const ProcessRunOptions& options, std::stop_token) -> ProcessOutput {
             // Built from the options received, so the warnings reveal the limit the cleaner asked
             // for: 10 seconds for the unavailable devices, 15 for the other two listings.
             throw ProcessRunnerError::timedOut(options.executableURL.path(), options.timeout.count());
         },
         {"Could not list simulators: /opt/dev/bin/xcrun timed out after 10.0s",
          "Could not list available simulators: /opt/dev/bin/xcrun timed out after 15.0s",
          "Could not list simulator runtimes: /opt/dev/bin/xcrun timed out after 15.0s"}},
        {"the output is cut off", exitWith(0, R"({"devices":{"com.apple.CoreSimulator.SimRuntime.iOS-17-0":[{"udid")"),
         {"Could not list simulators: The simulator tool's listing could not be read.",
          "Could not list available simulators: The simulator tool's listing could not be read.",
          "Could not list simulator runtimes: The simulator tool's listing could not be read."}},
    };
    for (const Case& c : cases) {
        const auto summary = cleanerRunning(c.run).scan({});
        EXPECT_EQ(summary.warnings, c.warnings) << c.name;
        EXPECT_EQ(namesOf(summary), QStringList{"DerivedData / App-1"}) << c.name;
    }
}

TEST_F(XcodeSimulatorTest, DeletingUnavailableSimulatorsChecksTheSelectionAgain)
{
    const QString a = uuid(1), b = uuid(2), c = uuid(3);
    // `b` is left out on purpose: it plays a device that was selected in a scan but is no longer
    // unavailable when the clean starts.
    simctl.state->unavailable = unavailableDevices({{a, "A"}, {c.toUpper(), "C"}});
    auto xcode = cleaner();

    EXPECT_EQ(cleanOne(xcode, unavailableItem({a, b, c}), appsRunning({}, {"/x/Simulator.app/Contents/MacOS/Simulator"}))
                  .message,
              simulatorBusy);
    // One bad identifier refuses the whole selection, even beside a valid one. The second case
    // replaces the first digit with a dash, which keeps the length but would look like an option
    // on a command line.
    for (const CleanupCandidate& invalid :
         {unavailableItem({}), unavailableItem({a, "-" + b.mid(1)}), unavailableItem({a, "not a uuid"})}) {
        const auto outcome = cleanOne(xcode, invalid);
        EXPECT_EQ(outcome.status, OutcomeStatus::skipped);
        EXPECT_EQ(outcome.message, "Invalid unavailable simulator selection.");
    }
    // Valid identifiers are not enough: the parent of the Devices folder is refused as well.
    CleanupCandidate elsewhere = unavailableItem({a});
    elsewhere.url = home.appending("Library/Developer/CoreSimulator");
    EXPECT_EQ(cleanOne(xcode, elsewhere).message, "Invalid unavailable simulator selection.");
    EXPECT_TRUE(simctl.calls().isEmpty()) << "refused before the tool is asked";

    // Four identifiers lead to two deletions: `b` is not in the fresh listing and the second `a`
    // is a repeat. The candidate's size covers the whole group, so with a part missing no bytes
    // are claimed.
    const auto partial = cleanOne(xcode, unavailableItem({a, b, c.toLower(), a}));
    EXPECT_EQ(partial.status, OutcomeStatus::succeeded);
    EXPECT_EQ(partial.message, "Deleted 2 unavailable simulators.");
    EXPECT_EQ(partial.reclaimedBytes, 0) << "some of the selection was gone";
    EXPECT_EQ(simctl.calls(), (QStringList{"list unavailable", "delete " + a, "delete " + c.toLower()}));

    // The fake does not remove deleted devices from its listing, so both are still found. With the
    // whole selection deleted, the candidate's own size is reported.
    const auto complete = cleanOne(xcode, unavailableItem({a, c}, 12345));
    EXPECT_EQ(complete.status, OutcomeStatus::succeeded);
    EXPECT_EQ(complete.reclaimedBytes, 12345);

    simctl.state->unavailable = unavailableDevices({});
    EXPECT_EQ(cleanOne(xcode, unavailableItem({a})).message, "Selected simulators are no longer unavailable.");
    // An unreadable listing must fail the clean; taken as empty, it would pass for devices that
    // are no longer unavailable.
    simctl.state->unavailable = "{\"devices\":";
    const auto unreadable = cleanOne(xcode, unavailableItem({a}));
    EXPECT_EQ(unreadable.status, OutcomeStatus::failed);
    EXPECT_EQ(unreadable.message, "The simulator tool's listing could not be read.");
}

TEST_F(XcodeSimulatorTest, AFailedOrStoppedDeletionEndsTheRun)
{
    const QString a = uuid(1), b = uuid(2), c = uuid(3);
    simctl.state->unavailable = unavailableDevices({{a, "A"}, {b, "B"}, {c, "C"}});
    // `a` is deleted before `b` fails, yet the outcome is a failure with zero bytes and `c` is not
    // tried. The tool's error text comes through unchanged, with its line break.
    simctl.state->results.insert("delete " + b, ProcessOutput{1, {}, "Unable to delete device: busy\n"});
    auto xcode = cleaner();
    const auto failed = cleanOne(xcode, unavailableItem({a, b, c}));
    EXPECT_EQ(failed.status, OutcomeStatus::failed);
    EXPECT_EQ(failed.message, "Unable to delete device: busy\n");
    EXPECT_EQ(failed.reclaimedBytes, 0);
    EXPECT_FALSE(simctl.calls().contains("delete " + c));

    // With the failure removed, deleting `b` would succeed if it were reached, so only the stop
    // request can end the second run.
    simctl.state->results.clear();
    std::stop_source cancel;
    // Asks for the stop while `a` is being deleted. That call still finishes, and the stop is
    // noticed before `b` begins.
    simctl.state->during = [&cancel](const QString&) { cancel.request_stop(); };
    // Marks where the second run starts, since the call list still holds those of the first.
    const int before = int(simctl.calls().size());
    const auto stopped = cleanOne(xcode, unavailableItem({a, b, c}), {}, cancel.get_token());
    EXPECT_EQ(stopped.status, OutcomeStatus::failed);
    EXPECT_EQ(stopped.message, "Cancelled");
    EXPECT_EQ(simctl.calls().mid(before), (QStringList{"list unavailable", "delete " + a}));
}

TEST_F(XcodeSimulatorTest, LargeShutDownSimulatorsAreOfferedForErasure)
{
    // Of the four devices listed, the booted phone and the watch with 99,999,999 bytes must not be
    // offered; the iPad with 314,572,800 bytes is large enough.
    simctl.state->available = listingFor(availableListing, home);
    ProgressLog progress;
    const auto summary = cleaner().scan({}, progress.handler());
    EXPECT_EQ(namesOf(summary), (QStringList{"Simulator Data / iPhone 15 (iOS 17.0)",
                                             "Simulator Data / iPad Air (5th generation) (iOS 17.0)"}));
    const CleanupCandidate& phone = summary.candidates.at(0);
    EXPECT_EQ(phone.url, home.appending("Library/Developer/CoreSimulator/Devices/" + iPhone15 + "/data"));
    EXPECT_EQ(phone.subtitle, phone.url.path());
    // No data folder exists here, so the size can come only from the listing's dataPathSize.
    EXPECT_EQ(phone.allocatedBytes, 2147483648);
    // This is the listing's lastUsedAt, which wins over the earlier lastBootedAt of the same
    // device.
    EXPECT_EQ(phone.modifiedAt, QDateTime::fromString("2024-03-01T09:30:00.123Z", Qt::ISODateWithMs));
    EXPECT_EQ(phone.safety, SafetyLevel::caution);
    EXPECT_FALSE(phone.isSelectedByDefault);
    EXPECT_EQ(phone.deletionMethod, DeletionMethod::cliPrune);
    EXPECT_EQ(phone.cliAction, CliCleanupAction::simctlEraseDevice(iPhone15));
    EXPECT_EQ(phone.warningNote,
              "Erases all apps and data on this simulator via simctl erase. The simulator device stays available.");
    bool opened = false;
    for (const auto& update : progress.updates())
        opened = opened || sameUpdate(update, {"Checking simulator device data", std::nullopt, 0, std::nullopt, 0, 0.86});
    EXPECT_TRUE(opened);

    // A running Simulator does not hide the candidates in a scan, it changes their note; the
    // refusal comes when cleaning.
    const auto busy = cleaner().scan(appsRunning({app("com.apple.iphonesimulator", "Simulator")}));
    EXPECT_EQ(busy.candidates.at(0).warningNote, "Xcode or Simulator is running; quit it before erasing simulators.");
    EXPECT_TRUE(cleaner({}, false).scan({}).candidates.empty()) << "without live processes the listing is empty";
}

TEST_F(XcodeSimulatorTest, ErasingChecksTheDeviceIsStillShutDownAndCountsWhatWasFreed)
{
    simctl.state->available = listingFor(availableListing, home);
    const FileURL data = deviceData(iPhone15, 256 * 1024);
    const FileURL blob = data.appending("Containers/blob");
    auto xcode = cleaner();

    EXPECT_EQ(cleanOne(xcode, eraseItem("-" + iPhone15.mid(1), data)).message, "Invalid simulator UDID.");
    EXPECT_EQ(cleanOne(xcode, eraseItem(iPhone15, data), appsRunning({}, {"/usr/lib/launchd_sim"})).message,
              simulatorBusy);
    // The two refusals differ by listing: the booted phone is among the available devices in the
    // wrong state, while the old phone is not among them at all.
    EXPECT_EQ(cleanOne(xcode, eraseItem(bootedPhone, data)).message,
              "This simulator is not shut down; shut it down first.");
    EXPECT_EQ(cleanOne(xcode, eraseItem(oldPhone, data)).message, "This simulator is no longer available.");
    EXPECT_TRUE(simctl.calls().filter("erase").isEmpty()) << "nothing was erased";

    const std::int64_t before = ApfsSizeCalculator::measureAllocatedBytes(data);
    // Removes the file while the erase call runs, so the clean measures a smaller folder
    // afterwards than before.
    simctl.state->during = [&](const QString&) { ::unlink(blob.c_str()); };
    // The lower-case UDID matches the upper-case one in the listing, and is passed on and reported
    // as it was given.
    const auto erased = cleanOne(xcode, eraseItem(iPhone15.toLower(), data));
    EXPECT_EQ(erased.status, OutcomeStatus::succeeded);
    EXPECT_EQ(erased.message, "simctl erase " + iPhone15.toLower());
    EXPECT_EQ(erased.reclaimedBytes, before - ApfsSizeCalculator::measureAllocatedBytes(data));
    EXPECT_GT(erased.reclaimedBytes, 0);

    // Puts the file back, then lets it grow from 256 KiB to 768 KiB during the erase. The
    // difference would be negative, so zero is reported.
    deviceData(iPhone15, 256 * 1024);
    simctl.state->during = [&](const QString&) { deviceData(iPhone15, 768 * 1024); };
    EXPECT_EQ(cleanOne(xcode, eraseItem(iPhone15, data)).reclaimedBytes, 0) << "a folder that grew frees nothing";
    simctl.state->during = nullptr;
    // A missing folder reports zero, not the 300,000,000 bytes the candidate carries; the existing
    // but empty folder below reports the candidate's size instead.
    const auto gone = cleanOne(xcode, eraseItem(iPhone15, home.appending("Library/Developer/CoreSimulator/Devices/none")));
    EXPECT_EQ(gone.status, OutcomeStatus::succeeded);
    EXPECT_EQ(gone.reclaimedBytes, 0) << "nothing was there to free";
    const FileURL empty = fixture.folder("home/Library/Developer/CoreSimulator/Devices/" + iPadAir + "/data");
    EXPECT_EQ(cleanOne(xcode, eraseItem(iPadAir, empty, 314572800)).reclaimedBytes, 314572800)
        << "a folder that measured nothing may have been unreadable: the listing's size stands";

    // Both output streams carry text, to show that the message is taken from the error stream.
    simctl.state->results.insert("erase " + iPhone15, ProcessOutput{149, "ignored", "Unable to erase: Booted\n"});
    const auto refused = cleanOne(xcode, eraseItem(iPhone15, data));
    EXPECT_EQ(refused.status, OutcomeStatus::failed);
    EXPECT_EQ(refused.message, "Unable to erase: Booted\n");
}

TEST_F(XcodeSimulatorTest, RuntimesAreOfferedAndDeletedThroughTheTool)
{
    // Used without listingFor because it has no home paths to replace. Its third runtime is marked
    // as not deletable and must not be offered.
    simctl.state->runtimes = runtimeListing;
    ProgressLog progress;
    const auto summary = cleaner().scan({}, progress.handler());
    EXPECT_EQ(namesOf(summary),
              (QStringList{"Simulator Runtime / iOS 17.0 (21A328)", "Simulator Runtime / watchOS 10.0 (21R355)"}));
    const CleanupCandidate& ios = summary.candidates.at(0);
    EXPECT_EQ(ios.url, FileURL::fromPath("/Library/Developer/CoreSimulator/Images/" + iOS17 + ".dmg"));
    EXPECT_EQ(ios.allocatedBytes, 7334305792);
    EXPECT_EQ(ios.safety, SafetyLevel::caution);
    EXPECT_FALSE(ios.isSelectedByDefault);
    EXPECT_EQ(ios.deletionMethod, DeletionMethod::cliPrune);
    EXPECT_EQ(ios.cliAction, CliCleanupAction::simctlRuntime(iOS17));
    EXPECT_EQ(ios.warningNote, "Deletes the simulator runtime image. Re-download from Xcode if needed.");
    EXPECT_TRUE(sameUpdate(progress.updates().back(), {"Checking simulator runtimes", std::nullopt, 0, std::nullopt, 0, 0.94}));
    // The process list alone makes the Simulator count as running here, since the scan is given no
    // running apps. The same holds for the refused clean below.
    processes.entries = {{3, "/usr/bin/simctl"}};
    EXPECT_EQ(cleaner().scan({}).candidates.at(0).warningNote,
              "Xcode or Simulator is running; quit it before removing runtimes.");

    auto busy = cleaner();
    EXPECT_EQ(cleanOne(busy, ios).message, simulatorBusy);
    EXPECT_TRUE(simctl.calls().filter("runtime delete").isEmpty());
    processes.entries.clear();
    auto xcode = cleaner();
    const auto deleted = cleanOne(xcode, ios);
    EXPECT_EQ(deleted.status, OutcomeStatus::succeeded);
    // The size comes from the listing's sizeBytes; no image file exists for this test to measure.
    EXPECT_EQ(deleted.reclaimedBytes, 7334305792);
    EXPECT_EQ(deleted.message, "simctl runtime delete " + iOS17);

    CleanupCandidate forged = ios;
    // An identifier that is not a UUID is refused before the tool is called, as the count at the
    // end confirms; passed on, this one would read as an option.
    forged.cliAction = CliCleanupAction::simctlRuntime("--all");
    EXPECT_EQ(cleanOne(xcode, forged).message, "Invalid simulator runtime identifier.");
    // A failure without output leaves the message empty, so callers must go by the status and not
    // by whether there is a text.
    simctl.state->results.insert("runtime delete " + iOS17, ProcessOutput{1, {}, {}});
    const auto failed = cleanOne(xcode, ios);
    EXPECT_EQ(failed.status, OutcomeStatus::failed);
    EXPECT_EQ(failed.message, "");
    // One successful and one failed deletion: neither the busy clean nor the forged identifier
    // reached the tool.
    EXPECT_EQ(simctl.calls().filter("runtime delete").size(), 2);
}

TEST_F(XcodeSimulatorTest, WithoutSimulatorFoldersNoRuntimeOrDeviceDataIsAskedFor)
{
    // A second home without any Library folder. The listings are filled in all the same, so
    // candidates would appear if the cleaner asked for them.
    FixtureHome bare{FixtureHome::Placement::besideExecutable};
    simctl.state->runtimes = runtimeListing;
    simctl.state->available = listingFor(availableListing, home);
    ProgressLog progress;
    const SimulatorTool missing([] { return std::optional<FileURL>(); }, nullptr);
    // Built by hand because cleaner() uses the fixture's home, which has a Devices folder. The
    // removal function may be empty since this test just scans.
    X xcode(bare.url(), {}, simctl.functions(), true, missing, processes.enumerator());
    EXPECT_TRUE(xcode.scan({}, progress.handler()).candidates.empty());
    EXPECT_TRUE(simctl.calls().isEmpty());
    EXPECT_EQ(progress.updates().size(), 3u);
}
