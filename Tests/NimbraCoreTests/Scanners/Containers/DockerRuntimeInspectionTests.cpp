/*
 * Drives a container cleanup driver through inspection and through pruning one runtime, over a
 * temporary home and system root with a scripted docker tool. The tests first place disk images or
 * an engine socket and script the daemon's answers, then call the driver, since it looks at both
 * while it runs. Inspection results are checked as a summary for the user, a snapshot of the
 * located runtimes and a stream of progress events. Cleanup results are checked as one item
 * outcome plus sizes before and after. The recorded docker calls then show which daemon was
 * reached, or that none was.
 */
#include "NimbraCoreTests/Scanners/Containers/DockerTestSupport.h"

using namespace std::chrono_literals;
using CleanerTests::blocksOf;

namespace {

// docker system df of an engine holding 1.5 GB, of which 1 GB of images and build cache is unused.
std::string engineReport(const char* images = "1.2GB", const char* unusedImages = "900MB (75%)")
{
    // One JSON object per line, as docker prints with a json format. With the defaults the sizes
    // add up to 1.2 GB + 100 MB + 200 MB = 1.5 GB, and the reclaimable parts to 900 MB + 0 + 100
    // MB = 1 GB. The raw strings need the j delimiter because "0B (0%)" holds a parenthesis
    // followed by a quote, which would end a plain raw string early.
    return std::string("{\"Reclaimable\":\"") + unusedImages + "\",\"Size\":\"" + images
           + "\",\"Type\":\"Images\"}\n"
             R"j({"Reclaimable":"0B (0%)","Size":"100MB","Type":"Local Volumes"})j" "\n"
             R"j({"Reclaimable":"100MB","Size":"200MB","Type":"Build Cache"})j" "\n";
}

// Takes the inspection through a reference so that a single inspect call yields both the result
// and its events; a second call would add its own docker commands to the recorded ones.
std::vector<ScanProgressUpdate> collect(const DockerCleanupDriver& driver, DockerCleanupDriver::Inspection& found)
{
    std::vector<ScanProgressUpdate> events;
    found = driver.inspect([&](const ScanProgressUpdate& update) { events.push_back(update); });
    return events;
}

} // namespace

TEST_F(DockerDriverTest, NothingLocatedGivesAnEmptyCategory)
{
    // The second environment sets DOCKER_HOST. With nothing located that changes only the
    // snapshot's override flag, and no warning appears, because there is no candidate whose
    // cleanup it would block.
    for (const ProcessEnvironment& environment : {ProcessEnvironment{}, ProcessEnvironment{{"DOCKER_HOST", "tcp://x"}}}) {
        DockerCleanupDriver::Inspection found;
        const auto events = collect(driver(environment), found);
        EXPECT_EQ(found.summary.kind, CleanupCategoryKind::docker);
        EXPECT_EQ(found.summary.title, "Docker & Containers");
        EXPECT_TRUE(found.summary.candidates.empty());
        EXPECT_TRUE(found.summary.warnings.isEmpty());
        EXPECT_EQ(found.snapshot, (DockerInspectionSnapshot{std::nullopt, 0, !environment.empty(), {}}));
        // Stops the test on a wrong count, since the next line indexes the list.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], (ScanProgressUpdate{"Locating container disk images", std::nullopt, 0, std::nullopt, 0, 0.15}));
    }
    // Checked after both passes: with no engine socket in the system root there is no daemon to
    // ask for its usage.
    EXPECT_TRUE(docker.calls().isEmpty());
}

TEST_F(DockerDriverTest, OneCautionCandidatePerRuntimeLargestFirst)
{
    // The sizes differ clearly so that the order is unambiguous: 1 MiB, 3 MiB and 64 KiB of disk
    // images against 1 GB reclaimable in the engine. The creation order matches neither the
    // expected candidates nor the expected snapshot, so neither can pass by accident.
    const FileURL desktop = desktopImage(1 << 20);
    const FileURL work = colimaDisk("colima-work", 3 << 20);
    const FileURL colima = colimaDisk("colima", 1 << 16);
    engineSocket();
    docker.answer("df", {0, engineReport(), ""}, "default");

    DockerCleanupDriver::Inspection found;
    const auto events = collect(driver(), found);

    QStringList names;
    for (const auto& candidate : found.summary.candidates) {
        names << candidate.displayName;
        EXPECT_EQ(candidate.safety, SafetyLevel::caution);
        EXPECT_EQ(candidate.deletionMethod, DeletionMethod::cliPrune);
        EXPECT_FALSE(candidate.isSelectedByDefault);
        EXPECT_EQ(candidate.category, CleanupCategoryKind::docker);
    }
    EXPECT_EQ(names, (QStringList{"Docker Engine data", "Colima (work) disk image", "Docker Desktop disk image",
                                  "Colima disk image"}));
    EXPECT_TRUE(found.summary.warnings.isEmpty());

    const auto& engine = found.summary.candidates[0];
    // 900 MB of images plus 100 MB of build cache, in decimal units. The 100 MB of volumes in the
    // report is not part of it.
    EXPECT_EQ(engine.allocatedBytes, 1'000'000'000) << "what a prune can free, never the volumes";
    EXPECT_EQ(engine.url, fixture.url("sys/var/lib/docker"));
    EXPECT_EQ(engine.cliAction, CliCleanupAction::containerRuntimePrune(ContainerRuntimeKind::dockerEngine()));
    const auto& workCandidate = found.summary.candidates[1];
    EXPECT_EQ(workCandidate.allocatedBytes, blocksOf(work));
    EXPECT_EQ(workCandidate.subtitle, "Physical size of Colima disk image (colima-work context). Prunes unused images and "
                                      "build cache.");
    EXPECT_EQ(workCandidate.warningNote, "Prunes unused images, stopped containers and build cache in Colima (work). "
                                         "Volumes are kept. Colima must be running.");
    EXPECT_EQ(workCandidate.cliAction, CliCleanupAction::containerRuntimePrune(ContainerRuntimeKind::colima("work")));
    const auto& desktopCandidate = found.summary.candidates[2];
    // Docker Desktop has an action of its own, while Colima and the engine share one that carries
    // the runtime kind. The warning notes differ accordingly: only the desktop one promises to
    // trim the disk image.
    EXPECT_EQ(desktopCandidate.cliAction, CliCleanupAction::dockerSafePrune());
    EXPECT_EQ(desktopCandidate.warningNote,
              "Prunes unused images, containers and build cache, then trims the disk image. Volumes are kept.");
    EXPECT_EQ(found.summary.candidates[3].warningNote,
              "Prunes unused images, stopped containers and build cache in Colima. Volumes are kept. Colima must be "
              "running.");

    // The snapshot holds everything the engine stores, 1.5 GB, whereas its candidate above shows
    // only the 1 GB a prune can free. The engine has no image file to measure, so this figure
    // stands for both of its sizes.
    const std::int64_t engineTotal = 1'500'000'000;
    // Unlike the candidates, the snapshot keeps the order of location: desktop, default Colima
    // profile, named profile, engine. The last two numbers of an entry are the allocated blocks
    // and the length of the file.
    const std::vector<LocatedContainerRuntime> runtimes{
        {ContainerRuntimeKind::dockerDesktop(), desktop, blocksOf(desktop), 1 << 20},
        {ContainerRuntimeKind::colima("default"), colima, blocksOf(colima), 1 << 16},
        {ContainerRuntimeKind::colima("work"), work, blocksOf(work), 3 << 20},
        {ContainerRuntimeKind::dockerEngine(), fixture.url("sys/var/lib/docker"), engineTotal, engineTotal},
    };
    const std::int64_t total = blocksOf(desktop) + blocksOf(colima) + blocksOf(work) + engineTotal;
    EXPECT_EQ(found.snapshot, (DockerInspectionSnapshot{desktop, total, false, runtimes}));

    std::vector<double> progress;
    QStringList phases;
    for (const auto& event : events) {
        // An event without progress becomes -1, which fails the comparison below instead of being
        // skipped.
        progress.push_back(event.progress.value_or(-1));
        phases << event.phase;
    }
    EXPECT_EQ(phases, (QStringList{"Locating container disk images", "Measuring Docker Desktop", "Measuring Colima",
                                   "Measuring Colima (work)", "Measuring Docker Engine", "Measured container disk images"}));
    // Measuring spreads 0.65 over the four runtimes from 0.25 on, a step of 0.1625, and each event
    // is sent before its runtime is measured: 0.25, 0.4125, 0.575, 0.7375. The closing event then
    // jumps to 0.95.
    const std::vector<double> expected{0.15, 0.25, 0.25 + 0.65 / 4, 0.25 + 0.65 * 2 / 4, 0.25 + 0.65 * 3 / 4, 0.95};
    ASSERT_EQ(progress.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(progress[i], expected[i], 1e-9) << i;
    // This is the event that announces the default Colima profile. Its path is only the file name,
    // and its bytes cover what was measured before it, which is the desktop image alone.
    EXPECT_EQ(events[2].currentPath, "diffdisk");
    EXPECT_EQ(events[2].foundBytes, blocksOf(desktop));
    EXPECT_EQ(events.back().completedItems, 4);
    EXPECT_EQ(events.back().foundBytes, total);
    EXPECT_EQ(docker.calls(), QStringList{"--context default system df --format {{json .}}"})
        << "disk images are measured without asking any daemon";
}

// An override takes away the ability to prune, not the view of what is on disk: the candidate is
// still listed, with a warning beside it.
TEST_F(DockerDriverTest, HostOverrideKeepsTheCandidatesAndRefusesEveryPrune)
{
    colimaDisk("colima");
    const ProcessEnvironment override{{"DOCKER_HOST", "tcp://ci:2375"}};
    const auto found = driver(override).inspect();
    ASSERT_EQ(found.summary.candidates.size(), 1u);
    EXPECT_EQ(found.summary.warnings, QStringList{"DOCKER_HOST is set. Container cleanup is disabled."});
    EXPECT_TRUE(found.snapshot.hostOverrideActive);
    EXPECT_EQ(found.snapshot.rawURL, found.summary.candidates[0].url) << "no desktop image: the first runtime's";

    // The refusal must come from the cleanup itself and not only from the inspection's warning,
    // because this call names a runtime directly and passes through no candidate.
    const auto result = driver(override).executeExternalRuntimeCleanup(ContainerRuntimeKind::colima("default"));
    EXPECT_EQ(result.itemOutcomes.front().message,
              "DOCKER_HOST is set, so the target daemon is not a local runtime. Refusing to prune.");
    EXPECT_EQ(result.itemOutcomes.front().reclaimedBytes, 0);
    // Covers the inspection and the refused cleanup together, as both use the same recorded tool.
    EXPECT_TRUE(docker.calls().isEmpty());
}

TEST_F(DockerDriverTest, EngineThatCannotTellItsSizeIsLeftOutWithAWarning)
{
    struct Case {
        const char* name;
        FakeDockerTool::Answer df;
        QString warning;
    };
    // The first three answers fail at once, with an exit code or with text that is not JSON. The
    // last one hangs, and its empty warning marks it for the looser check below.
    const std::vector<Case> cases{
        {"socket not open to this user", {1, "", FakeDockerTool::permissionDenied},
         "Skipped Docker Engine: permission denied on its socket; add your user to the docker group."},
        {"daemon not running", {1, "", FakeDockerTool::notRunning},
         "Skipped Docker Engine: docker system df failed: Cannot connect to the Docker daemon at "
         "unix:///var/run/docker.sock. Is the docker daemon running?"},
        {"malformed report", {0, "TYPE TOTAL ACTIVE SIZE\nImages 3 1 1.2GB\n", ""},
         "Skipped Docker Engine: its disk usage could not be read."},
        {"report too slow", {0, "", "", true}, ""},
    };
    engineSocket();
    // A second runtime that needs no daemon, to show that a failing engine costs only its own
    // entry and not the rest of the inspection.
    colimaDisk("colima");
    for (const Case& c : cases) {
        docker.answer("df", c.df, "default");
        // Only the hanging answer meets the short cap: a fake tool that answers may take more than a
        // second to start on a loaded machine.
        const auto found = driver(capped(dependencies(), "df", c.df.hang ? 1s : 60s)).inspect();
        ASSERT_EQ(found.summary.candidates.size(), 1u) << c.name;
        EXPECT_EQ(found.summary.candidates[0].displayName, "Colima disk image") << c.name;
        EXPECT_EQ(found.snapshot.runtimes.size(), 1u) << c.name;
        ASSERT_EQ(found.summary.warnings.size(), 1) << c.name;
        // The timeout text is matched in parts: the prefix, and the limit that was really applied.
        // The cap takes the smaller of the driver's own limit and 1 s, hence "1.0s".
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(found.summary.warnings[0].startsWith("Skipped Docker Engine: ")
                        && found.summary.warnings[0].contains("timed out after 1.0s"))
                << found.summary.warnings[0].toStdString();
        } else {
            EXPECT_EQ(found.summary.warnings[0], c.warning) << c.name;
        }
    }
    // Giving up on the slow command must also end its process, otherwise each inspection of a
    // stuck daemon would leave one behind. The assertion guards the dereference that follows.
    const auto slow = docker.hungProcess("df");
    ASSERT_TRUE(slow);
    EXPECT_TRUE(endsSoon(*slow));

    // Only the run function is swapped for the live one, with a resolver that finds no docker. The
    // socket still exists, so the engine is located and the missing tool shows up as a warning
    // rather than as silence.
    DockerCleanupDependencies::LiveOptions none;
    none.resolveDocker = [] { return std::optional<FileURL>(); };
    auto withoutDocker = dependencies();
    withoutDocker.run = DockerCleanupDependencies::live(none).run;
    EXPECT_EQ(driver(withoutDocker).inspect().summary.warnings,
              QStringList{"Skipped Docker Engine: The docker CLI was not found."});
}

TEST_F(DockerDriverTest, RuntimePruneThroughItsOwnContext)
{
    struct Case {
        const char* name;
        ContainerRuntimeKind kind;
        // Creates the runtime's disk or socket and returns the URL its outcome should carry. It is
        // called inside the loop, before the driver runs.
        std::function<FileURL()> place;
        QString context;
        std::optional<QString> message;
    };
    const std::vector<Case> cases{
        {"Colima, image unchanged", ContainerRuntimeKind::colima("default"), [this] { return colimaDisk("colima"); },
         "colima",
         "Pruned unused images and build cache inside Colima. The sparse VM disk file may not shrink immediately."},
        {"Colima profile", ContainerRuntimeKind::colima("work"), [this] { return colimaDisk("colima-work"); },
         "colima-work",
         "Pruned unused images and build cache inside Colima. The sparse VM disk file may not shrink immediately."},
        {"native engine", ContainerRuntimeKind::dockerEngine(),
         [this] {
             engineSocket();
             return fixture.url("sys/var/lib/docker");
         },
         "default", std::nullopt},
    };
    for (const Case& c : cases) {
        const FileURL image = c.place();
        docker.daemonAnswers(c.context);
        // The last argument numbers the calls: the first report is read before the prune, the
        // second after it. Total sizes fall from 1.5 GB to 200 MB + 100 MB + 200 MB = 500 MB, so 1
        // GB is reclaimed. Subtracting the reclaimable figures instead would give 1 GB - 100 MB =
        // 900 MB and fail the check below.
        docker.answer("df", {0, engineReport("1.2GB"), ""}, "default", 1);
        docker.answer("df", {0, engineReport("200MB", "0B"), ""}, "default", 2);
        // The tool records calls across the whole test, so each pass looks only at those added
        // after this point.
        const int callsBefore = int(docker.calls().size());

        const auto result = driver().executeExternalRuntimeCleanup(c.kind);

        const CleanupItemOutcome& item = result.itemOutcomes.front();
        EXPECT_EQ(item.status, OutcomeStatus::succeeded) << c.name;
        EXPECT_EQ(item.message, c.message) << c.name;
        EXPECT_EQ(item.displayName, c.kind.displayName()) << c.name;
        EXPECT_EQ(item.url, image) << c.name;
        // The cleanup was started from a runtime kind, so there is no candidate to refer back to.
        EXPECT_EQ(item.candidateID, std::nullopt) << c.name;
        EXPECT_EQ(result.outcome.volumesPreserved, true) << c.name;
        EXPECT_FALSE(result.outcome.fstrimRan) << c.name;
        const QStringList calls = docker.calls().mid(callsBefore);
        // The space after the context name matters: without it a call to "colima-work" would also
        // match "colima". By the second pass both disks exist, so a prune sent to the wrong
        // profile would be noticed.
        EXPECT_TRUE(calls.filter("--context " + c.context + " ").size() == calls.size()) << c.name;
        EXPECT_TRUE(calls.contains("--context " + c.context + " system prune -af")) << c.name;
        EXPECT_TRUE(calls.filter(" run ").isEmpty()) << c.name << ": only the desktop image is trimmed";
        if (c.kind.kind() == ContainerRuntimeKind::Case::dockerEngine) {
            EXPECT_EQ(item.reclaimedBytes, 1'000'000'000) << c.name << ": the daemon's own figures, before and after";
        }
    }
    EXPECT_TRUE(docker.systemctlCalls().isEmpty());
}

TEST_F(DockerDriverTest, RuntimePruneRefusalsAndFailures)
{
    struct Case {
        const char* name;
        ContainerRuntimeKind kind;
        std::function<void()> arrange;
        QString message;
        // Whether a size could be read before the failure. That holds for the Colima cases whose
        // disk exists; the engine cases fail before its usage is known.
        bool measured;
    };
    // The order of the cases matters because they share one fixture. "no engine socket" must run
    // before the case that creates the socket, and "engine stopped" relies on that socket still
    // being there. Likewise "Colima stopped" leaves a failing info answer, which the last case
    // replaces through daemonAnswers before it makes the prune itself fail.
    const std::vector<Case> cases{
        {"Colima profile without a disk", ContainerRuntimeKind::colima("gone"), [] {},
         "Colima (gone) disk image was not found.", false},
        {"no engine socket", ContainerRuntimeKind::dockerEngine(), [] {}, "Docker Engine was not found.", false},
        {"invalid profile", ContainerRuntimeKind::colima("a b"), [] {}, "Refusing invalid Docker context 'colima-a b'.",
         false},
        {"Colima stopped", ContainerRuntimeKind::colima("default"),
         [this] { docker.answer("info", {1, "", "context \"colima\" does not exist\n"}, "colima"); },
         "Colima (default) is not running. Start it with 'colima start' to prune.", true},
        {"Colima profile stopped", ContainerRuntimeKind::colima("work"),
         [this] { docker.answer("info", {1, "", ""}, "colima-work"); },
         "Colima (work) is not running. Start it with 'colima start --profile work' to prune.", true},
        {"engine socket closed to this user", ContainerRuntimeKind::dockerEngine(),
         [this] {
             engineSocket();
             docker.answer("info", {1, "", FakeDockerTool::permissionDenied}, "default");
         },
         "Docker Engine refused access to its socket. Add your user to the docker group to prune.", false},
        {"engine stopped", ContainerRuntimeKind::dockerEngine(),
         [this] { docker.answer("info", {1, "", FakeDockerTool::notRunning}, "default"); },
         "Docker Engine is not running. Start it with 'sudo systemctl start docker' to prune.", false},
        {"system prune fails", ContainerRuntimeKind::colima("default"),
         [this] {
             docker.daemonAnswers("colima");
             docker.answer("system-prune", {1, "", "prune already running\n"}, "colima");
         },
         "docker system prune failed: prune already running\n", true},
    };
    colimaDisk("colima");
    colimaDisk("colima-work");
    for (const Case& c : cases) {
        c.arrange();
        const auto result = driver().executeExternalRuntimeCleanup(c.kind);
        const CleanupItemOutcome& item = result.itemOutcomes.front();
        EXPECT_EQ(item.status, OutcomeStatus::failed) << c.name;
        EXPECT_EQ(item.message, c.message) << c.name;
        EXPECT_EQ(item.reclaimedBytes, 0) << c.name;
        EXPECT_EQ(result.outcome.beforeBytes > 0, c.measured) << c.name;
        // A failure after measuring must not look like freed space, so the size after equals the
        // size before, also where both are zero.
        EXPECT_EQ(result.outcome.afterBytes, result.outcome.beforeBytes) << c.name;
    }
    // With no disk located there is no image to name, and the outcome falls back to the home
    // folder.
    EXPECT_EQ(driver().executeExternalRuntimeCleanup(ContainerRuntimeKind::colima("gone")).itemOutcomes.front().url, home);
}

TEST_F(DockerDriverTest, CancelledRuntimePruneIsReportedAndStillMeasured)
{
    const FileURL disk = colimaDisk("colima");
    docker.daemonAnswers("colima");
    // The system prune before it succeeds; the builder prune hangs and is the command that gets
    // interrupted.
    docker.answer("builder-prune", {0, "", "", true}, "colima");
    // Has to exist before the cleanup starts, because that call blocks this thread. It requests
    // the stop only once the hanging process is seen, so the cancel lands in the middle of the
    // command and not before the first one.
    const StopWhen cancel([&] { return docker.hungProcess("builder-prune").has_value(); });
    const auto result = driver().executeExternalRuntimeCleanup(ContainerRuntimeKind::colima("default"), cancel.token());
    EXPECT_EQ(result.itemOutcomes.front().status, OutcomeStatus::failed);
    EXPECT_EQ(result.itemOutcomes.front().message, "Cancelled");
    // The item counts as failed, yet the system prune had already finished, and the outcome keeps
    // that fact.
    EXPECT_TRUE(result.outcome.pruneSucceeded);
    // The size is still read after the stop was requested, so the report shows the real state of
    // the disk.
    EXPECT_EQ(result.outcome.afterBytes, blocksOf(disk));
    EXPECT_TRUE(endsSoon(*docker.hungProcess("builder-prune")));
}
