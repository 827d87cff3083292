/*
 * Checks which old sessions of AI agents may be pruned, and what pruning then does and reports.
 * The first fixture hands small folder trees to the cleaner's static pickers with a fixed cutoff
 * and compares the entries they return. The second goes through clean() with a candidate that
 * carries a prune action, while clock, retention, Trash and running programs are supplied by the
 * test. In both, files are made first and then given an age, since a new file carries the current
 * time.
 */
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"

#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace CleanerTests;
using Cleaner = AIAgentDataCleaner;

namespace {

// Seven days back, taken once when the program starts. The ages used with it are 1, 2 and 30 days,
// far enough from the border that the run's own duration cannot matter.
const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-7);

class AgedEntryRulesTest : public ::testing::Test {
protected:
    FileURL file(const QString& relative, double daysAgo)
    {
        const FileURL url = fixture.file(relative, 16);
        fixture.setModifiedDaysAgo(relative, daysAgo);
        return url;
    }
    // Folder times last: making an entry inside a folder touches the folder.
    void age(const QStringList& folders, double daysAgo)
    {
        // The order within the list is free: setting a folder's time does not touch the folder
        // above it.
        for (const QString& folder : folders)
            fixture.setModifiedDaysAgo(folder, daysAgo);
    }
    FileURL at(const QString& relative) const { return fixture.url(relative); }

    FixtureHome fixture;
};

} // namespace

TEST_F(AgedEntryRulesTest, NewestDateLooksFourLevelsDownAndSkipsHiddenEntriesAndLinks)
{
    // Counted from deep3, the recent file is on level three (l1, l2, recent) and keeps the folder.
    // In deep5 it is on level five, past the four that are looked at, so that folder counts as
    // old.
    file("b/deep3/l1/l2/recent", 1);
    age({"b/deep3/l1/l2", "b/deep3/l1", "b/deep3"}, 30);
    file("b/deep5/l1/l2/l3/l4/recent", 1);
    age({"b/deep5/l1/l2/l3/l4", "b/deep5/l1/l2/l3", "b/deep5/l1/l2", "b/deep5/l1", "b/deep5"}, 30);
    // Hidden entries are passed over only as direct children, like .hidden-old below. This one
    // lies deeper and its recent date does keep its folder, which is 30 days old itself.
    file("b/hiddeninside/.recent", 1);
    age({"b/hiddeninside"}, 30);
    // The link is new and leads to the root folder, yet linkinside is expected as old: neither the
    // link's own date nor what lies behind it may count.
    fixture.symlink("b/linkinside/link", "/");
    age({"b/linkinside"}, 30);
    file("b/.hidden-old", 30);
    // A link among the direct children is neither proposed nor counted as kept.
    fixture.symlink("b/toplink", "deep3");
    file("b/recentfile", 2);
    age({"b"}, 30);

    const auto p = Cleaner::agedDirectChildren(at("b"), cutoff);

    EXPECT_EQ(p.agedEntries, std::vector<FileURL>({at("b/deep5"), at("b/linkinside")}));
    EXPECT_EQ(p.keptCount, 3); // deep3, hiddeninside, recentfile
    EXPECT_EQ(p.agedProjectCount, 0);
    EXPECT_FALSE(Cleaner::newestModifiedDate(at("b/toplink"), 0, 4).has_value());
}

TEST_F(AgedEntryRulesTest, CodexDaysGoWholeOnlyWhenPlainAndAllOld)
{
    const QString s = "sessions/2025/";
    file(s + "01/01/a.jsonl", 30);
    file(s + "01/01/b.jsonl", 30);
    file(s + "01/02/a.jsonl", 30);
    // The hidden file makes the day not plain: only a.jsonl is proposed, while .lock and the
    // folder stay.
    file(s + "01/02/.lock", 30);
    file(s + "01/03/old.jsonl", 30);
    file(s + "01/03/new.jsonl", 1);
    // An empty day is old too but holds no session, so it is not proposed.
    fixture.folder(s + "01/04");
    // Neither "2025-07" nor "archive" fits the year/month/day layout, so the old files in them are
    // left alone.
    file("sessions/2025-07/01/x.jsonl", 30);
    file("sessions/archive/01/01/x.jsonl", 30);
    // Only the day folders are aged. The month and year folders keep the current time, which must
    // not hold back the days in them.
    age({s + "01/01", s + "01/02", s + "01/03", s + "01/04"}, 30);

    const auto p = Cleaner::agedCodexSessionDays(at("sessions"), cutoff);

    EXPECT_EQ(p.agedEntries,
              std::vector<FileURL>({at(s + "01/01"), at(s + "01/02/a.jsonl"), at(s + "01/03/old.jsonl")}));
    // This is new.jsonl; the hidden .lock is not counted.
    EXPECT_EQ(p.keptCount, 1);
}

TEST_F(AgedEntryRulesTest, ClaudeTranscriptsStayWithRecentCompanionsAndProtectedNamesAreIgnored)
{
    // The folder "abc" belongs to abc.jsonl by name. Its recent file keeps the pair, so both are
    // counted as kept although the transcript is 30 days old.
    file("projects/app/abc.jsonl", 30);
    file("projects/app/abc/tool-output", 1);
    file("projects/app/old.jsonl", 30);
    // The pairing goes by the lower-case ending only: UP.JSONL is proposed although the entry UP
    // is recent.
    file("projects/app/UP.JSONL", 30);
    file("projects/app/UP", 1);
    // CLAUDE.md and the memory folder are old but appear neither among the proposed entries nor in
    // the count of kept ones.
    file("projects/app/CLAUDE.md", 30);
    file("projects/app/memory/notes.md", 30);
    age({"projects/app/memory"}, 30);
    file("projects/web/x.jsonl", 30);
    file("projects/idle/y.jsonl", 1);

    const auto p = Cleaner::agedClaudeProjectEntries(at("projects"), cutoff);

    EXPECT_EQ(p.agedEntries, std::vector<FileURL>({at("projects/app/UP.JSONL"), at("projects/app/old.jsonl"),
                                                   at("projects/web/x.jsonl")}));
    EXPECT_EQ(p.keptCount, 4); // UP, abc, abc.jsonl, y.jsonl
    // The projects app and web have something to prune; idle has only a recent transcript.
    EXPECT_EQ(p.agedProjectCount, 2);
    EXPECT_TRUE(Cleaner::agedClaudeProjectEntries(at("missing"), cutoff).agedEntries.empty());
}

namespace {

class AgedPruningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test's body from running.
        if (fixtureIsInSystemFolder(fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    // The clock and retention callbacks read the fixture's members when called, so a test can
    // change them between two runs.
    AIAgentDataCleaner cleaner()
    {
        return AIAgentDataCleaner(
            home, trash, false, [this] { return now; }, [this] { return retention; },
            [](const FileURL&, std::stop_token) { return Cleaner::WorktreeGitState::unknown(); });
    }

    FileURL entry(const QString& relative, double daysAgo, std::int64_t size = 4096)
    {
        const FileURL url = fixture.file("home/" + relative, size);
        fixture.setModifiedDaysAgo("home/" + relative, daysAgo);
        return url;
    }

    // Stands in for what a scan would have offered: the action carries the days and the cutoff of
    // that scan, which may differ from the setting at the time of cleaning.
    CleanupCandidate bucket(const QString& relative, int days, QDateTime scanCutoff)
    {
        CleanupCandidate c = itemAt(fixture.url("home/" + relative), CleanupCategoryKind::aiAgentData);
        c.cliAction = CliCleanupAction::pruneAgedEntries(days, scanCutoff);
        return c;
    }

    CleanupItemOutcome prune(const CleanupCandidate& c, RunningAppsProvider provider = {}, bool permanently = false)
    {
        if (!provider)
            provider = [] { return RunningAppsSnapshot{}; };
        // ASSERT cannot be used in a function that returns a value, so an empty result is noted
        // here and answered with a default outcome instead of reading the front of an empty
        // vector.
        const auto outcomes = cleaner().clean({c}, permanently, provider);
        EXPECT_EQ(outcomes.size(), 1u);
        return outcomes.empty() ? CleanupItemOutcome{} : outcomes.front();
    }

    // Must stay ahead of home, whose initializer already uses it.
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    QDateTime now = QDateTime::currentDateTimeUtc();
    int retention = 7;
    QSet<QString> failingNames;
    std::vector<FileURL> trashed;
    // A listed name throws before anything is recorded or moved. Others go to the home folder as
    // "trashed-" plus their last name, so the entries one test trashes need different names.
    TrashFunction trash = [this](const FileURL& url) {
        if (failingNames.contains(url.lastComponent()))
            throw std::runtime_error("no room in the Trash");
        trashed.push_back(url);
        ASSERT_EQ(::rename(url.c_str(), (home.native() + "/trashed-" + url.lastComponentNative()).c_str()), 0);
    };
};

} // namespace

TEST_F(AgedPruningTest, FoldersOutsideTheThreeLayoutsHaveNothingToPrune)
{
    // This folder exists and holds an old entry, so here the skip comes from the layout and not
    // from an empty folder.
    entry(".codex/tmp/old", 30);
    for (const QString folder : {".codex/tmp", ".gemini/antigravity/cache", ".claude", "Documents"}) {
        const auto outcome = prune(bucket(folder, 7, now.addDays(-7)));
        EXPECT_EQ(outcome.status, OutcomeStatus::skipped) << folder.toStdString();
        EXPECT_EQ(outcome.message, "No sessions older than 7 days remain.");
    }
    EXPECT_TRUE(trashed.empty());
}

TEST_F(AgedPruningTest, TheStricterOfScanAndSettingDecides)
{
    const FileURL ten = entry(".gemini/antigravity/brain/ten", 10);
    const FileURL forty = entry(".gemini/antigravity/brain/forty", 40);

    retention = 30; // scanned with 7, now 30: only what 30 days allow
    // The larger number of days wins: with 7 from the scan and 30 now, the entry of 40 days goes
    // and the one of 10 days stays.
    auto outcome = prune(bucket(".gemini/antigravity/brain", 7, now.addDays(-7)));
    EXPECT_EQ(outcome.status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcome.message, "Removed 1 session older than 30 days.");
    EXPECT_EQ(outcome.reclaimedBytes, 4096);
    EXPECT_TRUE(outcome.wentToTrash());
    EXPECT_EQ(trashed, std::vector<FileURL>({forty}));

    retention = 7; // scanned with 30, now 7: still only what the scan showed
    outcome = prune(bucket(".gemini/antigravity/brain", 30, now.addDays(-30)));
    EXPECT_EQ(outcome.status, OutcomeStatus::skipped);
    EXPECT_EQ(outcome.message, "No sessions older than 30 days remain.");
    EXPECT_TRUE(exists(ten));
}

TEST_F(AgedPruningTest, AnAgentThatStartsStopsThePruning)
{
    entry(".codex/sessions/2025/01/01/a.jsonl", 30);
    fixture.setModifiedDaysAgo("home/.codex/sessions/2025/01/01", 30);
    const RunningAppsSnapshot codex{{}, {"/usr/local/bin/codex"}};
    auto outcome = prune(bucket(".codex/sessions", 7, now.addDays(-7)), [&] { return codex; });
    EXPECT_EQ(outcome.status, OutcomeStatus::skipped);
    EXPECT_EQ(outcome.message, "Codex is running; quit it first.");
    EXPECT_EQ(outcome.reclaimedBytes, 0);
    EXPECT_TRUE(trashed.empty());

    for (const char* name : {"a", "b", "c", "d"})
        entry(QStringLiteral(".claude/projects/p/%1.jsonl").arg(name), 30);
    int calls = 0; // the clean takes one snapshot, then the pruning one per entry
    const RunningAppsProvider claudeStartsThird = [&calls] {
        // Call 1 is the clean's own, calls 2 and 3 let "a" and "b" go, and call 4 finds Claude
        // Code before "c". So two files of 4096 bytes are gone, and the outcome is a failure
        // rather than a skip because part of the work was done.
        return ++calls >= 4 ? RunningAppsSnapshot{{}, {"/opt/claude-code/bin/node"}} : RunningAppsSnapshot{};
    };
    outcome = prune(bucket(".claude/projects", 7, now.addDays(-7)), claudeStartsThird);
    EXPECT_EQ(outcome.status, OutcomeStatus::failed);
    EXPECT_EQ(outcome.message, "Claude Code is running; quit it first.");
    EXPECT_EQ(outcome.reclaimedBytes, 2 * 4096);
    EXPECT_EQ(trashed.size(), 2u);
}

TEST_F(AgedPruningTest, FailuresAreListedThreeAtMostAndVanishedEntriesAreNotErrors)
{
    for (const char* name : {"a", "b", "c", "d", "e"})
        entry(QStringLiteral(".gemini/antigravity-cli/conversations/%1").arg(name), 30);
    // Only "d" can be moved, hence 4096 bytes. Four entries fail, but the message stops after
    // three and leaves out "e".
    failingNames = {"a", "b", "c", "e"};
    auto outcome = prune(bucket(".gemini/antigravity-cli/conversations", 7, now.addDays(-7)));
    EXPECT_EQ(outcome.status, OutcomeStatus::failed);
    EXPECT_EQ(outcome.message, "a: no room in the Trash; b: no room in the Trash; c: no room in the Trash");
    EXPECT_EQ(outcome.reclaimedBytes, 4096);

    failingNames.clear();
    const FileURL folder = fixture.url("home/.gemini/antigravity-cli/conversations");
    int calls = 0;
    const RunningAppsProvider removesEverything = [&] {
        // The first call comes before the search, the second after it, so the files vanish between
        // being found and being removed.
        if (++calls >= 2) { // after the entries were found
            for (const char* name : {"a", "b", "c", "e"})
                ::unlink(folder.appendingNative(name).c_str());
        }
        return RunningAppsSnapshot{};
    };
    outcome = prune(bucket(".gemini/antigravity-cli/conversations", 7, now.addDays(-7)), removesEverything);
    EXPECT_EQ(outcome.status, OutcomeStatus::skipped);
    // Entries were found but none was left to remove; had the search found nothing, the message
    // would be "No sessions older than 7 days remain."
    EXPECT_EQ(outcome.message, "Removed 0 sessions older than 7 days.");
}

TEST_F(AgedPruningTest, AnAgedCodexDayIsRemovedPermanentlyAsOneTarget)
{
    entry(".codex/sessions/2025/01/01/a.jsonl", 30);
    entry(".codex/sessions/2025/01/01/b.jsonl", 30);
    fixture.setModifiedDaysAgo("home/.codex/sessions/2025/01/01", 30);
    const FileURL recent = entry(".codex/sessions/2025/01/02/c.jsonl", 1);
    // Measured before pruning, since the folder is gone afterwards.
    const std::int64_t day = FixtureHome::treeBytes(fixture.url("home/.codex/sessions/2025/01/01"));

    const auto outcome = prune(bucket(".codex/sessions", 7, now.addDays(-7)), {}, true);

    EXPECT_EQ(outcome.status, OutcomeStatus::succeeded);
    // The count is of targets, not files: the day folder is one, though two sessions lie in it.
    EXPECT_EQ(outcome.message, "Removed 1 session older than 7 days.");
    EXPECT_EQ(outcome.reclaimedBytes, day) << "the day's folder with its two sessions";
    EXPECT_FALSE(outcome.wentToTrash()) << "deleted for good";
    EXPECT_FALSE(exists(fixture.url("home/.codex/sessions/2025/01/01")));
    EXPECT_TRUE(exists(recent));
    EXPECT_TRUE(trashed.empty());
}
