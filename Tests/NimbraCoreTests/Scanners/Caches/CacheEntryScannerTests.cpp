/*
 * Checks CacheEntryScanner against real files laid out by FixtureHome. The scan call lists a
 * folder's direct children with their sizes, dates and warnings, while measureConcurrently sizes a
 * given list of items and reports progress through a callback. Expected sizes come from
 * FixtureHome's own measurements rather than constants, because the blocks a file occupies depend
 * on the file system. Tests that rely on permission bits lay out their files first, then enter an
 * UnprivilegedScope, and skip themselves if that is not active.
 */
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/UnprivilegedScope.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <set>

namespace {

// Keeps the order of the scan, so comparing the result with a list checks sorting as well as
// content.
QStringList entryNames(const EntryScan& scan)
{
    QStringList names;
    for (const auto& entry : scan.entries)
        names << entry.url.lastComponent();
    return names;
}

} // namespace

TEST(CacheEntryScanner, ListsMeasuredChildrenInScalarOrderOfComposedNames)
{
    FixtureHome home;
    home.file("cache/alpha", 3000);
    const FileURL zeta = home.file("cache/Zeta/inner", 9000);
    // The name is a plain e followed by a combining accent. Sorted by its raw characters it would
    // land between alpha and zoo; the expected list has it last, still in its decomposed spelling.
    home.file(QStringLiteral("cache/e\u0301cole"), 100);
    home.file("cache/zoo", 100);
    home.file("cache/Apple", 100);
    home.file("cache/skipMe", 100);
    home.setModified("cache/alpha", 1700000000);

    // The predicate names children to leave out, so skipMe must be missing without causing a
    // warning.
    const EntryScan scan = CacheEntryScanner::scan(home.url("cache"), false,
                                                   [](const QString& name) { return name == "skipMe"; });
    EXPECT_EQ(entryNames(scan), (QStringList{"Apple", "Zeta", "alpha", "zoo", QStringLiteral("e\u0301cole")}))
        << "upper case before lower case; a decomposed é sorts as the composed U+00E9, after z";
    EXPECT_TRUE(scan.warnings.isEmpty());
    // The indexes below assume the order just checked: 1 is Zeta and 2 is alpha. A wrong count has
    // to end the test before they are used.
    ASSERT_EQ(scan.entries.size(), 5u);
    EXPECT_EQ(scan.entries[1].url, home.url("cache/Zeta"));
    EXPECT_EQ(scan.entries[1].bytes, FixtureHome::treeBytes(home.url("cache/Zeta")));
    // The inner file is all that Zeta holds, so a larger figure means the folder's own blocks are
    // counted too.
    EXPECT_GT(scan.entries[1].bytes, FixtureHome::allocatedBytes(zeta));
    EXPECT_EQ(scan.entries[2].bytes, FixtureHome::allocatedBytes(home.url("cache/alpha")));
    ASSERT_TRUE(scan.entries[2].modifiedAt);
    EXPECT_EQ(scan.entries[2].modifiedAt->toSecsSinceEpoch(), 1700000000);
}

TEST(CacheEntryScanner, PreservedNamesAreNeverOfferedInAnyCaseOrForm)
{
    FixtureHome home;
    // Preserved names match whole and in any letter case. The last two only begin with a preserved
    // name, so they must still be listed.
    for (const char* name : {"bin", "BIN", "Avd", "aVD", "DEBUG.keystore", "debug.Keystore", "binary", "avds"})
        home.file(QStringLiteral("cache/") + name, 10);
    // No predicate is passed, so this exercises the rule the scanner applies by default.
    const EntryScan scan = CacheEntryScanner::scan(home.url("cache"));
    EXPECT_EQ(entryNames(scan), (QStringList{"avds", "binary"}));
}

// An empty folder or a link occupies a block or so, yet holds nothing to clean.
TEST(CacheEntryScanner, OmitEmptyDropsChildrenThatHoldNothing)
{
    FixtureHome home;
    home.folder("cache/emptyFolder");
    home.file("cache/emptyFile", 0);
    home.symlink("cache/link", "full");
    home.symlink("cache/broken", "nowhere");
    // This link points at itself, so following it could never reach a file.
    home.symlink("cache/loop", "loop");
    // A target this long generally does not fit in the inode, so the link can occupy a block of
    // its own and a plain test for zero bytes would not recognise it as empty.
    home.symlink("cache/longLink", std::string(300, 'z'));
    home.file("cache/full", 5000);
    home.file("cache/folder/inside", 5000);

    const EntryScan kept = CacheEntryScanner::scan(home.url("cache"), false);
    EXPECT_EQ(entryNames(kept), (QStringList{"broken", "emptyFile", "emptyFolder", "folder", "full", "link", "longLink", "loop"}));
    for (const auto& entry : kept.entries)
        EXPECT_EQ(entry.bytes, FixtureHome::treeBytes(entry.url)) << entry.url.native();
    // The folder stays because of the file inside it; the zero-length file goes just like the
    // links and the empty folder.
    EXPECT_EQ(entryNames(CacheEntryScanner::scan(home.url("cache"), true)), (QStringList{"folder", "full"}));
}

TEST(CacheEntryScanner, OddNamesKeepTheirExactBytes)
{
    FixtureHome home;
    // The last two bytes are not valid UTF-8. A path that went through a QString and back would
    // lose them, which is why the check below compares native bytes.
    const std::string raw("log\xff\xfe", 5);
    const FileURL odd = home.fileNamedBytes("cache", raw, 2000);
    const EntryScan scan = CacheEntryScanner::scan(home.url("cache"));
    ASSERT_EQ(scan.entries.size(), 1u);
    EXPECT_EQ(scan.entries[0].url.native(), odd.native());
    EXPECT_EQ(scan.entries[0].bytes, FixtureHome::allocatedBytes(odd));
}

TEST(CacheEntryScanner, UnreadableChildrenAndFoldersBecomeWarnings)
{
    FixtureHome home;
    home.file("cache/locked/inside", 4000);
    home.file("cache/open/inside", 4000);
    home.file("cache/plain", 4000);
    // The mode is changed only after the content exists, since nothing could be created inside
    // afterwards.
    home.setMode("cache/locked", 0);
    home.file("closed/child", 10);
    home.setMode("closed", 0);

    // Root ignores permission bits, so without this the locked folders would be read normally and
    // no warning would appear.
    const UnprivilegedScope unprivileged(home);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop root privileges here";
    const EntryScan scan = CacheEntryScanner::scan(home.url("cache"));
    // The locked child is left out rather than listed with a partial size, and its siblings are
    // still measured.
    EXPECT_EQ(entryNames(scan), (QStringList{"open", "plain"}));
    EXPECT_EQ(scan.warnings, QStringList{"Cannot read " + home.url("cache/locked").path() + ": Permission denied"});

    const EntryScan closed = CacheEntryScanner::scan(home.url("closed"));
    EXPECT_TRUE(closed.entries.empty());
    EXPECT_EQ(closed.warnings, QStringList{"Cannot read " + home.url("closed").path() + ": Permission denied"});

    // A folder that does not exist is an ordinary case: no entries and, unlike an unreadable one,
    // no warning.
    const EntryScan missing = CacheEntryScanner::scan(home.url("missing"));
    EXPECT_TRUE(missing.entries.empty());
    EXPECT_TRUE(missing.warnings.isEmpty());
}

TEST(CacheEntryScanner, CancellationReturnsNoEntriesButKeepsWarnings)
{
    FixtureHome home;
    for (int i = 0; i < 30; ++i)
        home.file(QStringLiteral("cache/child%1/file").arg(i), 4000);
    home.folder("cache/locked");
    home.setMode("cache/locked", 0);

    // This half needs no permission checks, so it runs before the point where the test may be
    // skipped.
    std::stop_source before;
    before.request_stop();
    const EntryScan early = CacheEntryScanner::scan(home.url("cache"), false, {}, {}, before.get_token());
    EXPECT_TRUE(early.entries.empty());
    EXPECT_TRUE(early.warnings.isEmpty()) << "a scan stopped before it began gathers nothing";

    const UnprivilegedScope unprivileged(home);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop root privileges here";
    // Stopped once the first item is measured: how many other items the workers finish in the
    // meantime depends on the scheduler, so only the outcome is checked.
    std::stop_source stop;
    const EntryScan scan = CacheEntryScanner::scan(
        home.url("cache"), false, {},
        [&](const FileURL&, std::int64_t, int, int, std::int64_t) { stop.request_stop(); }, stop.get_token());
    EXPECT_TRUE(scan.entries.empty());
    // The one warning belongs to the locked folder, the only unreadable child. It survives
    // although the measured entries are dropped.
    EXPECT_EQ(scan.warnings.size(), 1);
}

TEST(CacheEntryScanner, MeasureConcurrentlyKeepsInputOrderAndReportsEachItem)
{
    FixtureHome home;
    const FileURL first = home.file("a/big", 90000);
    const FileURL third = home.file("c/small/x", 3000);
    // The missing item in the middle must keep its slot with size 0, or the size of c would move
    // to the wrong index.
    const std::vector<FileURL> urls{home.url("a"), home.url("missing"), home.url("c")};

    std::mutex mutex;
    std::set<int> counts;
    std::int64_t lastSum = 0;
    const auto sizes = CacheEntryScanner::measureConcurrently(
        urls, {}, [&](const FileURL&, std::int64_t, int measured, int total, std::int64_t running) {
            // Reports may come from several workers at once, so the shared counters need the lock.
            std::lock_guard lock(mutex);
            counts.insert(measured);
            EXPECT_EQ(total, 3);
            // Reports can arrive out of order. The running total only grows, so the largest value
            // seen is the final one.
            lastSum = std::max(lastSum, running);
        });
    const std::int64_t a = FixtureHome::treeBytes(home.url("a"));
    const std::int64_t c = FixtureHome::treeBytes(home.url("c"));
    // Guards the comparison below: if the helper measured nothing, equal zeros would pass.
    ASSERT_GE(a, FixtureHome::allocatedBytes(first));
    ASSERT_GE(c, FixtureHome::allocatedBytes(third));
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{a, 0, c}));
    EXPECT_EQ(counts, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(lastSum, a + c);

    int emptyCalls = 0;
    EXPECT_TRUE(CacheEntryScanner::measureConcurrently({}, {}, [&](auto&&...) { ++emptyCalls; }).empty());
    EXPECT_EQ(emptyCalls, 0);
}

TEST(CacheEntryScanner, ItemFinishedAfterCancellationIsNeitherStoredNorReported)
{
    FixtureHome home;
    home.file("only/file", 8000);
    // The first poll compares 0 > 0 and says not cancelled; the second compares 1 > 0 and says
    // cancelled, as does every later one.
    int polls = 0;
    int calls = 0;
    // Not cancelled when the item starts, cancelled by the time its measurement ends.
    const auto sizes = CacheEntryScanner::measureConcurrently(
        {home.url("only")}, [&] { return polls++ > 0; }, [&](auto&&...) { ++calls; });
    // The slot remains and holds 0, so the result still lines up with the input.
    EXPECT_EQ(sizes, std::vector<std::int64_t>{0});
    EXPECT_EQ(calls, 0);
}
