/*
 * Runs the cleaner's scan() and clean() against a made-up home and compares the candidates, notes,
 * warnings and outcomes word for word. The fixture supplies what the cleaner would otherwise ask
 * the system for: a fixed time, the retention setting, the git state of a worktree and a Trash
 * that only renames. Running agents come in as a snapshot for a scan and through a provider for a
 * clean, which asks it again while it works. The scan tests build folders and age some of them,
 * while the clean tests hand in candidates of their own without a scan before.
 */
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"

#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>

using namespace CleanerTests;
using State = AIAgentDataCleaner::WorktreeGitState;

namespace {

// One moment shared by the cleaner and the expectations, so a cutoff can be compared exactly, such
// as fixedNow less 7 times 86400 seconds.
const QDateTime fixedNow = QDateTime::currentDateTimeUtc();

class AIAgentDataCleanerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (fixtureIsInSystemFolder(fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    // The callbacks work on the fixture's members each time they are called. The retention and the
    // git counter are atomic, so they may be used from another thread; gitStates is a plain map
    // and has to be filled before a scan or clean begins.
    AIAgentDataCleaner cleaner()
    {
        return AIAgentDataCleaner(
            home, fakeTrash, false, [] { return fixedNow; }, [this] { return retention.load(); },
            [this](const FileURL& url, std::stop_token) {
                ++gitChecks;
                // Looked up by the worktree's last name alone, so worktrees of the same name in
                // two projects would share a state. A name that is not listed counts as unknown.
                const auto found = gitStates.find(url.lastComponent());
                return found == gitStates.end() ? State::unknown() : found->second;
            });
    }

    FileURL file(const QString& relative, std::int64_t size = 4096) { return fixture.file("home/" + relative, size); }
    void age(const QString& relative, double days) { fixture.setModifiedDaysAgo("home/" + relative, days); }
    FileURL at(const QString& relative) const { return fixture.url("home/" + relative); }

    CleanupCandidate candidate(const CleanupCategorySummary& summary, const QString& name) { return named(summary, name); }

    // Declared first because home is made from it.
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    std::atomic<int> retention{7};
    std::map<QString, State> gitStates;
    std::atomic<int> gitChecks{0};
    std::vector<FileURL> trashedURLs;
    QSet<QString> failingTrashNames;
    // A refused name throws before it is recorded, so trashedURLs holds only what was let through,
    // in order. The entry stays beside its old place with ".trashed" added to its name.
    TrashFunction fakeTrash = [this](const FileURL& url) {
        if (failingTrashNames.contains(url.lastComponent()))
            throw std::runtime_error("trash refused");
        trashedURLs.push_back(url);
        ::rename(url.c_str(), (url.native() + ".trashed").c_str());
    };
};

// The snapshot is copied into the provider, which gives the same answer at each call; a test where
// an agent starts midway needs a provider of its own.
RunningAppsProvider provide(RunningAppsSnapshot snapshot)
{
    return [snapshot] { return snapshot; };
}

} // namespace

TEST_F(AIAgentDataCleanerTest, ScanProposesEveryAgentFolderAsCautionCandidates)
{
    // The file sizes set the expected order, since candidates come largest first: 40960 bytes
    // here, then 32768 for the paste cache, down to 8192 for the evidence.
    file("orca/workspaces/app/wt-clean/main.rs", 40960);
    file("orca/workspaces/app/wt-dirty/main.rs", 4096);
    file("orca/workspaces/app/wt-ahead/main.rs", 4096);
    file("orca/workspaces/app/wt-unknown/main.rs", 4096);
    // Neither a hidden project folder nor a linked worktree is looked at, so git is not asked
    // about them.
    file("orca/workspaces/.hidden/wt/main.rs", 4096);
    fixture.symlink("home/orca/workspaces/app/wt-link", "wt-clean");
    file("orca/local-evidence/run.txt", 8192);
    // A link among the evidence gets no candidate of its own.
    fixture.symlink("home/orca/local-evidence/linked", "run.txt");
    file(".gemini/logs/cli.log", 12288);
    file(".gemini/antigravity-cli/cache/c.bin", 16384);
    file(".gemini/antigravity-ide/scratch/s.txt", 20480);
    file(".codex/tmp/t.bin", 24576);
    fixture.folder("home/.codex/cache");                       // empty: holds nothing, no candidate
    file(".codex/packages/pkg/releases/1.0/codex", 28672);
    file(".codex/packages/pkg/releases/2.0/codex", 4096);
    // The link marks release 2.0 as the one in use, so only 1.0 is offered.
    fixture.symlink("home/.codex/packages/pkg/current", "releases/2.0");
    file(".claude/paste-cache/p.txt", 32768);
    // wt-unknown is left out, so the fixture answers "unknown" for it.
    gitStates = {{"wt-clean", State::clean()}, {"wt-dirty", State::dirty(1)}, {"wt-ahead", State::unpushed(2)}};

    const auto summary = cleaner().scan(RunningAppsSnapshot{});

    EXPECT_EQ(summary.kind, CleanupCategoryKind::aiAgentData);
    EXPECT_EQ(summary.title, "AI Agents & Workspaces");
    EXPECT_EQ(namesOf(summary), QStringList({"Orca Worktree (clean) / app/wt-clean", "Claude Code / Paste Cache",
                                             "Codex Release / pkg/1.0", "Codex / Temporary Files",
                                             "Antigravity IDE / Scratch Files", "Antigravity CLI / Cache",
                                             "Antigravity CLI / Logs", "Orca Evidence / run.txt"}));
    // A worktree that is not clean is reported here instead of being offered. The wording follows
    // the count: one change, two commits.
    EXPECT_EQ(summary.warnings, QStringList({"Kept app/wt-ahead: 2 unpushed commits.", "Kept app/wt-dirty: 1 uncommitted change.",
                                             "Kept app/wt-unknown: could not verify git status."}));
    // The clean, dirty, ahead and unknown worktrees, each asked about once.
    EXPECT_EQ(gitChecks.load(), 4);
    for (const auto& c : summary.candidates) {
        EXPECT_EQ(c.category, CleanupCategoryKind::aiAgentData);
        EXPECT_EQ(c.safety, SafetyLevel::caution);
        EXPECT_EQ(c.deletionMethod, DeletionMethod::trash);
        // Nothing is ticked in advance; the user has to choose each item.
        EXPECT_FALSE(c.isSelectedByDefault);
        EXPECT_EQ(c.subtitle, c.url.path());
        EXPECT_TRUE(c.modifiedAt.has_value());
        // These folders go whole; the prune action belongs to session folders, as the tests on
        // aged sessions show.
        EXPECT_EQ(c.cliAction, CliCleanupAction::none());
    }
    const auto& worktree = candidate(summary, "Orca Worktree (clean) / app/wt-clean");
    EXPECT_EQ(worktree.url, at("orca/workspaces/app/wt-clean"));
    EXPECT_EQ(worktree.warningNote, "Clean git worktree (no uncommitted changes). Run 'git worktree prune' in the main "
                                    "repo after removing.");
    EXPECT_EQ(candidate(summary, "Antigravity CLI / Logs").warningNote,
              "Antigravity CLI session logs. Safe to remove if you don't need old logs.");
    EXPECT_EQ(candidate(summary, "Antigravity IDE / Scratch Files").warningNote, "Old Antigravity IDE logs and temporary cache.");
    EXPECT_EQ(candidate(summary, "Codex Release / pkg/1.0").warningNote,
              "Superseded Codex runtime release. The active 'current' release is kept.");
    EXPECT_EQ(candidate(summary, "Claude Code / Paste Cache").allocatedBytes, treeBytesOf(at(".claude/paste-cache")));
}

TEST_F(AIAgentDataCleanerTest, RunningAgentsChangeTheNotesButStillOffer)
{
    file(".gemini/logs/cli.log");
    file(".gemini/antigravity-cli/log/a.log");
    file(".gemini/antigravity/crashes/c.log");
    file(".codex/backups/b");
    file(".claude/telemetry/t");
    // No application is listed, only executable paths: the three agents have to be recognised from
    // those alone.
    const RunningAppsSnapshot running{{}, {"/usr/local/bin/agy", "/opt/tools/codex", "/home/u/.local/bin/claude"}};

    const auto summary = cleaner().scan(running);

    // Keyed by place, so the two Antigravity CLI log folders are told apart whatever their display
    // names are.
    std::map<FileURL, QString> notes;
    for (const auto& c : summary.candidates)
        notes[c.url] = c.warningNote.value_or("");
    EXPECT_EQ(notes[at(".gemini/logs")], "Antigravity CLI is running; quit it before removing logs.");
    EXPECT_EQ(notes[at(".gemini/antigravity-cli/log")],
              "Antigravity CLI is running; quit it before removing session data.");
    // The running program is the CLI, so the note for Antigravity's own folder does not change.
    EXPECT_EQ(candidate(summary, "Antigravity / Crash Reports").warningNote, "Old Antigravity logs and temporary cache.");
    EXPECT_EQ(candidate(summary, "Codex / Backups").warningNote, "Codex is running; quit it before removing session data.");
    EXPECT_EQ(candidate(summary, "Claude Code / Telemetry").warningNote,
              "Claude Code is running; quit it before removing session data.");
    // Five folders were made and five are offered: a running agent changes the note at scan time,
    // and the refusal comes only when cleaning.
    EXPECT_EQ(summary.candidates.size(), 5u);
}

TEST_F(AIAgentDataCleanerTest, ScanMakesPruneCandidatesThatKeepRecentSessions)
{
    file(".gemini/antigravity/brain/old-a/notes.md", 8192);
    file(".gemini/antigravity/brain/old-b", 4096);
    file(".gemini/antigravity/brain/new-c", 4096);
    // The file is aged before its folder, and both are needed: a recent date on either would make
    // old-a count as recent.
    age(".gemini/antigravity/brain/old-a/notes.md", 20);
    age(".gemini/antigravity/brain/old-a", 20);
    age(".gemini/antigravity/brain/old-b", 9);
    file(".gemini/antigravity/conversations/recent", 4096); // all recent: no bucket
    file(".codex/sessions/2025/01/02/rollout.jsonl", 4096);
    age(".codex/sessions/2025/01/02/rollout.jsonl", 40);
    age(".codex/sessions/2025/01/02", 40);
    file(".claude/projects/-home-u-app/abc.jsonl", 4096);
    file(".claude/projects/-home-u-web/def.jsonl", 4096);
    file(".claude/projects/-home-u-web/ghi.jsonl", 4096);
    age(".claude/projects/-home-u-app/abc.jsonl", 10);
    age(".claude/projects/-home-u-web/def.jsonl", 10);

    const auto summary = cleaner().scan(RunningAppsSnapshot{});

    const QDateTime cutoff = fixedNow.addSecs(-7 * 86400);
    // With 7 days kept, old-a at 20 days and old-b at 9 make the "(2)" in the name, and new-c is
    // the one recent entry in the subtitle.
    const auto& brain = candidate(summary, "Antigravity / Session Artifacts (brain) >7d (2)");
    EXPECT_EQ(brain.url, at(".gemini/antigravity/brain"));
    EXPECT_EQ(brain.subtitle, "Keeps 1 recent \u00B7 " + at(".gemini/antigravity/brain").path());
    EXPECT_EQ(brain.warningNote, "Prunes sessions older than 7 days while keeping recent chats intact.");
    EXPECT_EQ(brain.cliAction, CliCleanupAction::pruneAgedEntries(7, cutoff));
    // Only the two old entries count towards the size, not the whole brain folder.
    EXPECT_EQ(brain.allocatedBytes, treeBytesOf(at(".gemini/antigravity/brain/old-a")) +
                                        treeBytesOf(at(".gemini/antigravity/brain/old-b")));
    // A prune candidate stands for several entries of different ages, so it carries no single
    // date, unlike the whole folders offered in the first test.
    EXPECT_FALSE(brain.modifiedAt.has_value());

    // The day folder is one entry, and no other day exists, hence one old and none kept.
    const auto& codex = candidate(summary, "Codex / Session History >7d (1)");
    EXPECT_EQ(codex.subtitle, "Keeps 0 recent \u00B7 " + at(".codex/sessions").path());
    EXPECT_EQ(codex.warningNote, "Prunes Codex sessions older than 7 days while keeping recent sessions intact.");

    const auto& claude = candidate(summary, "Claude Code / Old Sessions >7d (2)");
    // The number of projects is of those with something to prune: abc.jsonl and def.jsonl lie in
    // two different ones, while ghi.jsonl is the recent entry.
    EXPECT_EQ(claude.subtitle, "Keeps 1 recent across 2 projects \u00B7 " + at(".claude/projects").path());
    EXPECT_EQ(claude.warningNote,
              "Prunes Claude Code transcripts older than 7 days while keeping recent sessions intact.");
    // The conversations folder adds no fourth candidate, as its only entry is recent.
    EXPECT_EQ(summary.candidates.size(), 3u);
}

TEST_F(AIAgentDataCleanerTest, OneProjectWithOldSessionsIsNamedInTheSingular)
{
    file(".claude/projects/-home-u-app/abc.jsonl", 4096);
    file(".claude/projects/-home-u-app/new.jsonl", 4096);
    age(".claude/projects/-home-u-app/abc.jsonl", 10);
    const auto summary = cleaner().scan(RunningAppsSnapshot{});
    EXPECT_EQ(candidate(summary, "Claude Code / Old Sessions >7d (1)").subtitle,
              "Keeps 1 recent across 1 project \u00B7 " + at(".claude/projects").path());
}

TEST_F(AIAgentDataCleanerTest, RetentionBelowOneScansWithOneDay)
{
    file(".gemini/antigravity-cli/implicit/x", 4096);
    // Two days is older than the one day a setting of 0 is raised to.
    age(".gemini/antigravity-cli/implicit/x", 2);
    retention = 0;

    const auto summary = cleaner().scan(RunningAppsSnapshot{});

    ASSERT_EQ(summary.candidates.size(), 1u);
    EXPECT_EQ(summary.candidates[0].displayName, "Antigravity CLI / Implicit Context >1d (1)");
    EXPECT_EQ(summary.candidates[0].warningNote, "Prunes sessions older than 1 days while keeping recent chats intact.");
    // The raised value goes into the action as well, so a later clean works with 1 day and not
    // with 0.
    EXPECT_EQ(summary.candidates[0].cliAction, CliCleanupAction::pruneAgedEntries(1, fixedNow.addSecs(-86400)));
}

TEST_F(AIAgentDataCleanerTest, ProgressNamesEachPhaseInOrderWithGrowingBytes)
{
    // There is nothing for Antigravity, so the total must not grow between the second and the
    // third update.
    file("orca/local-evidence/e", 8192);
    file(".codex/tmp/t", 4096);
    file(".claude/cache/c", 4096);
    ProgressLog log;

    (void)cleaner().scan(RunningAppsSnapshot{}, log.handler());

    const auto updates = log.updates();
    // Each update comes at the start of its phase and carries the bytes found by the phases before
    // it: 0, then the evidence twice, then the evidence and the Codex data. What the Claude phase
    // finds appears in none of them.
    ASSERT_EQ(updates.size(), 4u);
    const std::int64_t evidence = blocksOf(at("orca/local-evidence/e"));
    const std::int64_t codex = treeBytesOf(at(".codex/tmp"));
    EXPECT_TRUE(sameUpdate(updates[0], {"Scanning Orca workspaces", std::nullopt, 0, std::nullopt, 0, 0.05}));
    EXPECT_TRUE(sameUpdate(updates[1], {"Scanning Antigravity history", std::nullopt, 0, std::nullopt, evidence, 0.3}));
    EXPECT_TRUE(sameUpdate(updates[2], {"Scanning Codex data", std::nullopt, 0, std::nullopt, evidence, 0.55}));
    EXPECT_TRUE(
        sameUpdate(updates[3], {"Scanning Claude Code history", std::nullopt, 0, std::nullopt, evidence + codex, 0.78}));
}

TEST_F(AIAgentDataCleanerTest, RefusedAgedEntriesBecomeWarningsAndNoCandidate)
{
    // An executable running from inside an entry keeps the safety policy from admitting it.
    file(".gemini/antigravity/brain/old/bin/tool", 4096);
    // The file and both folders must be old. A recent date on one of them would keep the entry
    // from being proposed, and the refusal under test would never be reached.
    age(".gemini/antigravity/brain/old/bin/tool", 30);
    age(".gemini/antigravity/brain/old/bin", 30);
    age(".gemini/antigravity/brain/old", 30);
    const FileURL tool = at(".gemini/antigravity/brain/old/bin/tool");

    const auto summary = cleaner().scan(RunningAppsSnapshot{{}, {tool.path()}});

    // The refused entry was the only old one, so no prune candidate is left to offer.
    EXPECT_TRUE(summary.candidates.empty());
    ASSERT_EQ(summary.warnings.size(), 1);
    // Only the start is compared; the reason after the colon is left open.
    EXPECT_TRUE(summary.warnings[0].startsWith("Skipped " + at(".gemini/antigravity/brain/old").path() + ": "))
        << summary.warnings[0].toStdString();
}

TEST_F(AIAgentDataCleanerTest, CleanRefusesWhileTheOwnerRunsAndKeepsTheActiveRelease)
{
    // file() returns the file it made; the candidate is the folder that holds it.
    const FileURL logs = file(".gemini/logs/a.log").deletingLastComponent();
    const FileURL active = file(".codex/packages/pkg/releases/2.0/codex").deletingLastComponent();
    const FileURL old = file(".codex/packages/pkg/releases/1.0/codex").deletingLastComponent();
    fixture.symlink("home/.codex/packages/pkg/current", "releases/2.0");
    const FileURL cache = file(".claude/cache/c").deletingLastComponent();
    // The agent is given both as an application and as an executable path.
    const RunningAppsSnapshot running{{app("dev.antigravity.cli", "agy")}, {"/usr/bin/agy"}};

    const auto outcomes = cleaner().clean({itemAt(logs, CleanupCategoryKind::aiAgentData),
                                           itemAt(active, CleanupCategoryKind::aiAgentData),
                                           itemAt(old, CleanupCategoryKind::aiAgentData),
                                           itemAt(cache, CleanupCategoryKind::aiAgentData)},
                                          false, provide(running));

    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, "Antigravity CLI is running; quit it first.");
    // Codex is not running, so this skip is due to the "current" link alone.
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[1].message, "Release is active or cannot be verified against current symlink.");
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[2].reclaimedBytes, 4096);
    EXPECT_EQ(outcomes[3].status, OutcomeStatus::succeeded);
    // The order is that of the request. The Claude cache goes although Antigravity runs, because
    // the check is made for each item's own agent.
    EXPECT_EQ(trashedURLs, std::vector<FileURL>({old, cache}));
    EXPECT_TRUE(exists(logs));
    EXPECT_TRUE(exists(active));
}

TEST_F(AIAgentDataCleanerTest, WorktreesAreCheckedAgainBeforeRemoval)
{
    const FileURL clean = file("orca/workspaces/app/wt-clean/a.rs").deletingLastComponent();
    const FileURL dirty = file("orca/workspaces/app/wt-dirty/a.rs").deletingLastComponent();
    // The candidates below come from no scan, so this state can only reach the outcome if clean()
    // asks git itself.
    gitStates = {{"wt-clean", State::clean()}, {"wt-dirty", State::dirty(2)}};
    int snapshots = 0;
    const RunningAppsProvider counting = [&snapshots] {
        ++snapshots;
        return RunningAppsSnapshot{};
    };

    // Here the removal is permanent, so the fake Trash is not what makes the clean worktree
    // disappear.
    const auto outcomes = cleaner().clean({itemAt(dirty, CleanupCategoryKind::aiAgentData),
                                           itemAt(clean, CleanupCategoryKind::aiAgentData)},
                                          true, counting);

    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, "Worktree has uncommitted changes or git status could not be verified.");
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::succeeded);
    EXPECT_TRUE(exists(dirty));
    EXPECT_FALSE(exists(clean));
    // The dirty worktree costs one snapshot and stops at its git state. The clean one costs two,
    // since an agent may have started while git was being asked: 1 + 2 = 3.
    EXPECT_EQ(snapshots, 3); // one per item, one more after the clean worktree's check
}

TEST_F(AIAgentDataCleanerTest, CleanReportsGoneRefusedFailedAndStopsWhenCancelled)
{
    // Only .codex is made; appending "tmp" builds a path without creating anything, so the item is
    // gone before the clean starts.
    const FileURL gone = fixture.folder("home/.codex").appending("tmp");
    // Not part of any agent's data, so it has to be refused even though it was asked for.
    const FileURL outside = file("Documents/x");
    const FileURL failing = file(".claude/downloads/d").deletingLastComponent();
    failingTrashNames = {"downloads"};
    const FileURL later = file(".claude/backups/b").deletingLastComponent();
    auto c = cleaner();

    const auto outcomes = c.clean({itemAt(gone, CleanupCategoryKind::aiAgentData),
                                   itemAt(outside, CleanupCategoryKind::aiAgentData),
                                   itemAt(failing, CleanupCategoryKind::aiAgentData)},
                                  false, provide({}));

    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].message.value_or("").toStdString(), "Already removed.");
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::skipped);
    // Two refusals are possible, and the test accepts either.
    EXPECT_TRUE(outcomes[1].message->startsWith("Path is outside the allowed roots") ||
                outcomes[1].message->startsWith("Kept by the safety rules: "))
        << outcomes[1].message->toStdString();
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::failed);
    // The text of the exception thrown by the Trash becomes the message, and nothing counts as
    // reclaimed.
    EXPECT_EQ(outcomes[2].message, "trash refused");
    EXPECT_EQ(outcomes[2].reclaimedBytes, 0);
    EXPECT_TRUE(exists(outside));

    std::stop_source stop;
    stop.request_stop();
    // The stop was requested before the call, so the item gets no outcome at all, not even a
    // skipped one, and its folder stays.
    EXPECT_TRUE(c.clean({itemAt(later, CleanupCategoryKind::aiAgentData)}, false, provide({}), stop.get_token()).empty());
    EXPECT_TRUE(exists(later));
}
