/*
 * Runs DockerCleanupDriver against a scripted docker and systemctl, with an ordinary file as the
 * disk image, then compares both the reported outcome and the commands that were issued. A full
 * run checks for a host override and for the image, asks the daemon for its version, starts Docker
 * Desktop if it is silent, lists volumes, prunes, trims, lists volumes again and quits what it
 * started. Tests that loop over scripted failures build a new FixtureHome and FakeDockerTool for
 * each case, so answers and call logs do not carry over. Others share the fixture's home and
 * docker, where the call log accumulates.
 */
#include "NimbraCoreTests/Scanners/Containers/DockerTestSupport.h"

#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"

#include <QRegularExpression>

using namespace std::chrono_literals;
using CleanerTests::blocksOf;

namespace {

// The trailing space lets a command be appended directly when an expected call is spelled out.
const QString desktopContext = "--context desktop-linux ";
const QString trimImage = DockerCommands::trimImage;

// Container names hold a fresh UUID on each run, 32 hex digits and 4 hyphens making 36 characters,
// so they are replaced by a fixed word before calls are compared. The list is taken by value,
// which leaves the caller's copy unchanged.
QStringList withoutContainerNames(QStringList calls)
{
    for (QString& call : calls)
        call.replace(QRegularExpression("nimbra-fstrim-[0-9a-f-]{36}"), "<trim>");
    return calls;
}

} // namespace

TEST_F(DockerDriverTest, RefusesBeforeAnyWorkWhenDockerWouldTalkToAnotherDaemonOrTheImageIsMissing)
{
    struct Case {
        const char* name;
        ProcessEnvironment environment;
        bool image;
        QString failure;
    };
    const QString hostText = "DOCKER_HOST is set, so the target daemon is not a local runtime. Refusing to prune.";
    // Order matters here: desktopImage() creates the file in the shared home, so the one case with
    // an image has to come last. The first case has both problems and must report the host, which
    // shows that check runs first. An empty DOCKER_HOST counts as not set.
    const std::vector<Case> cases{
        {"host set, no image", {{"DOCKER_HOST", "tcp://ci:2375"}}, false, hostText},
        {"no image", {}, false, "Docker.raw was not found."},
        {"empty host, no image", {{"DOCKER_HOST", ""}}, false, "Docker.raw was not found."},
        {"host set, image present", {{"DOCKER_HOST", "ssh://box"}}, true, hostText},
    };
    for (const Case& c : cases) {
        if (c.image)
            desktopImage();
        const auto result = driver(c.environment).executeCleanup(nullptr);
        ASSERT_EQ(result.itemOutcomes.size(), 1u) << c.name;
        const CleanupItemOutcome& item = result.itemOutcomes.front();
        EXPECT_EQ(item.status, OutcomeStatus::failed) << c.name;
        EXPECT_EQ(item.message, c.failure) << c.name;
        EXPECT_EQ(item.reclaimedBytes, 0) << c.name;
        // No candidate was passed in, so there is no identifier to report back.
        EXPECT_EQ(item.candidateID, std::nullopt) << c.name;
        // The item still names the default image location, even when no file is there.
        EXPECT_EQ(item.url, home.appendingNative(DockerRawLocator::linuxDefaultRelative)) << c.name;
        // Zero even in the case where the image exists: the refusal comes before anything is
        // measured.
        EXPECT_EQ(result.outcome.beforeBytes, 0) << c.name;
        EXPECT_TRUE(docker.calls().isEmpty()) << c.name;
        EXPECT_TRUE(docker.systemctlCalls().isEmpty()) << c.name;
    }
}

TEST_F(DockerDriverTest, AnsweringDesktopIsPrunedTrimmedCheckedAndLeftRunning)
{
    const FileURL image = desktopImage();
    // Measured before the run, because the scripted trim changes the file.
    const std::int64_t before = blocksOf(image);
    docker.daemonAnswers("desktop-linux");
    // The two listings differ in order and the second has one more volume. The check therefore has
    // to ask whether each earlier volume is still there, not whether the two texts are equal.
    volumes("db-data\ncache\n", "cache\ndb-data\nnew-after-prune\n");
    // The last field makes the fake trim empty the image, which is what brings afterBytes to 0 and
    // the reclaimed figure to the full earlier size.
    docker.answer("fstrim", {0, "/: 1.2 GiB trimmed\n", "", false, emptying(image)});
    // Set in the test's own environment to prove that it does not reach docker; the loop over
    // recorded environments below checks this.
    ScopedEnvironment context("DOCKER_CONTEXT", QByteArray("remote"));
    bool handlerCalled = false;

    const auto result = driver().executeCleanup([&] { return handlerCalled = true; });

    const DockerCleanupOutcome& outcome = result.outcome;
    EXPECT_TRUE(outcome.pruneSucceeded);
    EXPECT_TRUE(outcome.fstrimRan);
    EXPECT_EQ(outcome.volumesPreserved, true) << "a volume that only shows up afterwards does not matter";
    EXPECT_FALSE(outcome.startedDocker);
    EXPECT_FALSE(outcome.quitDocker);
    EXPECT_TRUE(outcome.warnings.isEmpty());
    EXPECT_FALSE(handlerCalled) << "an application that was already answering is left as it was";
    EXPECT_EQ(outcome.beforeBytes, before);
    EXPECT_EQ(outcome.afterBytes, 0);
    const CleanupItemOutcome& item = result.itemOutcomes.front();
    EXPECT_EQ(item.status, OutcomeStatus::succeeded);
    EXPECT_EQ(item.message, std::nullopt);
    EXPECT_EQ(item.reclaimedBytes, before);
    EXPECT_EQ(item.displayName, "Docker Desktop disk image");
    EXPECT_EQ(item.url, image);

    // The whole sequence is compared because order carries meaning: the volume listings must
    // enclose both prunes, and the image must be inspected before it is run with privileges. The
    // container is removed by name even though it was started with --rm.
    EXPECT_EQ(withoutContainerNames(docker.calls()),
              (QStringList{desktopContext + "info --format {{.ServerVersion}}", desktopContext + "volume ls -q",
                           desktopContext + "system prune -af", desktopContext + "builder prune -af",
                           desktopContext + "image inspect --format {{json .RepoDigests}} " + trimImage,
                           desktopContext + "run --rm --pull=never --privileged --pid=host --name <trim> " + trimImage
                               + " nsenter -t 1 -m -u -n -i fstrim -av",
                           desktopContext + "rm -f <trim>", desktopContext + "volume ls -q"}))
        << "the image was present, so it is neither pulled nor removed";
    for (const QString& environment : docker.environments())
        EXPECT_TRUE(environment.startsWith("context=unset host=unset ")) << environment.toStdString();
    EXPECT_TRUE(docker.systemctlCalls().isEmpty());
}

TEST_F(DockerDriverTest, SilentDesktopIsStartedAndQuitAgain)
{
    struct Case {
        const char* name;
        std::optional<bool> handlerAnswer; // none: no handler
        QStringList systemctl;
    };
    // An accepted handler takes over the quitting, so systemctl must not be asked to stop the
    // service as well. Without a handler, or after a refusal, the stop command is the fallback.
    const std::vector<Case> cases{
        {"no handler", std::nullopt, {"--user start docker-desktop", "--user stop docker-desktop"}},
        {"handler refused", false, {"--user start docker-desktop", "--user stop docker-desktop"}},
        {"handler accepted", true, {"--user start docker-desktop"}},
    };
    for (const Case& c : cases) {
        FixtureHome other;
        FakeDockerTool tool(other);
        other.file(QStringLiteral("home/") + DockerRawLocator::linuxDefaultRelative, 4096);
        // The last argument is which call the answer applies to. Calls one and two fail, so
        // Desktop is found silent, is started, is still silent once and answers on the third call.
        tool.answer("info", {1, "", FakeDockerTool::notRunning}, "desktop-linux", 1);
        tool.answer("info", {1, "", FakeDockerTool::notRunning}, "desktop-linux", 2);
        tool.daemonAnswers("desktop-linux");
        std::atomic<int> handlerCalls{0};
        std::atomic<bool> quitting{false};
        // Stands for the list of running programs. The back end disappears only once the handler
        // has accepted or the stop command has been recorded, so the driver can see the quit
        // complete in every case.
        auto deps = tool.dependencies({}, [&] {
            return quitting || tool.systemctlCalls().contains("--user stop docker-desktop") ? QSet<QString>()
                                                                                             : QSet<QString>{backend};
        });
        // Keeps the waits between polls short, since this run has to poll more than once.
        deps.pollInterval = 10ms;
        // Stays empty in the first case, which is how a caller without a handler looks to the
        // driver.
        DockerCleanupDriver::QuitHandler handler;
        if (c.handlerAnswer)
            handler = [&, answer = *c.handlerAnswer] {
                ++handlerCalls;
                // An accepting handler makes the back end vanish, as a real quit would. A refusing
                // one leaves it listed, so the driver has to act itself.
                quitting = answer;
                return answer;
            };
        const auto result = DockerCleanupDriver(other.url("home"), deps).executeCleanup(handler);
        EXPECT_TRUE(result.outcome.startedDocker) << c.name;
        EXPECT_TRUE(result.outcome.quitDocker) << c.name;
        EXPECT_TRUE(result.outcome.pruneSucceeded) << c.name;
        EXPECT_EQ(result.itemOutcomes.front().status, OutcomeStatus::succeeded) << c.name;
        EXPECT_EQ(tool.systemctlCalls(), c.systemctl) << c.name;
        EXPECT_EQ(handlerCalls, c.handlerAnswer ? 1 : 0) << c.name;
    }
}

TEST_F(DockerDriverTest, DesktopThatNeverAnswersFailsAndIsStillQuit)
{
    desktopImage();
    // The back end stays listed throughout, so neither round can ever see the quit succeed.
    setRunning({backend, "/usr/bin/bash"});
    // The first round has a docker that reports no daemon, the second has no docker executable at
    // all. Both must end in the same readiness failure.
    for (const bool withoutDocker : {false, true}) {
        auto deps = dependencies();
        if (withoutDocker) {
            DockerCleanupDependencies::LiveOptions none;
            // With nothing resolved, each run call fails with cliNotFound before a process starts.
            // The driver has to treat that like a daemon that is not ready yet.
            none.resolveDocker = [] { return std::optional<FileURL>(); };
            deps.run = DockerCleanupDependencies::live(none).run;
        } else {
            docker.answer("info", {1, "", FakeDockerTool::notRunning});
        }
        const auto result = driver(deps).executeCleanup(nullptr);
        EXPECT_TRUE(result.outcome.startedDocker);
        EXPECT_FALSE(result.outcome.quitDocker) << "the back end never went away";
        EXPECT_FALSE(result.outcome.pruneSucceeded);
        EXPECT_EQ(result.outcome.warnings, QStringList{"Docker processes were still running after 30s."});
        const CleanupItemOutcome& item = result.itemOutcomes.front();
        EXPECT_EQ(item.status, OutcomeStatus::failed);
        EXPECT_EQ(item.message, "Docker Desktop did not become ready in time.") << "warnings are not repeated";
        // Both rounds write to the same log, so the count is 1 after the first and 2 after the
        // second.
        EXPECT_EQ(docker.systemctlCalls().count("--user stop docker-desktop"), withoutDocker ? 2 : 1);
    }
    // A daemon that never answered must not have been asked to prune anything, in either round.
    EXPECT_FALSE(docker.calls().filter("prune").size());
}

TEST_F(DockerDriverTest, FailuresThatEndThePrune)
{
    struct Case {
        const char* name;
        QString command;
        QString failure;
        bool pruned;
    };
    // The first case stops before anything is deleted: without a list of volumes from beforehand,
    // a later loss could not be noticed. Docker's error text is passed on unchanged, including its
    // final newline.
    const std::vector<Case> cases{
        {"first volume listing", "volumes", "docker volume ls failed: Error response from daemon: busy\n", false},
        {"system prune", "system-prune", "docker system prune failed: Error response from daemon: busy\n", false},
    };
    for (const Case& c : cases) {
        FixtureHome other;
        FakeDockerTool tool(other);
        const FileURL image = other.file(QStringLiteral("home/") + DockerRawLocator::linuxDefaultRelative, 8192);
        tool.daemonAnswers("desktop-linux");
        tool.answer(c.command, {1, "", "Error response from daemon: busy\n"});
        const auto result = DockerCleanupDriver(other.url("home"), tool.dependencies()).executeCleanup(nullptr);
        EXPECT_EQ(result.outcome.failure, c.failure) << c.name;
        EXPECT_EQ(result.outcome.pruneSucceeded, c.pruned) << c.name;
        // No value means the check was not made, which differs from false, a volume found missing.
        // In the second case the first listing succeeded, yet the failed prune ends the run before
        // a comparison.
        EXPECT_EQ(result.outcome.volumesPreserved, std::nullopt) << c.name;
        EXPECT_EQ(result.itemOutcomes.front().status, OutcomeStatus::failed) << c.name;
        EXPECT_EQ(result.outcome.beforeBytes, blocksOf(image)) << c.name;
        // The image is measured again after a failure too, so the figures show nothing reclaimed
        // instead of a misleading zero size.
        EXPECT_EQ(result.outcome.afterBytes, blocksOf(image)) << c.name;
        EXPECT_TRUE(tool.calls().filter("builder").isEmpty()) << c.name;
        EXPECT_TRUE(tool.calls().filter("fstrim").isEmpty()) << c.name;
    }
}

TEST_F(DockerDriverTest, ProblemsThatOnlyWarn)
{
    struct Case {
        const char* name;
        // A key may end in a dot and a number to script only that call of the command; without one
        // the answer holds for every call.
        std::vector<std::pair<QString, FakeDockerTool::Answer>> answers;
        QStringList warnings;
        bool trimmed;
        std::optional<bool> volumesPreserved;
        bool imageRemoved;
    };
    const FakeDockerTool::Answer failed{1, "", "no route to host\n"};
    // The cases cover each step after the system prune. None of them may turn the result into a
    // failure, since the prune itself has already succeeded.
    const std::vector<Case> cases{
        {"builder prune fails", {{"builder-prune", failed}}, {"builder prune failed: no route to host\n"}, true, true, false},
        {"offline without the image",
         {{"image-inspect", failed}, {"pull", failed}},
         {"alpine could not be pulled (offline?). Pruned, but Docker.raw was not trimmed."},
         false, true, false},
        {"image pulled for the trim", {{"image-inspect.1", failed}}, {}, true, true, true},
        {"pulled image is not the pinned one",
         {{"image-inspect.1", failed}, {"image-inspect.2", {0, "[\"alpine@sha256:" + std::string(64, 'b') + "\"]\n", ""}}},
         {"The trim image does not match its pinned digest. Pruned, but Docker.raw was not trimmed."},
         false, true, true},
        {"local image is not the pinned one",
         {{"image-inspect", {0, "[]\n", ""}}},
         {"The trim image does not match its pinned digest. Pruned, but Docker.raw was not trimmed."},
         false, true, false},
        {"trim fails", {{"fstrim", failed}}, {"fstrim failed: no route to host\n"}, false, true, false},
        {"a volume disappeared",
         {{"volumes.1", {0, "db-data\ncache\n", ""}}, {"volumes.2", {0, "cache\n", ""}}},
         {"A Docker volume is missing after cleanup."},
         true, false, false},
        {"second volume listing fails",
         {{"volumes.1", {0, "db-data\n", ""}}, {"volumes.2", failed}},
         {"The volume check did not run: docker volume ls failed: no route to host\n"},
         true, std::nullopt, false},
        {"several, in order",
         {{"builder-prune", failed}, {"fstrim", failed}},
         {"builder prune failed: no route to host\n", "fstrim failed: no route to host\n"},
         false, true, false},
    };
    for (const Case& c : cases) {
        FixtureHome other;
        FakeDockerTool tool(other);
        other.file(QStringLiteral("home/") + DockerRawLocator::linuxDefaultRelative, 4096);
        tool.daemonAnswers("desktop-linux");
        for (const auto& [command, answer] : c.answers) {
            // For "image-inspect.1" the dot is at 13, giving the command "image-inspect" and call
            // 1. For "fstrim" the index is -1: left(-1) returns the whole string, and call number
            // 0 means every call.
            const qsizetype dot = command.indexOf('.');
            tool.answer(command.left(dot), answer, {}, dot < 0 ? 0 : command.mid(dot + 1).toInt());
        }
        const auto result = DockerCleanupDriver(other.url("home"), tool.dependencies()).executeCleanup(nullptr);
        EXPECT_EQ(result.outcome.warnings, c.warnings) << c.name;
        EXPECT_EQ(result.outcome.fstrimRan, c.trimmed) << c.name;
        // Three results are possible: true, false when an earlier volume is gone, and no value
        // when the second listing failed.
        EXPECT_EQ(result.outcome.volumesPreserved, c.volumesPreserved) << c.name;
        EXPECT_TRUE(result.outcome.pruneSucceeded) << c.name;
        const CleanupItemOutcome& item = result.itemOutcomes.front();
        EXPECT_EQ(item.status, OutcomeStatus::succeeded) << c.name;
        EXPECT_EQ(item.message, c.warnings.isEmpty() ? std::nullopt : std::optional(c.warnings.join('\n'))) << c.name;
        // Only an image this run pulled is removed, even if it then fails the digest check. One
        // that was there before stays, whatever the trim did.
        EXPECT_EQ(tool.calls().contains(desktopContext + "rmi " + trimImage), c.imageRemoved) << c.name;
        // Taken from the recorded calls rather than from the outcome, because a trim that started
        // and failed still leaves a container to remove, while a rejected image never creates one.
        const bool trimStarted = !tool.calls().filter(" run --rm ").isEmpty();
        EXPECT_EQ(tool.calls().filter(" rm -f nimbra-fstrim-").size(), trimStarted ? 1 : 0) << c.name;
    }
}

// An image named by a tag is whatever that tag means today: the trim runs nothing but an image
// pinned by digest, whichever image a preference names.
TEST_F(DockerDriverTest, ATrimImageNamedByATagIsNeverRun)
{
    desktopImage();
    docker.daemonAnswers("desktop-linux");
    auto deps = dependencies();
    // A tag can be moved to another image at any time, so it gives nothing to compare a digest
    // with.
    deps.trimImage = QStringLiteral("alpine:latest");
    const auto result = driver(deps).executeCleanup(nullptr);
    EXPECT_EQ(result.outcome.warnings,
              QStringList{"The trim image is not pinned by digest. Pruned, but Docker.raw was not trimmed."});
    EXPECT_FALSE(result.outcome.fstrimRan);
    // The image must not even be inspected or pulled. The prune commands contain none of these
    // words between spaces, so they do not disturb the check.
    EXPECT_TRUE(docker.calls().filter(QRegularExpression(" (image|pull|run|rmi) ")).isEmpty()) << docker.calls().join('\n').toStdString();
}

TEST_F(DockerDriverTest, TrimThatRunsTooLongIsInterruptedAndLeavesNoProcess)
{
    desktopImage();
    docker.daemonAnswers("desktop-linux");
    // The last field makes the fake command hang instead of returning, so only the time limit can
    // end it.
    docker.answer("fstrim", {0, "", "", true});
    const auto result = driver(capped(dependencies(), "fstrim", 1s)).executeCleanup(nullptr);
    EXPECT_EQ(result.outcome.warnings, QStringList{"fstrim was interrupted."});
    EXPECT_FALSE(result.outcome.fstrimRan);
    EXPECT_EQ(result.itemOutcomes.front().status, OutcomeStatus::succeeded);
    // Ending the docker client does not end the container it started, so the container has to be
    // removed by name as a separate step.
    EXPECT_EQ(docker.calls().filter(" rm -f nimbra-fstrim-").size(), 1);
    const auto trimProcess = docker.hungProcess("fstrim");
    ASSERT_TRUE(trimProcess);
    // The process may take a moment to disappear after it is killed, so the check allows a short
    // wait.
    EXPECT_TRUE(endsSoon(*trimProcess));
}

TEST_F(DockerDriverTest, CancelledCleanupStillRemovesItsContainerAndQuitsWhatItStarted)
{
    struct Case {
        const char* name;
        QString hangingCommand;
        bool trimStarted;
    };
    // The two cases stop the run on either side of the trim's start. Only the second has a
    // container and a pulled image to take away.
    for (const Case& c : {Case{"during the system prune", "system-prune", false}, Case{"during the trim", "fstrim", true}}) {
        FixtureHome other;
        FakeDockerTool tool(other);
        const FileURL image = other.file(QStringLiteral("home/") + DockerRawLocator::linuxDefaultRelative, 4096);
        // One failed answer makes the driver start Desktop itself, which is what obliges it to
        // quit Desktop after the cancellation.
        tool.answer("info", {1, "", FakeDockerTool::notRunning}, "desktop-linux", 1);
        tool.daemonAnswers("desktop-linux");
        // The first inspection finds no image, so this run pulls it and later has to remove it.
        tool.answer("image-inspect", {1, "", "No such image\n"}, {}, 1);
        tool.answer(c.hangingCommand, {0, "", "", true});
        auto deps = tool.dependencies();
        deps.pollInterval = 10ms;
        // Cancels only once the hanging process exists, so the stop arrives in the middle of that
        // command and not before it.
        const StopWhen cancel([&] { return tool.hungProcess(c.hangingCommand).has_value(); });

        const auto result = DockerCleanupDriver(other.url("home"), deps).executeCleanup(nullptr, cancel.token());

        EXPECT_EQ(result.outcome.failure, "Cancelled") << c.name;
        EXPECT_EQ(result.itemOutcomes.front().status, OutcomeStatus::failed) << c.name;
        // The stop command is issued after cancellation was requested, so the cancelled token must
        // not hold back this last step.
        EXPECT_EQ(tool.systemctlCalls(), (QStringList{"--user start docker-desktop", "--user stop docker-desktop"}))
            << c.name;
        EXPECT_TRUE(result.outcome.quitDocker) << c.name;
        // The size is still measured at the end, so a cancelled run reports real figures.
        EXPECT_EQ(result.outcome.afterBytes, blocksOf(image)) << c.name;
        EXPECT_EQ(tool.calls().filter(" rm -f nimbra-fstrim-").size(), c.trimStarted ? 1 : 0) << c.name;
        EXPECT_EQ(tool.calls().contains(desktopContext + "rmi " + trimImage), c.trimStarted)
            << c.name << ": the image this run pulled goes again";
        const auto hung = tool.hungProcess(c.hangingCommand);
        ASSERT_TRUE(hung) << c.name;
        EXPECT_TRUE(endsSoon(*hung)) << c.name;
    }
}

TEST_F(DockerDriverTest, OtherRuntimesNeverTouchTheDesktopApplication)
{
    desktopImage();
    colimaDisk("colima");
    // Only the colima context is scripted as answering here; the desktop daemon is added further
    // down for the second run.
    docker.daemonAnswers("colima");
    bool handlerCalled = false;
    CleanupCandidate colima = CleanerTests::itemAt(home, CleanupCategoryKind::docker);
    // The clean-up action names the runtime, and with it the docker context that the commands
    // address.
    colima.cliAction = CliCleanupAction::containerRuntimePrune(ContainerRuntimeKind::colima("default"));
    const auto result = driver().executeCleanup(colima, [&] { return handlerCalled = true; });
    EXPECT_EQ(result.itemOutcomes.front().displayName, "Colima disk image");
    EXPECT_FALSE(handlerCalled);
    // Touching the desktop context or its service would affect an application the user did not
    // choose.
    EXPECT_TRUE(docker.calls().filter("desktop-linux").isEmpty());
    EXPECT_TRUE(docker.systemctlCalls().isEmpty());

    // The copy differs only in its action, so the changed display name shows that the runtime is
    // taken from the action and not from the category or the path.
    CleanupCandidate desktop = colima;
    desktop.cliAction = CliCleanupAction::containerRuntimePrune(ContainerRuntimeKind::dockerDesktop());
    docker.daemonAnswers("desktop-linux");
    EXPECT_EQ(driver().executeCleanup(desktop, nullptr).itemOutcomes.front().displayName, "Docker Desktop disk image");
}
