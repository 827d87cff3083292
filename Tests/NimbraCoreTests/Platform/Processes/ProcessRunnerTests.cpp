#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Platform/Processes/ProcessSession.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/ProcessGroupProbe.h"
#include "TestSupport/TestPatience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using ProcessGroupProbe::groupEnds;
using ProcessGroupProbe::readPid;

namespace {

// Only a hang reaches a shell's default time-out; the tests of time-outs set their own.
constexpr std::chrono::milliseconds patience{TestPatience::processMilliseconds};

ProcessRunOptions shell(const std::string& script, std::chrono::duration<double> timeout = patience)
{
    ProcessRunOptions options;
    options.executableURL = FileURL::fromPath("/bin/sh");
    options.arguments = {"-c", script};
    options.timeout = timeout;
    return options;
}

ProcessOutput run(const ProcessRunOptions& options, std::stop_token stop = {})
{
    return ProcessRunner::run(options, std::move(stop), [] { return QStringLiteral("/login/bin"); });
}

ProcessRunnerError runError(const ProcessRunOptions& options, std::stop_token stop = {})
{
    try {
        run(options, std::move(stop));
    } catch (const ProcessRunnerError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a ProcessRunnerError";
    return ProcessRunnerError::spawnFailed({}, 0);
}

// The leader has ended and waits, unreaped, for its parent.
bool isZombie(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Until the condition holds (a hang ends at the tests' patience).
template <class Condition>
void waitBriefly(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
}

// The end of the program in a child process (ending every group has no way back): a tool started
// without a stop token and one that ignores SIGTERM are gone when endAllGroups returns, their runs
// end as cancelled, and no tool starts afterwards. The exit code counts what went wrong.
[[noreturn]] void endAllGroupsAndExit()
{
    int problems = 0;
    {
        FixtureHome home;
        const FileURL plain = home.url("plain");
        const FileURL stubborn = home.url("stubborn");
        std::atomic<int> cancelled = 0;
        const auto start = [&cancelled](const std::string& script) {
            return std::thread([&cancelled, script] {
                try {
                    run(shell(script, 600s));
                } catch (const CancellationError&) {
                    ++cancelled;
                }
            });
        };
        std::thread first = start("echo $$ > " + plain.native() + "; sleep 600 & sleep 600");
        std::thread second = start("trap '' TERM; echo $$ > " + stubborn.native() + "; sleep 600 & sleep 600");
        waitBriefly([&] { return readPid(plain) > 0 && readPid(stubborn) > 0; });
        ProcessSession::endAllGroups();
        first.join();
        second.join();
        problems += cancelled != 2;
        for (const FileURL& file : {plain, stubborn})
            problems += !groupEnds(readPid(file));
        try {
            run(shell("true"));
            ++problems;
        } catch (const CancellationError&) {
        }
    }
    std::_Exit(problems);
}

} // namespace

TEST(ProcessRunner, ReturnsExitCodeAndBothStreamsWhateverTheStatus)
{
    const ProcessOutput output = run(shell("printf out; printf err >&2; exit 3"));
    EXPECT_EQ(output.exitCode, 3);
    EXPECT_EQ(output.stdoutText, "out");
    EXPECT_EQ(output.stderrText, "err");
    EXPECT_FALSE(output.succeeded());

    EXPECT_EQ(run(shell("kill -KILL $$")).exitCode, 128 + SIGKILL) << "a signal from outside is no failure of run";
    EXPECT_TRUE(run(shell("true")).succeeded());
}

TEST(ProcessRunner, ChildSeesEndOfInputNoInheritedDescriptorAndItsFolder)
{
    FixtureHome home;
    const int leaked = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 0);
    const std::string fd = std::to_string(leaked);
    ProcessRunOptions options = shell("cat; test -e /proc/$$/fd/" + fd + " && echo leaked || echo clean; pwd", 5s);
    options.currentDirectoryURL = home.folder("work");
    const ProcessOutput output = run(options);
    ::close(leaked);
    EXPECT_EQ(output.stdoutText, "clean\n" + home.url("work").path() + "\n");

    // Without a folder the tool never starts in the program's own folder, which may be a project's.
    char* started = ::get_current_dir_name();
    ASSERT_NE(started, nullptr);
    ASSERT_EQ(::chdir(home.folder("project").c_str()), 0);
    const ProcessOutput unplaced = run(shell("pwd", 5s));
    EXPECT_EQ(::chdir(started), 0);
    ::free(started);
    EXPECT_EQ(unplaced.stdoutText, "/\n");
}

TEST(ProcessRunner, StartFailures)
{
    ProcessRunOptions missing;
    missing.executableURL = FileURL::fromPath("/nonexistent/tool");
    const ProcessRunnerError error = runError(missing);
    EXPECT_EQ(error.kind(), ProcessRunnerError::Case::spawnFailed);
    EXPECT_EQ(error.errorCode(), ENOENT);
    EXPECT_EQ(error.errorDescription(), "Cannot start /nonexistent/tool: " + QString::fromLocal8Bit(strerror(ENOENT)));

    ProcessRunOptions relative = shell("true");
    relative.executableURL = FileURL::fromPath("bin/sh");
    EXPECT_EQ(runError(relative).kind(), ProcessRunnerError::Case::spawnFailed) << "never run by a relative path";
}

TEST(ProcessRunner, TimeOutStopsTheWholeGroup)
{
    FixtureHome home;
    const FileURL pidFile = home.url("pid");
    // A shell that a loaded machine started too late to write its pid before the time-out shows
    // nothing of its group: it runs again with a longer time-out.
    for (std::chrono::duration<double> timeout = 1s; timeout <= 64s; timeout *= 2) {
        ::unlink(pidFile.c_str());
        const ProcessRunnerError error = runError(shell("echo $$ > " + pidFile.native() + "; sleep 600 & sleep 600", timeout));
        EXPECT_EQ(error.kind(), ProcessRunnerError::Case::timedOut);
        EXPECT_EQ(error.seconds(), timeout.count());
        EXPECT_EQ(error.errorDescription(), "/bin/sh timed out after " + QString::number(timeout.count(), 'f', 1) + "s");
        if (readPid(pidFile) <= 0)
            continue;
        EXPECT_TRUE(groupEnds(readPid(pidFile)));
        return;
    }
    FAIL() << "the shell never wrote its pid within a minute";
}

TEST(ProcessRunner, GroupThatIgnoresTermIsKilledAfterGrace)
{
    FixtureHome home;
    const FileURL pidFile = home.url("pid");
    const std::string script = "trap '' TERM; echo $$ > " + pidFile.native() + "; sleep 30 & sleep 30; sleep 30";
    // The pid is written only once the trap is set. A shell that a loaded machine started too late
    // to set it before the time-out died of the SIGTERM, which shows nothing of the grace: it runs
    // again with a longer time-out.
    for (std::chrono::duration<double> timeout = 0.2s; timeout <= 60s; timeout *= 2) {
        ::unlink(pidFile.c_str());
        const auto started = std::chrono::steady_clock::now();
        const ProcessRunnerError error = runError(shell(script, timeout));
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(error.kind(), ProcessRunnerError::Case::timedOut);
        if (readPid(pidFile) <= 0)
            continue;
        EXPECT_GE(took, timeout + ProcessSession::killGrace) << "SIGKILL comes only after the grace";
        EXPECT_TRUE(groupEnds(readPid(pidFile)));
        return;
    }
    FAIL() << "the shell never set its trap within a minute";
}

TEST(ProcessRunner, CancellationStopsTheGroupAndKeepsTheFirstReason)
{
    std::stop_source early;
    early.request_stop();
    EXPECT_THROW(run(shell("sleep 30"), early.get_token()), CancellationError);

    FixtureHome home;
    const FileURL pidFile = home.url("pid");
    std::stop_source source;
    std::jthread canceller([&] {
        // Cancel once the child has started, however slowly a loaded machine gets there.
        waitBriefly([&] { return readPid(pidFile) > 0; });
        std::this_thread::sleep_for(50ms);
        source.request_stop();
    });
    EXPECT_THROW(run(shell("echo $$ > " + pidFile.native() + "; sleep 600"), source.get_token()), CancellationError);
    EXPECT_TRUE(groupEnds(readPid(pidFile)));

    // The child outlives its SIGTERM (it only notes it), so the stop lands after the time-out and
    // before the SIGKILL, however late a loaded machine delivers either.
    const FileURL termed = home.url("termed");
    std::stop_source late;
    std::atomic<bool> ended = false;
    std::jthread lateCanceller([&] {
        // A shell that the SIGTERM found before its trap ended the run without a note.
        waitBriefly([&] { return ended || ::access(termed.c_str(), F_OK) == 0; });
        late.request_stop();
    });
    const std::string notesTerm = "trap 'echo > " + termed.native() + "' TERM; while :; do sleep 0.1; done";
    EXPECT_EQ(runError(shell(notesTerm, 0.2s), late.get_token()).kind(), ProcessRunnerError::Case::timedOut)
        << "a cancellation after the time-out changes nothing";
    ended = true;
}

TEST(ProcessRunner, DescendantHoldingThePipeDelaysTheResultOnlyBriefly)
{
    const auto started = std::chrono::steady_clock::now();
    const ProcessOutput output = run(shell("sleep 30 & echo $!", 20s));
    const auto took = std::chrono::steady_clock::now() - started;
    const pid_t descendant = output.stdoutText.trimmed().toInt();
    ASSERT_GT(descendant, 0);
    EXPECT_EQ(::kill(descendant, 0), 0) << "the result must not wait for the descendant to end";
    ::kill(descendant, SIGKILL);
    EXPECT_EQ(output.exitCode, 0);
    EXPECT_GE(took, 2s) << "the pipes are read for the grace after the child's exit";
}

// A stop that comes once the tool itself has ended, while something it left behind still holds its
// output, ends what it left; the tool's own result stands.
TEST(ProcessRunner, StopAfterTheToolEndedEndsWhatItLeftAndKeepsItsResult)
{
    FixtureHome home;
    const FileURL pidFile = home.url("pid");
    std::stop_source source;
    std::atomic<bool> returned = false;
    std::atomic<bool> stoppedInTime = false;
    std::jthread canceller([&] {
        waitBriefly([&] { return readPid(pidFile) > 0; });
        waitBriefly([&] { return returned || isZombie(readPid(pidFile)); });
        stoppedInTime = !returned;
        source.request_stop();
    });
    const ProcessOutput output = run(shell("echo $$ > " + pidFile.native() + "; sleep 30 & echo done", 60s), source.get_token());
    returned = true;
    canceller.join();
    const pid_t group = readPid(pidFile);
    if (!stoppedInTime) {
        ::killpg(group, SIGKILL);
        GTEST_SKIP() << "the machine was too slow to stop within the grace after the tool's end";
    }
    EXPECT_EQ(output.exitCode, 0);
    EXPECT_EQ(output.stdoutText, "done\n");
    EXPECT_TRUE(groupEnds(group));
}

TEST(ProcessSessionDeathTest, EndingAllGroupsLeavesNoToolBehindAndStartsNoMore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endAllGroupsAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST(ProcessRunner, OutputIsCappedNearSixteenMebibytesAndDecodedWithReplacement)
{
    const ProcessOutput big = run(shell("head -c 20000000 /dev/zero; printf 'x\\377y' >&2", 60s));
    EXPECT_EQ(big.exitCode, 0) << "the child must not block on a full pipe";
    EXPECT_GE(big.stdoutText.size(), 16 * 1024 * 1024);
    EXPECT_LE(big.stdoutText.size(), 16 * 1024 * 1024 + 65536);
    EXPECT_EQ(big.stderrText, QString::fromUtf8("x\xEF\xBF\xBDy"));
}

// A streamed tool's output reaches the sink byte for byte, past the cap of run, and not the
// result; a sink that has enough ends the whole group, which is no failure; a stop still cancels.
TEST(ProcessRunner, StreamingHandsOverEveryByteAndEndsTheToolOnceTheSinkHasEnough)
{
    qint64 received = 0;
    QByteArray last;
    const ProcessOutput whole = ProcessRunner::stream(shell("head -c 20000000 /dev/zero; printf 'a\\377b'", 60s),
                                                      [&](QByteArrayView chunk) {
                                                          received += chunk.size();
                                                          last = (last + chunk.toByteArray()).right(3);
                                                          return true;
                                                      });
    EXPECT_EQ(whole.exitCode, 0);
    EXPECT_EQ(received, 20000003);
    EXPECT_EQ(last, QByteArray("a\377b")) << "bytes, not text";
    EXPECT_TRUE(whole.stdoutText.isEmpty());

    FixtureHome home;
    const FileURL pidFile = home.url("pid");
    qint64 seen = 0;
    bool enough = false;
    bool handedOverAfterwards = false;
    EXPECT_NO_THROW((void)ProcessRunner::stream(shell("echo $$ > " + pidFile.native() + "; sleep 300 & yes", 600s),
                                                [&](QByteArrayView chunk) {
                                                    handedOverAfterwards |= enough;
                                                    seen += chunk.size();
                                                    enough = seen >= 100000;
                                                    return !enough;
                                                }));
    EXPECT_TRUE(enough);
    EXPECT_FALSE(handedOverAfterwards);
    EXPECT_TRUE(groupEnds(readPid(pidFile)));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW((void)ProcessRunner::stream(shell("yes", 600s), [](QByteArrayView) { return true; }, stop.get_token()),
                 CancellationError);
}

TEST(ProcessRunner, ReapedBehindOurBackIsAFailureNotSuccess)
{
    // With SIGCHLD ignored the kernel reaps children itself, so their status is lost.
    struct sigaction ignore{};
    struct sigaction previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &previous);
    ProcessRunnerError error = ProcessRunnerError::spawnFailed({}, 0);
    bool threw = false;
    try {
        run(shell("exit 7"));
    } catch (const ProcessRunnerError& caught) {
        error = caught;
        threw = true;
    }
    sigaction(SIGCHLD, &previous, nullptr);
    ASSERT_TRUE(threw);
    EXPECT_EQ(error.kind(), ProcessRunnerError::Case::waitFailed);
    EXPECT_EQ(error.errorCode(), ECHILD);
}

TEST(ProcessRunner, EnvironmentAssembly)
{
    const ProcessEnvironment inherited{{"PATH", "/usr/bin:/bin"}, {"GIT_DIR", "/elsewhere"}, {"HOME", "/h"}};
    const auto login = [] { return QStringLiteral("/login/bin:/usr/bin"); };
    struct Case {
        const char* name;
        ProcessRunOptions options;
        ProcessEnvironment expected;
    };
    ProcessRunOptions injected;
    injected.injectLoginPath = true;
    ProcessRunOptions callerPath = injected;
    callerPath.environment = ProcessEnvironment{{"PATH", "/mine"}};
    ProcessRunOptions removed;
    removed.removingEnvironmentKeys = {"GIT_DIR", "ABSENT"};
    ProcessRunOptions removedThenSet = removed;
    removedThenSet.environment = ProcessEnvironment{{"GIT_DIR", "/checked"}};
    ProcessRunOptions relativePath;
    relativePath.environment = ProcessEnvironment{{"PATH", ":bin:/usr/bin:.:/bin:"}};
    ProcessRunOptions onlyRelative;
    onlyRelative.environment = ProcessEnvironment{{"PATH", ".:tools"}};
    const std::vector<Case> cases{
        {"plain", {}, inherited},
        {"login PATH injected", injected, {{"PATH", "/login/bin:/usr/bin"}, {"GIT_DIR", "/elsewhere"}, {"HOME", "/h"}}},
        {"caller PATH wins", callerPath, {{"PATH", "/mine"}, {"GIT_DIR", "/elsewhere"}, {"HOME", "/h"}}},
        {"key removed", removed, {{"PATH", "/usr/bin:/bin"}, {"HOME", "/h"}}},
        {"removed key set again", removedThenSet, {{"PATH", "/usr/bin:/bin"}, {"GIT_DIR", "/checked"}, {"HOME", "/h"}}},
        {"relative entries dropped", relativePath, {{"PATH", "/usr/bin:/bin"}, {"GIT_DIR", "/elsewhere"}, {"HOME", "/h"}}},
        {"nothing absolute left", onlyRelative, {{"GIT_DIR", "/elsewhere"}, {"HOME", "/h"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessRunner::assembleEnvironment(inherited, c.options, login), c.expected) << c.name;
}

TEST(ProcessRunner, ChildReceivesTheAssembledEnvironment)
{
    ::setenv("KORVANE_TEST_REMOVED", "1", 1);
    ProcessRunOptions options = shell("echo \"$PATH|${KORVANE_TEST_REMOVED-unset}|$KORVANE_TEST_SET\"");
    options.injectLoginPath = true;
    options.removingEnvironmentKeys = {"KORVANE_TEST_REMOVED"};
    options.environment = ProcessEnvironment{{"KORVANE_TEST_SET", "yes"}};
    EXPECT_EQ(run(options).stdoutText, "/login/bin|unset|yes\n");
    ::unsetenv("KORVANE_TEST_REMOVED");
}

TEST(ProcessRunnerError, SecondsPrintAsShortestDecimal)
{
    EXPECT_EQ(ProcessRunnerError::formatSeconds(5), "5.0");
    EXPECT_EQ(ProcessRunnerError::formatSeconds(0.25), "0.25");
    EXPECT_EQ(ProcessRunnerError::formatSeconds(60), "60.0");
    EXPECT_EQ(ProcessRunnerError::timedOut("/usr/bin/git", 1.5).errorDescription(), "/usr/bin/git timed out after 1.5s");
}
