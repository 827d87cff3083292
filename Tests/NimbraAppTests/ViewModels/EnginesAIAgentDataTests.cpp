#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "StoreTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const ScanStep& aiAgentStep(const std::vector<ScanStep>& steps)
{
    const auto found = std::find_if(steps.begin(), steps.end(), [](const ScanStep& s) { return s.id == "aiAgentData"; });
    EXPECT_NE(found, steps.end());
    return *found;
}

QStringList agentNamesOf(const CleanupCategorySummary& summary)
{
    QStringList names;
    for (const auto& c : summary.candidates)
        names << c.displayName;
    return names;
}

class AIAgentDataEnginesTest : public ::testing::Test {
protected:
    AIAgentDataEnginesTest()
    {
        fixture.file("home/.codex/tmp/t.bin", 8192);
        fixture.file("home/.gemini/antigravity/brain/chat/notes.md", 4096);
        fixture.setModifiedDaysAgo("home/.gemini/antigravity/brain/chat/notes.md", 20);
        fixture.setModifiedDaysAgo("home/.gemini/antigravity/brain/chat", 20);
    }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.url("home");
};

} // namespace

TEST_F(AIAgentDataEnginesTest, TheStepScansWithTheRetentionSettingAndTheCategoryIsCleaned)
{
    std::vector<FileURL> trashed;
    const Engines engines = Engines::live({home, [&](const FileURL& url) { trashed.push_back(url); }, std::nullopt, {},
                                           [] { return 14; }, {}});

    const auto output = aiAgentStep(engines.scanSteps()).runWithProgress({}, RunningAppsSnapshot::empty(), {}, {});

    ASSERT_EQ(output.summaries.size(), 1u);
    const CleanupCategorySummary& summary = output.summaries[0];
    EXPECT_EQ(summary.kind, CleanupCategoryKind::aiAgentData);
    ASSERT_EQ(agentNamesOf(summary),
              (QStringList{"Codex / Temporary Files", "Antigravity / Session Artifacts (brain) >14d (1)"}));
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('|').toStdString();

    const CleanupOptions toTrash{false, {}, HostActions::inert(), {}, {}};
    for (const CleanupCategoryKind other : {CleanupCategoryKind::projectArtifacts, CleanupCategoryKind::packageManagers,
                                            CleanupCategoryKind::xcodeAndSimulators}) {
        CleanupCandidate foreign = summary.candidates[0];
        foreign.category = other;
        const auto refused = engines.clean(foreign, toTrash);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_NE(refused[0].status, OutcomeStatus::succeeded) << "only the agent-data category reaches its cleaner";
    }
    EXPECT_TRUE(trashed.empty());
    const auto outcomes = engines.clean(summary.candidates[0], toTrash);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or("").toStdString();
    EXPECT_EQ(trashed, std::vector<FileURL>{home.appending(".codex/tmp")});
}

TEST_F(AIAgentDataEnginesTest, TheServicesHandTheStoredRetentionToTheCleaner)
{
    CleanerServices::LiveOptions options;
    options.home = home;
    options.aiSessionRetentionDays = 7;
    const CleanerServices services = CleanerServices::live(options);
    services.setAISessionRetentionDays(30);

    const auto output = aiAgentStep(services.scanSteps).runWithProgress({}, RunningAppsSnapshot::empty(), {}, {});

    ASSERT_EQ(output.summaries.size(), 1u);
    EXPECT_EQ(agentNamesOf(output.summaries[0]), QStringList{"Codex / Temporary Files"}) << "20 days is within 30";
}
