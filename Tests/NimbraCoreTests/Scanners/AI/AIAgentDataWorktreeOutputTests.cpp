/*
 * Exercises what the agent-data cleaner does with build output inside an Orca worktree. SetUp lays
 * out one worktree with build folders beside their project files, plus decoys, and the cleaner
 * gets a git probe that answers with the fixture's state field, so a test picks a dirty or a clean
 * worktree without a real repository. The tests follow a build folder on its way: offered by a
 * scan, recognised by its path, matched to its enclosing worktree, then removed or refused by
 * clean.
 */
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"

#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"

#include <gtest/gtest.h>

using namespace CleanerTests;
using State = AIAgentDataCleaner::WorktreeGitState;

namespace {

class WorktreeBuildOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (fixtureIsInSystemFolder(fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
        file("Cargo.toml");
        file("src/main.rs");
        file("target/debug/app", 16384);
        file("web/package.json");
        file("web/dist/bundle.js", 8192);
        file("tool/pyproject.toml");
        file("tool/src/pkg/__pycache__/m.pyc");
        // From here on come decoys: each target folder has a Cargo.toml near it, yet lies in
        // node_modules, in a hidden folder or too deep below its project to count.
        file("node_modules/dep/Cargo.toml");
        file("node_modules/dep/target/x");
        file(".hidden/Cargo.toml");
        file(".hidden/target/x");
        file("a/Cargo.toml");
        file("a/b/c/d/target/x");
    }

    AIAgentDataCleaner cleaner()
    {
        // The last callback reads state when it is called, not when the cleaner is built. The
        // callbacks hold this, so a cleaner must not outlive the fixture.
        return AIAgentDataCleaner(
            home, [this](const FileURL& url) { trashed.push_back(url); }, false, {}, [] { return 7; },
            [this](const FileURL&, std::stop_token) { return state; });
    }

    FileURL file(const QString& relative, std::int64_t size = 4096)
    {
        return fixture.file("home/orca/workspaces/app/wt/" + relative, size);
    }
    FileURL in(const QString& relative) const { return worktree.appending(relative); }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    // Initialised from fixture, which therefore has to stay declared above home and worktree.
    FileURL home = fixture.folder("home");
    FileURL worktree = fixture.url("home/orca/workspaces/app/wt");
    State state = State::dirty(2);
    std::vector<FileURL> trashed;
};

} // namespace

TEST_F(WorktreeBuildOutputTest, KeptWorktreesOfferTheirBuildOutput)
{
    ProgressLog log;
    const auto summary = cleaner().scan(RunningAppsSnapshot{}, log.handler());

    EXPECT_EQ(summary.warnings, QStringList{"Kept app/wt: 2 uncommitted changes."});
    const auto& target = named(summary, "Orca Build / app/wt/target");
    EXPECT_EQ(target.url, in("target"));
    EXPECT_EQ(target.category, CleanupCategoryKind::aiAgentData);
    EXPECT_EQ(target.safety, SafetyLevel::caution);
    EXPECT_FALSE(target.isSelectedByDefault);
    EXPECT_EQ(target.cliAction, CliCleanupAction::cargoClean(in("Cargo.toml"), in("target")));
    EXPECT_EQ(target.warningNote,
              "Regenerable build output inside a worktree with uncommitted changes. Source files are untouched.");
    EXPECT_EQ(named(summary, "Orca Build / app/wt/web/dist").warningNote,
              "Build output folder: building the project makes it again. Review before removing.");
    QStringList phases;
    for (const auto& u : log.updates())
        phases << u.phase;
    // One phase is recorded per update, so this also pins that each phase reports exactly once
    // here.
    EXPECT_EQ(phases, (QStringList{"Scanning Orca workspaces", "Scanning Orca build artifacts",
                                   "Scanning Antigravity history", "Scanning Codex data", "Scanning Claude Code history"}));

    // Once the worktree is clean it is offered whole, and target and web/dist leave the list;
    // offering both would count their bytes twice.
    state = State::clean();
    EXPECT_EQ(namesOf(cleaner().scan(RunningAppsSnapshot{})), QStringList{"Orca Worktree (clean) / app/wt"});
}

TEST_F(WorktreeBuildOutputTest, OnlyRecognisedBuildOutputInsideTheWorktreeIsKnown)
{
    // Counting parent folders, tool/src/pkg/__pycache__ reaches its pyproject.toml at the third
    // (pkg, src, tool) and is accepted, while a/b/c/d/target would need the fourth (d, c, b, a)
    // and is refused.
    const struct {
        const char* path;
        bool known;
    } rows[] = {
        {"target", true},
        {"web/dist", true},
        {"tool/src/pkg/__pycache__", true},
        {"src", false},
        {"node_modules/dep/target", false}, // inside a pruned folder
        {".hidden/target", false},          // inside a hidden folder
        {"a/b/c/d/target", false},          // its project lies four levels up
    };
    for (const auto& row : rows)
        EXPECT_EQ(AIAgentDataCleaner::isKnownProjectArtifact(in(row.path), worktree), row.known) << row.path;
    EXPECT_FALSE(AIAgentDataCleaner::isKnownProjectArtifact(worktree, worktree));
}

TEST_F(WorktreeBuildOutputTest, TheEnclosingWorktreeIsFoundOnlyBelowIt)
{
    auto c = cleaner();
    EXPECT_EQ(c.enclosingOrcaWorktree(in("target")), worktree);
    EXPECT_EQ(c.enclosingOrcaWorktree(in("web/dist")), worktree);
    EXPECT_FALSE(c.enclosingOrcaWorktree(worktree));
    // A match needs an exact spelling and something below the worktree. A hidden app folder,
    // another letter case or a .. component gives no result, even where the path would resolve
    // into the worktree.
    EXPECT_FALSE(c.enclosingOrcaWorktree(home.appending("orca/workspaces/app")));
    EXPECT_FALSE(c.enclosingOrcaWorktree(home.appending("orca/workspaces/.app/wt/target")));
    EXPECT_FALSE(c.enclosingOrcaWorktree(home.appending("Orca/workspaces/app/wt/target")));
    EXPECT_FALSE(c.enclosingOrcaWorktree(home.appending("orca/workspaces/app/wt/../wt/target")));
}

TEST_F(WorktreeBuildOutputTest, BuildOutputIsRemovedThroughTheArtifactCleanerAndOtherPathsAreRefused)
{
    CleanupCandidate target = itemAt(in("target"), CleanupCategoryKind::aiAgentData);
    target.cliAction = CliCleanupAction::cargoClean(in("Cargo.toml"), in("target"));
    const auto outcomes = cleaner().clean({itemAt(in("src"), CleanupCategoryKind::aiAgentData), target,
                                           itemAt(in("web/dist"), CleanupCategoryKind::aiAgentData)},
                                          true, [] { return RunningAppsSnapshot{}; });

    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, "Target is not a recognized build artifact inside the Orca worktree.");
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::succeeded) << outcomes[1].message.value_or("").toStdString();
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::succeeded) << outcomes[2].message.value_or("").toStdString();
    EXPECT_TRUE(exists(in("src/main.rs")));
    // The fake trash callback records URLs and leaves the disk alone, so a missing folder shows a
    // real deletion.
    EXPECT_FALSE(exists(in("target")));
    EXPECT_FALSE(exists(in("web/dist")));
}
