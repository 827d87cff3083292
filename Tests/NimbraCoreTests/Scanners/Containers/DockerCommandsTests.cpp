/*
 * Checks the parts that the Docker clean-up is assembled from: the argument lists, the digest and
 * size parsers, the error texts and the functions that run docker and systemctl. The earlier tests
 * call plain functions with literal input. The dependency tests at the end use FakeDockerTool,
 * which records the calls and environment that reach it, or a counter in place of the process
 * runner. The expected command lines are written out in full, so a changed flag shows up here.
 */
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupDependencies.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupError.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupOutcome.h"
#include "NimbraCore/Scanners/Containers/DockerCommands.h"
#include "NimbraCore/Scanners/Containers/DockerDiskUsage.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FakeDockerTool.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(DockerCommands, EveryCommandNamesItsContextFirstAndKeepsVolumes)
{
    const QString trim = "nimbra-fstrim-0d9c3c1e-5a7b-4c52-9a51-1f7c8d2e3b4a";
    const QString image = DockerCommands::trimImage;
    // The trim commands take no context and are fixed to desktop-linux. In the trim itself,
    // --pid=host together with nsenter -t 1 enters the namespaces of the daemon machine's first
    // process, so fstrim sees that machine's mounts and not the container's.
    const std::vector<std::pair<QStringList, QString>> rows{
        {DockerCommands::infoArguments("colima-work"), "--context colima-work info --format {{.ServerVersion}}"},
        {DockerCommands::volumeListArguments("default"), "--context default volume ls -q"},
        {DockerCommands::systemPruneArguments("orbstack"), "--context orbstack system prune -af"},
        {DockerCommands::builderPruneArguments("colima"), "--context colima builder prune -af"},
        {DockerCommands::diskUsageArguments("default"), "--context default system df --format {{json .}}"},
        {DockerCommands::imageInspectArguments(image),
         "--context desktop-linux image inspect --format {{json .RepoDigests}} " + image},
        {DockerCommands::pullArguments(image), "--context desktop-linux pull " + image},
        {DockerCommands::fstrimArguments(trim, image),
         "--context desktop-linux run --rm --pull=never --privileged --pid=host --name " + trim + " " + image
             + " nsenter -t 1 -m -u -n -i fstrim -av"},
        {DockerCommands::removeContainerArguments(trim), "--context desktop-linux rm -f " + trim},
        {DockerCommands::removeImageArguments(image), "--context desktop-linux rmi " + image},
    };
    for (const auto& [arguments, expected] : rows) {
        EXPECT_EQ(arguments.join(' '), expected);
        // With --volumes a system prune would delete volumes too, and with them data that cannot
        // be rebuilt.
        EXPECT_FALSE(arguments.contains("--volumes")) << expected.toStdString();
    }
    // Joined text cannot show where one argument ends, so a context containing a space is checked
    // on the list itself.
    EXPECT_EQ(DockerCommands::infoArguments("a b").mid(0, 2), (QStringList{"--context", "a b"}))
        << "one argument, never split by a shell";
}

TEST(DockerCommands, TheTrimImageIsPinnedByDigestAndCheckedByIt)
{
    const QString digest = "sha256:" + QString(64, 'a');
    // Written out as a literal, so a change of image has to be made here deliberately as well.
    EXPECT_EQ(DockerCommands::pinnedDigest(DockerCommands::trimImage),
              "sha256:a8560b36e8b8210634f77d9f7f9efd7ffa463e380b75e2e74aff4511df3ef88c");
    // The port adds a colon before the digest, which must not be mistaken for the start of a tag.
    EXPECT_EQ(DockerCommands::pinnedDigest("registry.example:5000/tools/alpine@" + digest), digest);
    // Each sample breaks one rule: no digest, a leading dash that docker would read as an option,
    // 63 digits instead of 64, upper-case digits, and text after the digest. The final newline
    // matters because a pattern ending in $ would still accept it.
    for (const QString& unpinned : {QString("alpine:latest"), QString("alpine"), "-alpine@" + digest,
                                    "alpine@sha256:" + QString(63, 'a'), "alpine@sha256:" + QString(64, 'A'),
                                    "alpine@" + digest + " --privileged", "alpine@" + digest + "\n"})
        EXPECT_EQ(DockerCommands::pinnedDigest(unpinned), std::nullopt) << unpinned.toStdString();

    // One matching entry among several is enough. Only the digest is passed in, so the repository
    // name plays no part.
    EXPECT_TRUE(DockerCommands::repositoryDigestsHold("[\"other@sha256:1\",\"alpine@" + digest + "\"]\n", digest));
    EXPECT_FALSE(DockerCommands::repositoryDigestsHold("[\"alpine@sha256:" + QString(64, 'b') + "\"]", digest));
    EXPECT_FALSE(DockerCommands::repositoryDigestsHold("[]", digest)) << "an image only built or loaded here";
    EXPECT_FALSE(DockerCommands::repositoryDigestsHold("alpine@" + digest, digest)) << "not the listing asked for";
}

TEST(DockerCommands, TrimContainerNamesAreFreshLowerCaseUuids)
{
    // Anchored at both ends, so the braces that QUuid prints by default, or upper-case digits,
    // would not match.
    const QRegularExpression shape("^nimbra-fstrim-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    QSet<QString> names;
    for (int i = 0; i < 20; ++i) {
        const QString name = DockerCommands::makeFstrimContainerName();
        EXPECT_TRUE(shape.match(name).hasMatch()) << name.toStdString();
        names.insert(name);
    }
    // A set drops duplicates, so 20 names remain only if none was repeated. A repeated name could
    // clash with a container that still exists.
    EXPECT_EQ(names.size(), 20);
}

TEST(DockerCommands, HostOverrideNeedsANonEmptyValue)
{
    EXPECT_FALSE(DockerCommands::isHostOverridden({}));
    EXPECT_FALSE(DockerCommands::isHostOverridden({{"DOCKER_HOST", ""}}));
    // DOCKER_CONTEXT does not count as an override, because each command names its own context and
    // that takes precedence.
    EXPECT_FALSE(DockerCommands::isHostOverridden({{"DOCKER_CONTEXT", "remote"}}));
    EXPECT_TRUE(DockerCommands::isHostOverridden({{"DOCKER_HOST", "tcp://build-box:2376"}}));
}

TEST(DockerCleanupRecords, ErrorTextsAndOutcomeFigures)
{
    EXPECT_EQ(DockerCleanupError::runtimeNotRunning("Colima (dev) is not running.").errorDescription(),
              "Colima (dev) is not running.");
    EXPECT_EQ(DockerCleanupError::invalidContext("a b").errorDescription(), "Refusing invalid Docker context 'a b'.");
    // Docker's own text is kept as it came, with its final newline.
    EXPECT_EQ(DockerCleanupError::commandFailed("volume ls", "boom\n").errorDescription(), "docker volume ls failed: boom\n");
    EXPECT_EQ(DockerCleanupError::hostOverride().errorDescription(),
              "DOCKER_HOST is set, so the target daemon is not a local runtime. Refusing to prune.");
    EXPECT_EQ(DockerCleanupError::cliNotFound().errorDescription(), "The docker CLI was not found.");
    EXPECT_EQ(DockerCleanupError::rawNotFound().errorDescription(), "Docker.raw was not found.");
    EXPECT_EQ(DockerCleanupError::daemonNotReady().errorDescription(), "Docker Desktop did not become ready in time.");

    DockerCleanupOutcome grown;
    grown.beforeBytes = 10;
    grown.afterBytes = 30;
    // The image grew from 10 to 30, a difference of -20, which is reported as 0 and not as a
    // negative gain.
    EXPECT_EQ(grown.reclaimedBytes(), 0);
    struct Row {
        bool pruned;
        bool trimmed;
        std::optional<QString> failure;
        bool partial;
    };
    // Partial success needs all three conditions: pruned, not trimmed and no failure. Each of the
    // other rows breaks exactly one of them.
    for (const Row& row : {Row{true, false, std::nullopt, true}, Row{true, true, std::nullopt, false},
                           Row{true, false, QString("Cancelled"), false}, Row{false, false, std::nullopt, false}}) {
        DockerCleanupOutcome outcome;
        outcome.pruneSucceeded = row.pruned;
        outcome.fstrimRan = row.trimmed;
        outcome.failure = row.failure;
        EXPECT_EQ(outcome.isPartialSuccess(), row.partial);
    }
}

TEST(DockerDiskUsage, ReadsTheDaemonsReport)
{
    // As printed by docker system df --format '{{json .}}'.
    const QString captured =
        R"j({"Active":"2","Reclaimable":"1.08GB (87%)","Size":"1.241GB","TotalCount":"5","Type":"Images"})j" "\n"
        R"j({"Active":"1","Reclaimable":"0B (0%)","Size":"12.5kB","TotalCount":"3","Type":"Containers"})j" "\n"
        R"j({"Active":"1","Reclaimable":"300MB (60%)","Size":"500MB","TotalCount":"2","Type":"Local Volumes"})j" "\n"
        R"j({"Active":"0","Reclaimable":"2.5MB","Size":"2.5MB","TotalCount":"12","Type":"Build Cache"})j" "\n";
    const auto usage = DockerDiskUsage::parse(captured);
    ASSERT_TRUE(usage);
    // The total includes volumes: 1,241,000,000 + 12,500 + 500,000,000 + 2,500,000 =
    // 1,743,512,500.
    EXPECT_EQ(usage->totalBytes, 1'241'000'000 + 12'500 + 500'000'000 + 2'500'000);
    EXPECT_EQ(usage->reclaimableBytes, 1'080'000'000 + 2'500'000) << "volumes are never pruned, so never offered";

    // Units such as kB and GB count in thousands, MiB in 1024s. A space before the unit and a
    // trailing percentage are accepted; a missing unit, a negative number or a value too large for
    // 64 bits gives no size at all, not a clamped one.
    const std::vector<std::pair<QString, std::optional<std::int64_t>>> sizes{
        {"0B", 0},           {"999B", 999},         {"12.5kB", 12'500},    {"3MiB", 3 * 1024 * 1024},
        {"1.241GB", 1'241'000'000}, {"2TB (100%)", 2'000'000'000'000}, {"1.5 GB", 1'500'000'000},
        {"", std::nullopt},  {"N/A", std::nullopt},  {"12", std::nullopt}, {"-1GB", std::nullopt},
        {"99999999999YB", std::nullopt},
    };
    for (const auto& [text, bytes] : sizes)
        EXPECT_EQ(DockerDiskUsage::parseSize(text), bytes) << text.toStdString();

    // One unreadable line rejects the whole report, as the last sample shows, because a sum over
    // the remaining lines would look complete and be too small.
    for (const char* malformed : {"", "\n\n", "Images 5 2 1.2GB", R"j({"Type":"Images"})j", R"j({"Size":"lots"})j",
                                  R"(["Images","1GB"])", "{\"Size\":\"1GB\"}\nWARNING: something"})
        EXPECT_FALSE(DockerDiskUsage::parse(malformed)) << malformed;
}

TEST(DockerCleanupDependencies, DockerRunsWithTheLoginPathAndWithoutDaemonChoosingVariables)
{
    FixtureHome fixture;
    FakeDockerTool docker(fixture);
    // Both variables are set in the test's own process, where a child would normally inherit them
    // and could be sent to another daemon.
    ScopedEnvironment context("DOCKER_CONTEXT", QByteArray("remote"));
    ScopedEnvironment host("DOCKER_HOST", QByteArray("tcp://elsewhere:2375"));
    const DockerCleanupDependencies deps = docker.dependencies();
    const ProcessOutput output = deps.run(DockerCommands::volumeListArguments("colima"), 10s, {});
    EXPECT_EQ(output.exitCode, 0);
    EXPECT_EQ(docker.calls(), QStringList{"--context colima volume ls -q"});
    // The fake docker notes what it was given: neither variable, and the login path as its PATH.
    EXPECT_EQ(docker.environments(), QStringList{"context=unset host=unset path=" + docker.loginPath()});
}

TEST(DockerCleanupDependencies, FixedLocationsMustBeTrustedExecutables)
{
    FixtureHome fixture;
    FakeDockerTool docker(fixture);
    const FileURL loose = fixture.fileWithContents("loose/docker", "#!/bin/sh\nexit 0\n");
    fixture.setMode("loose/docker", 0775); // writable by its group
    const FileURL sound = docker.executable();
    // Makes the PATH lookup find nothing, so the resolver has to fall back on the fixed locations.
    const auto nothingOnPath = [](const QString&) { return std::optional<FileURL>(); };

    EXPECT_EQ(DockerCleanupDependencies::dockerResolver(nothingOnPath, {loose})(), std::nullopt);
    // Locations are tried in order; the missing one and the group-writable one are passed over for
    // the next that qualifies.
    EXPECT_EQ(DockerCleanupDependencies::dockerResolver(nothingOnPath, {fixture.url("missing"), loose, sound})(), sound);
    EXPECT_EQ(DockerCleanupDependencies::dockerResolver([&](const QString&) { return std::optional(loose); }, {sound})(),
              loose)
        << "the PATH lookup already applied its own test";

    DockerCleanupDependencies::LiveOptions options;
    // The only location offered is rejected, so the resolver returns nothing and run has no
    // executable to start.
    options.resolveDocker = DockerCleanupDependencies::dockerResolver(nothingOnPath, {loose});
    int started = 0;
    options.runProcess = [&](const ProcessRunOptions&, std::stop_token) {
        ++started;
        return ProcessOutput{};
    };
    const auto deps = DockerCleanupDependencies::live(options);
    // Caught by hand because the kind of the error matters too, and EXPECT_THROW would check only
    // its type.
    try {
        (void)deps.run(DockerCommands::infoArguments("default"), 1s, {});
        ADD_FAILURE() << "expected cliNotFound";
    } catch (const DockerCleanupError& error) {
        EXPECT_EQ(error.kind(), DockerCleanupError::Case::cliNotFound);
    }
    // The error has to come before the runner is called, so no process may have been started.
    EXPECT_EQ(started, 0);
}

TEST(DockerCleanupDependencies, DesktopServiceIsStartedAndStoppedThroughTheUserManager)
{
    FixtureHome fixture;
    FakeDockerTool docker(fixture);
    const DockerCleanupDependencies deps = docker.dependencies();
    // An empty token means the start cannot be cancelled.
    deps.launchDocker({});
    deps.fallbackQuit();
    EXPECT_EQ(docker.systemctlCalls(), (QStringList{"--user start docker-desktop", "--user stop docker-desktop"}));
    EXPECT_TRUE(docker.calls().isEmpty());

    std::stop_source cancelled;
    cancelled.request_stop();
    // A start that is already cancelled must return quietly. Whether systemctl was still called is
    // not checked here.
    EXPECT_NO_THROW(deps.launchDocker(cancelled.get_token()));
}
