/*
 * Tests how XcodeCacheCleaner's simctl calls start xcrun and treat its answers. The first two
 * tests use a SimulatorTool whose locator and runner are lambdas, so the options of a run are
 * recorded and no process starts. The last two use a FakeXcrun in a FixtureHome and cover the
 * lookup along the login shell's PATH, a failing exit status and stopping. Refusals are compared
 * as text, so the wording of the error descriptions is part of what is checked.
 */
#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"
#include "NimbraCoreTests/Scanners/Developer/Xcode/XcodeTestSupport.h"

#include <gtest/gtest.h>

#include <future>

using namespace std::chrono_literals;
using namespace XcodeTests;
using X = XcodeCacheCleaner;

namespace {

const FileURL xcrun = FileURL::fromPath(QStringLiteral("/opt/dev/bin/xcrun"));

// Records every run and answers with exit status 0 and `output`.
struct RecordingRun {
    // Shared because the runner lambda keeps its own copy of the pointer: tools made by one
    // RecordingRun all write to this vector, and it stays alive as long as one of them does.
    std::shared_ptr<std::vector<ProcessRunOptions>> runs = std::make_shared<std::vector<ProcessRunOptions>>();

    SimulatorTool tool(std::optional<FileURL> found = xcrun, QString output = {}) const
    {
        // The locator gives the same answer at each call; `std::nullopt` stands for a machine
        // without xcrun.
        return SimulatorTool([found] { return found; },
                             [runs = runs, output](const ProcessRunOptions& options, std::stop_token) {
                                 runs->push_back(options);
                                 return ProcessOutput{0, output, {}};
                             });
    }
};

std::vector<std::string> words(const QStringList& list)
{
    std::vector<std::string> result;
    for (const QString& word : list)
        result.push_back(word.toStdString());
    return result;
}

// Turns the two expected error types into their description. A call that returns yields a marker
// that equals no expected message, and an exception of another type leaves the helper and fails
// the test.
QString failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ProcessRunnerError& error) {
        return error.errorDescription();
    } catch (const SafetyViolationError& error) {
        return error.errorDescription();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

TEST(SimulatorTool, EachCommandRunsXcrunWithItsArgumentsAndTimeLimitInTheProgramsEnvironment)
{
    RecordingRun recording;
    const SimulatorTool tool = recording.tool(xcrun, R"({"devices":{}})");
    struct Case {
        std::function<void()> call;
        QStringList arguments;
        double seconds;
    };
    // Listings get 10 or 15 seconds, commands that change a device or runtime 60 to 180.
    const std::vector<Case> cases{
        {[&] { (void)X::runSimctlList(tool); }, {"simctl", "list", "devices", "unavailable", "-j"}, 10},
        {[&] { (void)X::runSimctlAvailableList(tool); }, {"simctl", "list", "devices", "available", "-j"}, 15},
        {[&] { (void)X::runSimctlRuntimeList(tool); }, {"simctl", "runtime", "list", "-j"}, 15},
        {[&] { (void)X::runSimctlDeleteDevice(tool, oldPhone); }, {"simctl", "delete", oldPhone}, 60},
        {[&] { (void)X::runSimctlEraseDevice(tool, iPhone15); }, {"simctl", "erase", iPhone15}, 120},
        {[&] { (void)X::runSimctlRuntimeDelete(tool, iOS17); }, {"simctl", "runtime", "delete", iOS17}, 180},
    };
    for (const Case& c : cases) {
        // Clearing first makes `front()` the run of this case, and the ASSERT keeps `front()` from
        // being called on an empty vector when nothing ran.
        recording.runs->clear();
        c.call();
        ASSERT_EQ(recording.runs->size(), 1u) << c.arguments.join(' ').toStdString();
        const ProcessRunOptions& run = recording.runs->front();
        EXPECT_EQ(run.executableURL, xcrun);
        EXPECT_EQ(run.arguments, words(c.arguments));
        EXPECT_EQ(run.timeout.count(), c.seconds) << c.arguments.join(' ').toStdString();
        // No login PATH, replaced environment, removed key or working directory: the child gets
        // what the program itself has.
        EXPECT_FALSE(run.injectLoginPath);
        EXPECT_FALSE(run.environment);
        EXPECT_TRUE(run.removingEnvironmentKeys.empty());
        EXPECT_FALSE(run.currentDirectoryURL);
    }
    EXPECT_EQ(X::runSimctlList(tool), QByteArray(R"({"devices":{}})")) << "a listing is the tool's output";
}

TEST(SimulatorTool, WithoutXcrunListingsAreEmptyAndActionsFailWithoutRunning)
{
    RecordingRun recording;
    const SimulatorTool missing = recording.tool(std::nullopt);
    // A missing tool means there is nothing to list, so listings answer with empty JSON of the
    // shape their parser reads, while the actions below must throw, because returning would look
    // like a removal that worked.
    EXPECT_EQ(X::runSimctlList(missing), QByteArray(R"({"devices":{}})"));
    EXPECT_EQ(X::runSimctlAvailableList(missing), QByteArray(R"({"devices":{}})"));
    EXPECT_EQ(X::runSimctlRuntimeList(missing), QByteArray("{}"));
    EXPECT_EQ(failureOf([&] { (void)X::runSimctlDeleteDevice(missing, oldPhone); }),
              "Cannot start xcrun simctl: Invalid argument");
    EXPECT_EQ(failureOf([&] { (void)X::runSimctlEraseDevice(missing, iPhone15); }),
              "Cannot start xcrun simctl: No such file or directory");
    EXPECT_EQ(failureOf([&] { (void)X::runSimctlRuntimeDelete(missing, iOS17); }),
              "Cannot start xcrun simctl: No such file or directory");

    // With xcrun present the identifier alone causes the refusal: `--set` would be read as an
    // option, `all` would make simctl erase each simulator, and a trailing space makes the
    // runtime's identifier no plain UUID.
    const SimulatorTool present = recording.tool();
    EXPECT_EQ(failureOf([&] { (void)X::runSimctlDeleteDevice(present, "--set"); }),
              "Cannot start xcrun simctl: Invalid argument");
    EXPECT_EQ(failureOf([&] { (void)X::runSimctlEraseDevice(present, "all"); }),
              "Kept by the safety rules: /Library/Developer/CoreSimulator");
    EXPECT_EQ(failureOf([&] { (void)X::runSimctlRuntimeDelete(present, iOS17 + " "); }),
              "Kept by the safety rules: /System/Library/AssetsV2");
    // Both tools write to the same list, so this covers every call above.
    EXPECT_TRUE(recording.runs->empty());
}

TEST(SimulatorTool, XcrunIsFoundAlongTheLoginShellPathAndAnswersFromItsListings)
{
    FixtureHome fixture;
    FakeXcrun fake(fixture);
    fake.answerListings(fixture.url());
    // Plays the login shell: it puts the fixture's bin folder first on PATH, then runs its second
    // argument through /bin/sh, as in `login -c command`. The script needs the execute bit set
    // below to be started.
    fixture.fileWithContents("shell/login", "#!/bin/sh\nPATH='" + fixture.native("bin")
                                                + ":/usr/bin:/bin'\nexport PATH\nexec /bin/sh -c \"$2\"\n");
    fixture.setMode("shell/login", 0755);
    LoginShellPathResolver resolver({[shell = fixture.url("shell/login")] { return std::optional(shell); },
                                     fixture.path(), ProcessRunner::live(), 20s});
    const SimulatorTool tool = SimulatorTool::alongPath(resolver);

    EXPECT_EQ(tool.locate(), fake.executable());
    EXPECT_EQ(X::runSimctlRuntimeList(tool), QByteArray(runtimeListing));
    EXPECT_EQ(X::parseUnavailableDevices(X::runSimctlList(tool))->size(), 2u);
    // A failing exit status is not thrown but handed back with its error text, so the caller must
    // look at `exitCode`.
    fake.fail({"simctl", "erase", iPhone15}, 149, "Unable to erase contents and settings in current state: Booted\n");
    const ProcessOutput erase = X::runSimctlEraseDevice(tool, iPhone15);
    EXPECT_EQ(erase.exitCode, 149);
    EXPECT_EQ(erase.stderrText, "Unable to erase contents and settings in current state: Booted\n");
    EXPECT_EQ(fake.calls(), (QStringList{"simctl runtime list -j", "simctl list devices unavailable -j",
                                         "simctl erase " + iPhone15}));

    // Mode 0777 lets anyone write to the file. The same tool object now finds nothing, so an
    // earlier successful lookup does not spare xcrun the check.
    fixture.setMode("bin/xcrun", 0777);
    EXPECT_EQ(tool.locate(), std::nullopt) << "an xcrun others may rewrite is not run";
    EXPECT_EQ(X::runSimctlList(tool), QByteArray(R"({"devices":{}})"));
}

TEST(SimulatorTool, StoppingEndsARunningRemoval)
{
    FixtureHome fixture;
    FakeXcrun fake(fixture);
    // The fake does not finish this command by itself, so a prompt end can only come from the stop
    // request.
    fake.hang({"simctl", "runtime", "delete", iOS17});
    std::stop_source stop;
    // The removal blocks, so it runs on its own thread. Each way it can end becomes a different
    // text, which tells a cancellation from another failure or a normal return.
    auto removal = std::async(std::launch::async, [&] {
        try {
            (void)X::runSimctlRuntimeDelete(fake.tool(), iOS17, stop.get_token());
        } catch (const CancellationError&) {
            return QStringLiteral("cancelled");
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("finished");
    });
    // Stopping before the start would only show that a stopped call does not begin; waiting makes
    // the request reach a running process.
    ASSERT_TRUE(fake.waitUntilStarted());
    stop.request_stop();
    EXPECT_EQ(removal.get(), "cancelled");
}
