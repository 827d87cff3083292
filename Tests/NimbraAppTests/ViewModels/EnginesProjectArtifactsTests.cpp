/*
 * Scans a fixture project for build output and checks what can still stop its removal afterwards.
 * Both tests take the first scan step, give it explicit roots and pass the finding to the engines'
 * cleanup, where the roots in the cleanup options and a reading of the running processes are
 * consulted. A recording trash function stands for the removal, so the folder stays on disk and
 * the same finding can be cleaned repeatedly under changed conditions.
 */
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// The two projects are alike except for their place, so the single finding can only come from the
// roots. The finding is then cleaned twice with nothing changed but the roots: those that do not
// contain it give a skip, those of the scan a success.
TEST(Engines, ProjectStepScansTheGivenRootsAndItsCleanupStaysInsideTheLastScanRoots)
{
    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture(FixtureHome::Placement::besideExecutable);
    const FileURL home = fixture.folder("home");
    fixture.file("home/Documents/web/package.json", 10);
    fixture.file("home/Documents/web/.next/cache.bin", 8192);
    fixture.file("home/elsewhere/web/package.json", 10);
    fixture.file("home/elsewhere/web/.next/cache.bin", 8192);
    std::vector<FileURL> trashed;
    const Engines engines =
        Engines::live({home, [&](const FileURL& url) { trashed.push_back(url); }, std::nullopt, {}, {}, {}});

    const auto steps = engines.scanSteps();
    // Both tests in this file take the project step by its position at the front, so its id is
    // asserted before use.
    ASSERT_EQ(steps.front().id, QStringLiteral("projects"));
    const std::vector<FileURL> roots{home.appending("Documents")};
    const auto output = steps.front().runWithProgress(roots, RunningAppsSnapshot::empty(), {}, {});
    ASSERT_EQ(output.summaries.size(), 1u);
    const CleanupCategorySummary& summary = output.summaries[0];
    EXPECT_EQ(summary.kind, CleanupCategoryKind::projectArtifacts);
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join("; ").toStdString();
    ASSERT_EQ(summary.candidates.size(), 1u) << "only below the roots given";
    const CleanupCandidate& found = summary.candidates[0];
    EXPECT_EQ(found.url, home.appending("Documents/web/.next"));

    const auto refused =
        engines.clean(found, CleanupOptions{false, {home.appending("elsewhere")}, HostActions::inert(), {}, {}});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].status, OutcomeStatus::skipped);
    EXPECT_TRUE(trashed.empty());

    const auto removed = engines.clean(found, CleanupOptions{false, roots, HostActions::inert(), {}, {}});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].status, OutcomeStatus::succeeded) << removed[0].message.value_or("").toStdString();
    EXPECT_EQ(trashed, std::vector<FileURL>{found.url});
}

// Right before an item goes by its path, what running processes use is read (afresh here): one that uses
// something inside it (a program run from a virtual environment, a server run from a cache) keeps
// it, named in the outcome, and so does a process table that cannot be read at all.
TEST(Engines, AnItemARunningProcessUsesIsKeptAtRemovalTime)
{
    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture(FixtureHome::Placement::besideExecutable);
    const FileURL home = fixture.folder("home");
    fixture.file("home/Documents/web/package.json", 10);
    fixture.file("home/Documents/web/.next/server/app.js", 8192);
    const std::string script = fixture.native("home/Documents/web/.next/server/app.js");
    // Empty until the first cleanup and dereferenced without a check by the provider below, so the
    // scan must not ask for a reading; the final count of three confirms that it did not.
    std::optional<ProcessUsageReading> table;
    int readings = 0;
    std::vector<FileURL> trashed;
    Engines::LiveOptions options{home, [&](const FileURL& url) { trashed.push_back(url); }, std::nullopt, {}, {}, {}};
    options.processesInUse = [&] {
        ++readings;
        return *table;
    };
    // No earlier reading can be as young as a negative age, so none is reused and each cleanup
    // sees the table set just before it.
    options.processesInUseAge = std::chrono::milliseconds(-1);
    const Engines engines = Engines::live(options);
    const std::vector<FileURL> roots{home.appending("Documents")};
    const auto output = engines.scanSteps().front().runWithProgress(roots, RunningAppsSnapshot::empty(), {}, {});
    ASSERT_EQ(output.summaries.at(0).candidates.size(), 1u);
    const CleanupCandidate& found = output.summaries[0].candidates[0];
    const CleanupOptions cleanup{false, roots, HostActions::inert(), {}, {}};

    // The script lies at .next/server/app.js, inside the finding, so the folder is kept; the
    // outcome names the process and the folder, not the script.
    table = ProcessUsageReading{true, {{4242, "node", {"/usr/bin/node", script}}}};
    auto outcomes = engines.clean(found, cleanup);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("In use by a running process (node, PID 4242): ") + found.url.path());

    // A default-constructed reading stands for a table that could not be read, unlike a successful
    // reading that lists no process.
    table = ProcessUsageReading{};
    outcomes = engines.clean(found, cleanup);
    EXPECT_EQ(outcomes.at(0).status, OutcomeStatus::skipped) << "nothing tells that no program uses it";
    EXPECT_TRUE(trashed.empty());

    // Containment counts one way only: Documents/web holds the .next folder but does not lie
    // inside it, so the removal goes ahead.
    table = ProcessUsageReading{true, {{4242, "node", {"/usr/bin/node", fixture.native("home/Documents/web")}}}};
    outcomes = engines.clean(found, cleanup);
    EXPECT_EQ(outcomes.at(0).status, OutcomeStatus::succeeded) << "a working folder around it keeps nothing";
    EXPECT_EQ(trashed, std::vector<FileURL>{found.url});
    EXPECT_EQ(readings, 3) << "read afresh for each item";
}
