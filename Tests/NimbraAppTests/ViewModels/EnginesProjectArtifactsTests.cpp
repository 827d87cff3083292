#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
