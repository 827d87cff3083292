/*
 * Checks the calculations behind the storage overview: which categories are charted and in what
 * order, how shares and labels are worded, and when the buttons are enabled. Category summaries go
 * in, become chart entries, and those entries feed the totals, the ring and the legend rows. A
 * file offered by several categories is counted once, with the remainder reported separately, so
 * that the entries add up to what a cleanup frees. The hover rule is checked here too, as a pure
 * function without widgets.
 */
#include "NimbraApp/Views/Overview/HoveredCategory.h"
#include "NimbraApp/Views/Overview/StorageOverviewModel.h"

#include "OverviewTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using StorageModel = StorageOverviewModel;

namespace {

// Builds a summary from pairs of bytes and safety. Each candidate gets a fresh random id and no
// file identity is set, so tests about shared files need a builder of their own.
CleanupCategorySummary summary(CleanupCategoryKind kind, std::vector<std::pair<std::int64_t, SafetyLevel>> items)
{
    CleanupCategorySummary s;
    s.kind = kind;
    for (const auto& [bytes, safety] : items) {
        CleanupCandidate c;
        c.id = QUuid::createUuid();
        c.category = kind;
        c.allocatedBytes = bytes;
        c.safety = safety;
        s.candidates.push_back(c);
    }
    return s;
}

constexpr auto safe = SafetyLevel::safe;
constexpr auto caution = SafetyLevel::caution;

} // namespace

TEST(StorageOverviewModel, EntriesDropEmptyAndUninstallerCategoriesAndKeepOrderOnTies)
{
    // Three of these must vanish: the one without candidates, the one holding 0 bytes, and the
    // uninstaller despite its 9000. App caches add up to 500 with 300 of it safe. Project
    // artifacts and logs tie at 100 and so stay in input order.
    const std::vector<CleanupCategorySummary> categories = {
        summary(CleanupCategoryKind::projectArtifacts, {{100, safe}}),
        summary(CleanupCategoryKind::packageManagers, {}),
        summary(CleanupCategoryKind::appCaches, {{300, safe}, {200, caution}}),
        summary(CleanupCategoryKind::appLogs, {{100, caution}}),
        summary(CleanupCategoryKind::trash, {{0, safe}}),
        summary(CleanupCategoryKind::appUninstaller, {{9000, safe}}),
    };
    const auto entries = StorageModel::entries(categories);
    const std::vector<CategoryChartEntry> expected = {
        {CleanupCategoryKind::appCaches, 500, 300},
        {CleanupCategoryKind::projectArtifacts, 100, 100},
        {CleanupCategoryKind::appLogs, 100, 0},
    };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(StorageModel::total(entries), 700);
    EXPECT_EQ(StorageModel::scaleMaxBytes(entries), 500);
    EXPECT_EQ(StorageModel::total({}), 0);
    // With no entries the scale is 1 rather than 0, so it can still serve as a divisor, while the
    // total is a true 0.
    EXPECT_EQ(StorageModel::scaleMaxBytes({}), 1);
}

TEST(StorageOverviewModel, CategoryBadgeAndLegendPlacement)
{
    EXPECT_EQ(StorageModel::categoryBadge(0, AppLanguage::english), QStringLiteral("0 categories"));
    EXPECT_EQ(StorageModel::categoryBadge(1, AppLanguage::english), QStringLiteral("1 category"));
    EXPECT_EQ(StorageModel::categoryBadge(2, AppLanguage::english), QStringLiteral("2 categories"));
    // The Vietnamese noun is the same for every count, unlike the English one, which is singular
    // only for 1.
    EXPECT_EQ(StorageModel::categoryBadge(1, AppLanguage::vietnamese), QStringLiteral("1 danh mục"));
    EXPECT_EQ(StorageModel::categoryBadge(0, AppLanguage::vietnamese), QStringLiteral("0 danh mục"));
    // The limit itself still fits; half a unit less does not.
    EXPECT_TRUE(StorageModel::legendFitsBesideDonut(362));
    EXPECT_FALSE(StorageModel::legendFitsBesideDonut(361.5));
}

TEST(StorageOverviewModel, LegendRowsShowSharesAndTheSharedHighlight)
{
    ScopedLocale locale;
    const std::vector<CategoryChartEntry> three = {
        {CleanupCategoryKind::appCaches, 1000, 0}, {CleanupCategoryKind::appLogs, 1000, 0}, {CleanupCategoryKind::trash, 1000, 0}};
    // Each share is 1000 / 3000, shown as 33%. The three texts add up to 99, as each row is
    // rounded by itself and nothing spreads the remainder.
    auto rows = StorageModel::legendRows(three, CleanupCategoryKind::appLogs, false, AppLanguage::english, fakeCategoryNames());
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        EXPECT_EQ(row.percentText, QStringLiteral("33%"));
    EXPECT_EQ(rows[0].shortTitle, QStringLiteral("S:appCaches"));
    EXPECT_EQ(rows[0].sizeText, QStringLiteral("1 KB"));
    EXPECT_EQ(rows[0].help, QStringLiteral("Inspect T:appCaches"));
    EXPECT_FALSE(rows[0].highlighted);
    EXPECT_TRUE(rows[0].background.isClear());
    // The row whose kind equals the highlighted one gets the background. The outline needs the
    // contrast flag as well, so it is clear here and set in the second call.
    EXPECT_TRUE(rows[1].highlighted);
    EXPECT_EQ(rows[1].background, ColorChoice::of(SurfaceToken::rowSelected));
    EXPECT_TRUE(rows[1].outline.isClear());

    rows = StorageModel::legendRows({three[0]}, CleanupCategoryKind::appCaches, true, AppLanguage::vietnamese, fakeCategoryNames());
    EXPECT_EQ(rows[0].percentText, QStringLiteral("100%"));
    EXPECT_EQ(rows[0].help, QStringLiteral("Xem vi T:appCaches"));
    EXPECT_EQ(rows[0].outline, ColorChoice::of(SurfaceToken::borderStrong));
}

// A large file that is also a duplicate counts in Large Files, the first of the two: the ring's
// entries add up to what cleaning everything frees, each file once, and the Duplicates row says
// where the rest of its figure is.
TEST(StorageOverviewModel, DistinctEntriesCountEachFileOnceAndSayWhereTheRestIs)
{
    ScopedLocale locale;
    using K = CleanupCategoryKind;
    // The file key inside the identity is what ties candidates of different categories together;
    // their ids are random and never match.
    const auto candidate = [](K kind, std::int64_t bytes, SafetyLevel safety, FileKey key) {
        CleanupCandidate c;
        c.id = QUuid::createUuid();
        c.category = kind;
        c.allocatedBytes = bytes;
        c.safety = safety;
        c.identity = ItemIdentity{key, S_IFREG, {}};
        return c;
    };
    // This key appears in large files, duplicates and trash, each time with 320,000 bytes. The
    // other keys are used once.
    const FileKey movie{7, 1};
    CleanupCategorySummary large;
    large.kind = K::largeFiles;
    large.candidates = {candidate(K::largeFiles, 320'000, caution, movie), candidate(K::largeFiles, 280'000, caution, {7, 2})};
    CleanupCategorySummary duplicates;
    duplicates.kind = K::duplicateFiles;
    duplicates.candidates = {candidate(K::duplicateFiles, 320'000, safe, movie), candidate(K::duplicateFiles, 180'000, safe, {7, 3})};
    CleanupCategorySummary caches;
    caches.kind = K::appCaches;
    caches.candidates = {candidate(K::appCaches, 390'000, safe, {7, 4})};
    // Moved to the Trash under another name and still offered there: nothing of its own is left.
    CleanupCategorySummary trash;
    trash.kind = K::trash;
    trash.candidates = {candidate(K::trash, 320'000, safe, movie)};
    const std::vector<CleanupCategorySummary> categories{caches, large, duplicates, trash};

    // The overlaps must come from the same list of categories that is being counted.
    const StorageModel::DistinctShares shares = StorageModel::distinctEntries(categories, FileOverlaps::of(categories));
    // Large files keep 320,000 + 280,000 = 600,000, all caution, so the safe figure is 0.
    // Duplicates lose the movie and keep 500,000 - 320,000 = 180,000. The trash loses all it had
    // but stays as an entry of 0. The order follows these reduced sizes.
    const std::vector<CategoryChartEntry> expected = {{K::largeFiles, 600'000, 0},
                                                      {K::appCaches, 390'000, 390'000},
                                                      {K::duplicateFiles, 180'000, 180'000},
                                                      {K::trash, 0, 0}};
    EXPECT_EQ(shares.entries, expected);
    EXPECT_EQ(StorageModel::ringEntries(shares.entries).size(), 3u) << "nothing to draw of the Trash";
    EXPECT_EQ(StorageModel::total(shares.entries), 1'170'000) << "what cleaning all of them frees";
    // For each reduced category this holds the bytes left out and the categories that also offer
    // those files. The trash names both others, although the movie's bytes are counted only in
    // large files.
    EXPECT_EQ(shares.elsewhere, (StorageModel::Elsewhere{{K::duplicateFiles, {320'000, {K::largeFiles}}},
                                                         {K::trash, {320'000, {K::largeFiles, K::duplicateFiles}}}}));

    const auto rows = StorageModel::legendRows(shares.entries, std::nullopt, false, AppLanguage::english, fakeCategoryNames(),
                                               shares.elsewhere);
    // The legend keeps the empty trash row, which the ring drops, because its note is the one
    // place that explains the missing 320 KB.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].percentText, QStringLiteral("0%"));
    EXPECT_EQ(rows[3].note, QStringLiteral("+320 KB counted in S:largeFiles, S:duplicateFiles"));
    // 600,000 of 1,170,000 is 51.3 percent, and the 180,000 of the duplicates below is 15.4.
    EXPECT_EQ(rows[0].percentText, QStringLiteral("51%"));
    EXPECT_EQ(rows[2].percentText, QStringLiteral("15%"));
    EXPECT_TRUE(rows[0].note.isEmpty());
    EXPECT_EQ(rows[2].note, QStringLiteral("+320 KB counted in S:largeFiles"));
    EXPECT_EQ(StorageModel::legendRows(shares.entries, std::nullopt, false, AppLanguage::vietnamese, fakeCategoryNames(),
                                       shares.elsewhere)[2].note,
              QStringLiteral("+320 KB tính ở vi S:largeFiles"));
}

TEST(StorageOverviewModel, SafetyPills)
{
    ScopedLocale locale;
    // The arguments are the safe bytes and then the total; the caution figure is their difference.
    // Here it is 0 and its pill is left out, while 5001 - 5000 = 1 byte is already enough to show
    // it.
    auto pills = StorageModel::safetyPills(5000, 5000, AppLanguage::english);
    ASSERT_EQ(pills.size(), 1u) << "everything safe: no caution pill";
    EXPECT_EQ(pills[0].text, QStringLiteral("5 KB safe"));
    EXPECT_EQ(pills[0].foreground, ColorChoice::of(SurfaceToken::safeText));

    pills = StorageModel::safetyPills(5000, 5001, AppLanguage::vietnamese);
    ASSERT_EQ(pills.size(), 2u);
    EXPECT_EQ(pills[0].text, QStringLiteral("5 KB an toàn"));
    EXPECT_EQ(pills[1].text, QStringLiteral("1 byte xem xét"));
    EXPECT_EQ(pills[1].fill, ColorChoice::of(SurfaceToken::cautionSoft));

    // The safe pill stays even at zero, so index 0 is valid for an empty result.
    EXPECT_EQ(StorageModel::safetyPills(0, 0, AppLanguage::english)[0].text, QStringLiteral("0 KB safe"));
}

TEST(StorageOverviewModel, ActionsFollowTheStoreState)
{
    ScopedLocale locale;
    // Either flag disables the action however large the count is, and a count of 0 disables it
    // without them.
    EXPECT_TRUE(StorageModel::selectSafeEnabled(false, false, 1));
    EXPECT_FALSE(StorageModel::selectSafeEnabled(false, false, 0));
    EXPECT_FALSE(StorageModel::selectSafeEnabled(true, false, 10));
    EXPECT_FALSE(StorageModel::selectSafeEnabled(false, true, 10));

    EXPECT_EQ(StorageModel::cleanTitle(false, 0, AppLanguage::english), QStringLiteral("Clean"));
    // The size appears only when the first argument is true, so these 9000 bytes are ignored.
    EXPECT_EQ(StorageModel::cleanTitle(false, 9000, AppLanguage::vietnamese), QStringLiteral("Dọn"));
    EXPECT_EQ(StorageModel::cleanTitle(true, 2'500'000, AppLanguage::english), QStringLiteral("Clean · 2.5 MB"));
    // The decimal separator follows the app language: a comma here, a point in English.
    EXPECT_EQ(StorageModel::cleanTitle(true, 2'500'000, AppLanguage::vietnamese), QStringLiteral("Dọn · 2,5 MB"));
}

TEST(HoveredCategory, LeavingClearsOnlyTheRowsOwnCategory)
{
    // The first argument is the category hovered now, the second the one whose row was left. Only
    // a match clears the value.
    EXPECT_EQ(HoveredCategory::afterLeaving(CleanupCategoryKind::trash, CleanupCategoryKind::trash), std::nullopt);
    EXPECT_EQ(HoveredCategory::afterLeaving(CleanupCategoryKind::appLogs, CleanupCategoryKind::trash),
              CleanupCategoryKind::appLogs)
        << "the next row's enter arrived first";
    // A late leave with nothing hovered changes nothing.
    EXPECT_EQ(HoveredCategory::afterLeaving(std::nullopt, CleanupCategoryKind::trash), std::nullopt);
}
