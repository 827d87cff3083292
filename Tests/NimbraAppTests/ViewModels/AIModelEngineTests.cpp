/*
 * Runs the live engines over a small model cache in a fixture home, from scan step to clean, and
 * passes the candidate found by the first to the second.
 */
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

TEST(AIModelEngine, LiveEnginesScanAndCleanTheModelCategory)
{
    // Keeps the session's own XDG_DATA_HOME from influencing the scan.
    const ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture(FixtureHome::Placement::besideExecutable);
    const FileURL home = fixture.folder("home");
    // The file gives the model its content, but the folder above it, models--org--name, is the
    // unit that must be found and trashed.
    const FileURL entry = fixture.file("home/.cache/huggingface/hub/models--org--name/w", 8192).deletingLastComponent();
    std::vector<FileURL> trashed;
    // Only records the request, so nothing is moved on disk.
    const TrashFunction trash = [&](const FileURL& url) { trashed.push_back(url); };

    const Engines engines = Engines::live({home, trash, std::nullopt, {}, {}, {}});
    const auto steps = engines.scanSteps();
    const auto step = std::find_if(steps.begin(), steps.end(), [](const ScanStep& s) { return s.id == "aiModels"; });
    ASSERT_NE(step, steps.end());
    const auto output = step->runWithProgress({}, RunningAppsSnapshot::empty(), {}, {});
    ASSERT_EQ(output.summaries.size(), 1u);
    const CleanupCategorySummary& summary = output.summaries[0];
    EXPECT_EQ(summary.kind, CleanupCategoryKind::aiModels);
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('|').toStdString();
    ASSERT_EQ(summary.candidates.size(), 1u);
    // The folder name is decoded for display: models--org--name becomes org/name.
    EXPECT_EQ(summary.candidates[0].displayName, "Hugging Face / org/name");

    int snapshots = 0;
    HostActions host = HostActions::inert();
    // Counts how often running apps are captured; cleaning one candidate must do so exactly once.
    host.captureRunningApps = [&] {
        ++snapshots;
        return RunningAppsSnapshot::empty();
    };
    const auto outcomes = engines.clean(summary.candidates[0], CleanupOptions{false, {}, host, {}, {}});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or("").toStdString();
    EXPECT_EQ(outcomes[0].candidateID, summary.candidates[0].id);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(trashed, std::vector<FileURL>{entry});
}
