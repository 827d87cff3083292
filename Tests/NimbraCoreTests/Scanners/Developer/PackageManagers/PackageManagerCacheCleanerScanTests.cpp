/*
 * Runs the package-manager scan over a throwaway home and checks what it offers: names, sizes,
 * safety, order, warnings and progress. A test lays out files, sets the fixture's fakes, then
 * calls cleaner(). The tool callbacks capture the fixture and read its members when called, so
 * changing pnpm or brew between two scans changes the next scan. The counters and the recorded
 * brew calls show how often a scan turned to a tool, which the summary alone can't show.
 */
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "NimbraCoreTests/Scanners/Developer/PackageManagers/PackageManagerTestSupport.h"

#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"
#include "TestSupport/UnprivilegedScope.h"

#include <QDir>

#include <initializer_list>

namespace {

// One text serves for the opening update and for each row's update, so the progress test compares
// it every time.
const QString phase = QStringLiteral("Checking package caches");
const QString cautionNote = QStringLiteral("Tools re-download this on next use.");
const QString pnpmMissing = QStringLiteral("pnpm store found but pnpm is not installed; the store is left untouched.");

} // namespace

TEST_F(PackageManagerTest, WithTheCachesFolderElsewhereDotCacheIsACautiousToolCache)
{
    // Set before the scan so that the caches folder and ~/.cache are two different places; only
    // then does ~/.cache count as a tool cache. It must stay set until the clean at the end,
    // because ~/.cache/fontconfig is a known target only under this setting.
    const ScopedEnvironment cacheHome("XDG_CACHE_HOME", QFile::encodeName(fixture.path() + "/home/cache-home"));
    // Three blocks put pip first in the expected list. The bash and fontconfig entries hold one
    // small file each and follow in name order.
    fixture.file(rel("cache-home/pip/http/a"), 3 * allocationBlock);
    fixture.file(rel(".cache/fontconfig/e"), 1 * allocationBlock, '\0');
    // At nine blocks each, one of these would head the list if it were offered. The odd capitals
    // in "Huggingface" and "UV" check that the exclusion ignores case.
    for (const char* excluded : {".cache/Huggingface/x", ".cache/lm-studio/x", ".cache/UV/x"})
        fixture.file(rel(QString::fromLatin1(excluded)), 9 * allocationBlock);

    // What a shell kept there is the user's history, and its note says so, not that tools fetch it again.
    fixture.fileWithContents(rel(".cache/bash/hist"), "cd ~/projects\ngit status\nsudo apt-get install vlc\n");

    const CleanupCategorySummary summary = cleaner().scan();
    EXPECT_EQ(names(summary), (QStringList{"pip HTTP cache", "bash (.cache)", "fontconfig (.cache)"}));
    const CleanupCandidate& dotCache = *named(summary, "fontconfig (.cache)");
    EXPECT_EQ(dotCache.safety, SafetyLevel::caution);
    EXPECT_FALSE(dotCache.isSelectedByDefault);
    EXPECT_EQ(dotCache.warningNote, std::optional(cautionNote));
    const CleanupCandidate& history = *named(summary, "bash (.cache)");
    EXPECT_FALSE(history.isSelectedByDefault);
    // Only the opening sentence is pinned, so the rest of the note can change without breaking the
    // test.
    EXPECT_TRUE(history.warningNote.value_or(QString()).startsWith("Holds the history of commands you have typed."))
        << history.warningNote.value_or(QString()).toStdString();
    // The item is rebuilt from its path and category alone, so the clean must accept the place
    // without anything else the scan found out about it.
    EXPECT_EQ(cleaner().clean({CleanerTests::itemAt(dotCache.url, CleanupCategoryKind::packageManagers)}, true).front().status, OutcomeStatus::succeeded);
}

TEST_F(PackageManagerTest, EmptyHomeGivesAnEmptySummaryAndOneUpdatePerRowAfterTheFirst)
{
    CleanerTests::ProgressLog log;
    const CleanupCategorySummary summary = cleaner().scan(log.handler());
    EXPECT_EQ(summary.kind, CleanupCategoryKind::packageManagers);
    EXPECT_EQ(summary.title, "Package Manager Caches");
    EXPECT_TRUE(summary.candidates.empty());
    EXPECT_TRUE(summary.warnings.isEmpty());
    EXPECT_EQ(pnpmAsks, 0) << "pnpm is looked for only when its store exists";

    const auto updates = log.updates();
    const int rows = int(PackageManagerCacheSpecs::all().size());
    // An assertion that ends the test, because the loop below indexes updates up to the number of
    // rows. With 19 rows there are 20 updates: the opening one and one for each row.
    ASSERT_EQ(updates.size(), size_t(rows) + 1);
    EXPECT_TRUE(CleanerTests::sameUpdate(updates[0], {phase, std::nullopt, 0, rows, 0, 0.05}));
    // Titles are gathered in a set, so the test doesn't depend on the order in which rows report.
    // As there is one update per row, a row reporting twice would leave another title missing.
    QSet<QString> titles;
    for (int k = 1; k <= rows; ++k) {
        const ScanProgressUpdate& u = updates[size_t(k)];
        ASSERT_TRUE(u.currentPath);
        titles.insert(*u.currentPath);
        // The share grows with the rows done and stops at 0.85: with 19 rows, row 10 gives 10 / 19
        // * 0.85, about 0.447, and row 19 gives 0.85.
        EXPECT_TRUE(CleanerTests::sameUpdate(u, {phase, u.currentPath, k, rows, 0, double(k) / rows * 0.85}));
    }
    QSet<QString> expectedTitles;
    for (const auto& row : PackageManagerCacheSpecs::all())
        expectedTitles.insert(row.title);
    EXPECT_EQ(titles, expectedTitles) << "one update per row, naming the row";
}

// Some rows offer their folder as one item (npm, Go build), others offer each entry inside it
// (Gradle, Cargo, uv). The files of the five expected items are 10, 5, 4, 3 and 2 blocks, which
// gives the largest-first order of the names below.
TEST_F(PackageManagerTest, OffersEachRowByItsMode)
{
    fixture.file(rel(".npm/_cacache/index-v5/a"), 10 * allocationBlock);
    fixture.file(rel(".gradle/caches/modules-2/files-2.1/b"), 5 * allocationBlock);
    // "bin" is a preserved name, as is debug.keystore below. Both files are nine blocks, so either
    // would come second in the list if it slipped through.
    fixture.file(rel(".gradle/caches/bin/tool"), 9 * allocationBlock);
    // An entry with nothing in it is neither offered nor warned about. The empty .pub-cache/hosted
    // below checks the same for a row offered as a whole.
    fixture.folder(rel(".gradle/caches/empty"));
    fixture.file(rel(".android/cache/debug.keystore"), 9 * allocationBlock);
    fixture.file(rel(".cargo/registry/index/c"), 3 * allocationBlock);
    fixture.folder(rel(".pub-cache/hosted"));
    fixture.file(rel(".cache/uv/wheels/d"), 2 * allocationBlock);
    fixture.file(rel(".cache/go-build/3f/obj"), 4 * allocationBlock);
    fixture.file(rel(".cache/fontconfig/e"), 1 * allocationBlock);
    fixture.file(rel(".cache/mozilla/firefox/f"), 1 * allocationBlock);

    CleanerTests::ProgressLog log;
    const CleanupCategorySummary summary = cleaner().scan(log.handler());
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    EXPECT_EQ(names(summary), (QStringList{"npm cache", "Gradle dependency cache", "Go build cache",
                                           "Cargo registry index", "uv cache (wheels)"}))
        << "the caches folder's other entries are application caches";
    // By the last update the running total has reached the sum over all the candidates.
    EXPECT_EQ(log.updates().back().foundBytes, summary.totalBytes());

    const CleanupCandidate& whole = *named(summary, "npm cache");
    EXPECT_EQ(whole.url, at(".npm/_cacache"));
    EXPECT_EQ(whole.subtitle, at(".npm/_cacache").path());
    EXPECT_EQ(whole.allocatedBytes, FixtureHome::treeBytes(at(".npm/_cacache")));
    // A folder offered as a whole carries no modification time, while a single entry of a row,
    // such as the Gradle one below, does.
    EXPECT_FALSE(whole.modifiedAt);

    const CleanupCandidate& child = *named(summary, "Gradle dependency cache");
    EXPECT_EQ(child.url, at(".gradle/caches/modules-2"));
    EXPECT_EQ(child.subtitle, at(".gradle/caches/modules-2").path());
    EXPECT_TRUE(child.modifiedAt);

    for (const auto& c : summary.candidates) {
        // None of the five expected names has this suffix, so each is held to safe, preselected
        // and without a note. An entry that had it would be held to the cautious values.
        const bool dotCache = c.displayName.endsWith(QLatin1String("(.cache)"));
        EXPECT_EQ(c.category, CleanupCategoryKind::packageManagers);
        EXPECT_EQ(c.safety, dotCache ? SafetyLevel::caution : SafetyLevel::safe) << c.displayName.toStdString();
        EXPECT_EQ(c.isSelectedByDefault, !dotCache);
        EXPECT_EQ(c.warningNote, dotCache ? std::optional(cautionNote) : std::nullopt);
        EXPECT_EQ(c.deletionMethod, DeletionMethod::trash);
        EXPECT_EQ(c.cliAction, CliCleanupAction::none());
    }
}

TEST_F(PackageManagerTest, PnpmStoreIsOfferedOnlyWhenPnpmIsThere)
{
    // A folder without a single file is enough for the store to count as found, which is what
    // makes the missing pnpm worth a warning.
    fixture.folder(rel(".local/share/pnpm/store"));
    const CleanupCategorySummary without = cleaner().scan();
    EXPECT_TRUE(without.candidates.empty());
    EXPECT_EQ(without.warnings, QStringList{pnpmMissing});

    // Only the answer of the lookup changes between the two scans. No file is created at this
    // path, and the store folder stays as it was.
    pnpm = fixture.url("bin/pnpm");
    const CleanupCategorySummary with = cleaner().scan();
    EXPECT_TRUE(with.warnings.isEmpty());
    ASSERT_EQ(with.candidates.size(), 1u);
    const CleanupCandidate& store = with.candidates[0];
    EXPECT_EQ(store.displayName, "pnpm store");
    EXPECT_EQ(store.url, at(".local/share/pnpm/store"));
    EXPECT_EQ(store.allocatedBytes, 0) << "an empty store is still offered";
    EXPECT_EQ(store.deletionMethod, DeletionMethod::cliPrune);
    EXPECT_EQ(store.cliAction, CliCleanupAction::pnpmStorePrune());
    EXPECT_TRUE(store.isSelectedByDefault);
}

// The store's clean prunes the packages no project links to: the row offers what that frees, not
// the store's size. A file a project links to stays, and so do the index of a used package and the
// store's folders.
TEST_F(PackageManagerTest, ThePnpmStoreOffersWhatItsPruneFrees)
{
    pnpm = fixture.url("bin/pnpm");
    // This file has a single name on disk, so no project uses it, and its blocks are what the
    // prune would free.
    const FileURL unused = fixture.file(rel(".local/share/pnpm/store/v3/files/0a/unused"), 40000);
    fixture.file(rel(".local/share/pnpm/store/v3/files/0b/used"), 80000);
    // The hard link gives the store's file a second name, raising its link count to two. Removing
    // the store's name would free nothing.
    fixture.hardLink(rel("code/app/node_modules/.pnpm/used"), rel(".local/share/pnpm/store/v3/files/0b/used"));
    // No project links to an index file, so a count of one doesn't mean it is unused. It must not
    // be added to the offer while its package is in use.
    fixture.file(rel(".local/share/pnpm/store/v3/files/0b/abc-index.json"), 4000);

    const CleanupCategorySummary summary = cleaner().scan();
    ASSERT_EQ(summary.candidates.size(), 1u);
    // Of about 124,000 bytes in the store only the unused file counts. On 4 KiB blocks its 40,000
    // bytes take ten blocks, 40,960 bytes.
    EXPECT_EQ(summary.candidates[0].allocatedBytes, FixtureHome::allocatedBytes(unused));
}

TEST_F(PackageManagerTest, WarningsComeBackInCodePointOrder)
{
    fixture.folder(rel(".local/share/pnpm/store"));
    fixture.file(rel("elsewhere/cache/pkg/f"), allocationBlock);
    // The row's folder is a link to another folder of the home. Its entry "pkg" must be skipped
    // with a warning that names it by the path through the link.
    fixture.symlink(rel(".bun/install/cache"), fixture.native(rel("elsewhere/cache")));
    fixture.file(rel(".gradle/caches/locked/f"), allocationBlock);
    fixture.file(rel(".gradle/caches/open/f"), allocationBlock);
    // With mode 0 an ordinary user can't list the folder, but root still can. That is why
    // privileges are dropped next, after the fixture has been built, and why the test is skipped
    // when they can't be.
    fixture.setMode(rel(".gradle/caches/locked"), 0);
    const UnprivilegedScope unprivileged(fixture);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop privileges";

    const CleanupCategorySummary summary = cleaner().scan();
    EXPECT_EQ(names(summary), QStringList{"Gradle caches (open)"}) << "readable entries are still offered";
    // Code points put capitals before small letters: "Cannot" (C), "Skipped" (S), then "pnpm" (p).
    // An order that ignored case would put pnpm second.
    ASSERT_EQ(summary.warnings.size(), 3);
    EXPECT_EQ(summary.warnings[0], QStringLiteral("Cannot read %1: Permission denied").arg(at(".gradle/caches/locked").path()));
    // Only the start and the path are compared; the reason after the colon is left open.
    EXPECT_TRUE(summary.warnings[1].startsWith(QStringLiteral("Skipped %1: ").arg(at(".bun/install/cache/pkg").path())))
        << summary.warnings[1].toStdString();
    EXPECT_EQ(summary.warnings[2], pnpmMissing);
}

TEST_F(PackageManagerTest, OffersNodeVersionsThatAreNeitherDefaultNorRunning)
{
    // Each version stands for one outcome: v18.19.0 is the default, v20.11.0 is running, and
    // v16.20.0 is neither, so it alone is offered.
    for (const char* version : {"v16.20.0", "v18.19.0", "v20.11.0"})
        fixture.file(rel(QStringLiteral(".nvm/versions/node/%1/bin/node").arg(QLatin1String(version))), 2 * allocationBlock);
    fixture.folder(rel(".nvm/versions/node/v14.0.0"));
    // The alias is a bare major number with a line break after it, and must still be matched to
    // v18.19.0.
    fixture.fileWithContents(rel(".nvm/alias/default"), "18\n");
    // The running path is a file deep inside the version folder, so the folder has to be
    // recognised from a path below it.
    running = {at(".nvm/versions/node/v20.11.0/bin/node").path()};

    const CleanupCategorySummary summary = cleaner().scan();
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    ASSERT_EQ(names(summary), QStringList{"nvm Node / v16.20.0"}) << "an empty version folder is left out silently";
    // The running processes are read once for the whole scan, not once for each version.
    EXPECT_EQ(runningReads, 1);
    const CleanupCandidate& node = summary.candidates[0];
    EXPECT_EQ(node.url, at(".nvm/versions/node/v16.20.0"));
    EXPECT_EQ(node.subtitle, node.url.path());
    EXPECT_EQ(node.allocatedBytes, FixtureHome::treeBytes(node.url));
    EXPECT_TRUE(node.modifiedAt);
    EXPECT_EQ(node.safety, SafetyLevel::caution);
    EXPECT_FALSE(node.isSelectedByDefault);
    EXPECT_EQ(node.deletionMethod, DeletionMethod::trash);
    EXPECT_EQ(node.warningNote, QStringLiteral("Unused nvm Node.js runtime and its global npm packages. "
                                               "Reinstall with 'nvm install' if needed."));
}

TEST_F(PackageManagerTest, HomebrewCandidateFromTheDryRun)
{
    const FileURL brewPath = FileURL::fromPath("/opt/homebrew/bin/brew");
    // The expected warning is built from the same error that the fake throws, so its wording isn't
    // repeated here.
    const QString timedOut = ProcessRunnerError::timedOut(brewPath.path(), 30).errorDescription();
    fixture.file(rel(".cache/Homebrew/downloads/pkg.tar.gz"), 3 * allocationBlock);
    // Measured before the table is built, because two cases expect it as their size. Later rounds
    // put back the same file, so the figure still holds.
    const std::int64_t cacheBytes = FixtureHome::treeBytes(at(".cache/Homebrew"));
    // The answer is a function rather than a value so that a case can throw instead of returning.
    // Empty bytes mean that no candidate is expected.
    struct Case {
        const char* name;
        bool brewFound;
        std::function<ProcessOutput()> answer;
        bool cachePresent;
        std::optional<std::int64_t> bytes;
        QStringList warnings;
    };
    // The lambda copies only the pointers. That is enough here because the texts are string
    // literals, which outlive every call.
    const auto says = [](int status, const char* out, const char* err = "") {
        return [=] { return ProcessOutput{status, QString::fromUtf8(out), QString::fromUtf8(err)}; };
    };
    // An estimate above zero is taken as it is, in decimal units: 1.2GB is 1.2 * 1,000,000,000 =
    // 1,200,000,000 bytes, even without a cache folder. When the estimate is zero or its unit
    // doesn't parse ("MBs"), the cache folder is measured instead, but only if brew listed
    // something to remove and the folder exists. A failed run gives no candidate whatever it
    // printed, and its error text is trimmed: "  boom\n" is reported as "boom", while blanks alone
    // give no warning.
    const std::vector<Case> cases = {
        {"no brew", false, says(0, "would free approximately 1GB"), true, std::nullopt,
         {"Homebrew cache found but Homebrew is not installed; the cache is left untouched."}},
        {"no brew, no cache", false, says(0, "would free approximately 1GB"), false, std::nullopt, {}},
        {"brew times out", true, [&]() -> ProcessOutput { throw ProcessRunnerError::timedOut(brewPath.path(), 30); },
         true, std::nullopt, {QStringLiteral("Could not inspect Homebrew cleanup: ") + timedOut}},
        {"brew fails", true, says(1, "", "  boom\n"), true, std::nullopt, {"brew cleanup --dry-run failed: boom"}},
        {"brew fails silently", true, says(1, "Would remove: x", " \n"), true, std::nullopt, {}},
        {"estimate", true, says(0, "==> This operation would free approximately 1.2GB of disk space."), false,
         1'200'000'000, {}},
        {"zero estimate, cache measured", true, says(0, "Would remove: x\nwould free approximately 0B"), true,
         cacheBytes, {}},
        {"unit runs on, cache measured", true, says(0, "Would remove: x\nwould free approximately 1.5 MBs"), true,
         cacheBytes, {}},
        {"nothing to remove", true, says(0, "would free approximately 0B"), true, std::nullopt, {}},
        {"no cache folder", true, says(0, "Would remove: x"), false, std::nullopt, {}},
        {"no output", true, says(0, ""), true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        brew = c.brewFound ? std::optional(brewPath) : std::nullopt;
        brewAnswer = c.answer;
        // Cleared in each round so that the count and the first call checked below belong to this
        // case.
        brewCalls.clear();
        // The rounds share one home, so the cache folder is put back or removed each time,
        // whatever the round before left.
        if (c.cachePresent)
            fixture.file(rel(".cache/Homebrew/downloads/pkg.tar.gz"), 3 * allocationBlock);
        else
            QDir(at(".cache/Homebrew").path()).removeRecursively();

        const CleanupCategorySummary summary = cleaner().scan();
        EXPECT_EQ(summary.warnings, c.warnings) << c.name;
        // brew is asked once whenever it is found, even without a cache folder, since old versions
        // can be freed too. When it isn't found, nothing is run.
        EXPECT_EQ(brewCalls.size(), c.brewFound ? 1u : 0u) << c.name;
        if (!c.bytes) {
            EXPECT_TRUE(summary.candidates.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(summary.candidates.size(), 1u) << c.name;
        const CleanupCandidate& cleanup = summary.candidates[0];
        EXPECT_EQ(cleanup.allocatedBytes, *c.bytes) << c.name;
        EXPECT_EQ(cleanup.displayName, "Homebrew cleanup");
        EXPECT_EQ(cleanup.subtitle, "Old Cellar versions, download cache & temp files (brew cleanup --prune=all)");
        // The item points at the cache folder even in the "estimate" case, where that folder
        // doesn't exist.
        EXPECT_EQ(cleanup.url, at(".cache/Homebrew"));
        EXPECT_EQ(cleanup.safety, SafetyLevel::caution);
        EXPECT_FALSE(cleanup.isSelectedByDefault);
        EXPECT_EQ(cleanup.deletionMethod, DeletionMethod::cliPrune);
        EXPECT_EQ(cleanup.cliAction, CliCleanupAction::brewCleanup());
        EXPECT_FALSE(cleanup.modifiedAt);
        EXPECT_EQ(cleanup.warningNote, QStringLiteral("Removes old Cellar versions and download cache via "
                                                      "brew cleanup --prune=all. Cannot be undone."));
        EXPECT_EQ(brewCalls[0].executable, brewPath);
        // The scan passes --dry-run, so brew only reports what it would remove. The other
        // arguments are the ones the item's subtitle names.
        EXPECT_EQ(brewCalls[0].arguments, (QStringList{"cleanup", "--prune=all", "--dry-run"}));
        EXPECT_DOUBLE_EQ(brewCalls[0].timeoutSeconds, 30.0);
    }
}

TEST_F(PackageManagerTest, CandidatesLargestFirstAcrossEveryPass)
{
    fixture.file(rel(".cargo/registry/a/f"), 2 * allocationBlock);
    fixture.file(rel(".cargo/registry/b/f"), 2 * allocationBlock);
    fixture.file(rel(".npm/_npx/f"), 3 * allocationBlock);
    // No alias names a default and nothing is running, yet only v1.0.0 is expected below: the
    // higher of the two versions is held back.
    for (const char* version : {"v1.0.0", "v2.0.0"})
        fixture.file(rel(QStringLiteral(".nvm/versions/node/%1/f").arg(QLatin1String(version))), 1 * allocationBlock);
    brew = FileURL::fromPath("/usr/local/bin/brew");
    // Binary units count in steps of 1024, so 4KiB is 4096 bytes, the size of one fixture block.
    brewAnswer = [] { return ProcessOutput{0, "would free approximately 4KiB", {}}; };
    // The expected order sets the nvm entry against brew's 4096 bytes, so it only holds where a
    // one-block file takes exactly that much.
    if (FixtureHome::allocatedBytes(at(".nvm/versions/node/v1.0.0/f")) != 4096)
        GTEST_SKIP() << "the file system does not allocate in 4 KiB blocks";

    const CleanupCategorySummary summary = cleaner().scan();
    EXPECT_EQ(names(summary), (QStringList{"npx cache", "Cargo registry (a)", "Cargo registry (b)", "nvm Node / v1.0.0",
                                           "Homebrew cleanup"}))
        << "equal sizes keep the order found: a row's entries by name, then nvm, then Homebrew";
}
