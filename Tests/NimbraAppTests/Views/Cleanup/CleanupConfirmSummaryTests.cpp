// The category cleanup summary at the top of the confirm step.

#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"

#include "NimbraApp/Views/Cleanup/CappedScrollArea.h"
#include "NimbraApp/Views/Cleanup/CleanupConfirmSummary.h"
#include "NimbraApp/Views/Cleanup/CleanupUninstallConfirmSummary.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "TestSupport/InterfaceLanguages.h"

#include <QScrollBar>

#include <map>

#include <gtest/gtest.h>

using namespace CleanupTest;
using Summary = CleanupConfirmSummary;

namespace {

// Every item has the same name and the Trash as its deletion method, even those of the trash
// category. The title and breakdown rules tested with them therefore have to work from the
// category and the size.
CleanupCandidate summaryItem(CleanupCategoryKind kind, std::int64_t bytes = 1000, SafetyLevel safety = SafetyLevel::safe)
{
    return candidate(kind, QStringLiteral("x"), bytes, DeletionMethod::trash, safety);
}

} // namespace

// The title depends on the sheet's category and on what the items are. With no category given, the
// items themselves decide whether this counts as emptying the Trash.
TEST(CleanupConfirmSummary, TitleRules)
{
    using K = CleanupCategoryKind;
    const auto trash = summaryItem(K::trash);
    const auto cache = summaryItem(K::appCaches);
    struct Case {
        std::optional<K> category;
        std::vector<CleanupCandidate> items;
        const char* english;
        // Null where the Vietnamese title contains a category name. That case is checked after the
        // loop against the palette's own title, so the name isn't written down twice.
        const char* vietnamese;
    };
    // Two trash items without a category read as emptying the Trash, but one trash item among
    // three makes it a general cleanup of 3. With no items, the category decides: trash gives
    // "Empty 0 items", none gives "Clean up 0 items". An "are all of them trash" test is true for
    // an empty list, so the empty case needs its own care.
    const std::vector<Case> cases = {
        {std::nullopt, {trash, trash}, "Empty 2 items from Trash?", "Đổ 2 mục khỏi Thùng rác?"},
        {K::trash, {}, "Empty 0 items from Trash?", "Đổ 0 mục khỏi Thùng rác?"},
        {std::nullopt, {trash, cache, cache}, "Clean up 3 items?", "Dọn dẹp 3 mục đã chọn?"},
        {std::nullopt, {}, "Clean up 0 items?", "Dọn dẹp 0 mục đã chọn?"},
        {K::appCaches, {cache}, "Clean 1 item in App Caches?", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Summary::title(c.category, c.items, en), QString::fromUtf8(c.english));
        if (c.vietnamese != nullptr) {
            EXPECT_EQ(Summary::title(c.category, c.items, vi), QString::fromUtf8(c.vietnamese));
        }
    }
    // The category is named by its own title in each language.
    EXPECT_EQ(Summary::title(K::appCaches, {cache}, vi),
              QStringLiteral("Dọn 1 mục trong ") + CategoryPalette::title(K::appCaches, vi) + QStringLiteral("?"));
    EXPECT_EQ(Summary::title(K::appCaches, {cache}, en),
              QStringLiteral("Clean 1 item in ") + CategoryPalette::title(K::appCaches, en) + QStringLiteral("?"));
}

// The first number is what moves to the Trash, the second what is freed at once, and the flag adds
// the sentence about other tabs. The two amounts are kept apart because a move to the Trash gives
// no space back yet.
TEST(CleanupConfirmSummary, SubtitleAndCautionHeadline)
{
    // The expected sizes are formatted with the C locale, so the comparison doesn't depend on the
    // regional settings of the machine that runs the tests.
    const QLocale c = QLocale::c();
    const QString two = byteText(2'000'000, c);
    const QString one = byteText(1'000'000, c);
    EXPECT_EQ(Summary::subtitle(0, 0, false, en), "This frees about " + byteText(0, c) + ".");
    EXPECT_EQ(Summary::subtitle(0, 2'000'000, true, en), "This frees about " + two + ". Selections in other tabs stay untouched.");
    EXPECT_EQ(Summary::subtitle(0, 2'000'000, true, vi),
              QStringLiteral("Giải phóng khoảng ") + two + QStringLiteral(". Các mục đã chọn ở thẻ khác vẫn được giữ nguyên."));
    // What goes to the Trash frees nothing until the Trash is emptied.
    EXPECT_EQ(Summary::subtitle(2'000'000, 0, false, en),
              "About " + two + " moves to the Trash. The space comes back when you empty the Trash.");
    EXPECT_EQ(Summary::subtitle(2'000'000, 0, false, vi),
              QStringLiteral("Khoảng ") + two
                  + QStringLiteral(" sẽ được đưa vào Thùng rác. Dung lượng chỉ được giải phóng khi bạn đổ Thùng rác."));
    // With both amounts present, the space freed now is named first, although it is the second
    // argument.
    EXPECT_EQ(Summary::subtitle(2'000'000, 1'000'000, false, en),
              "This frees about " + one + ". About " + two + " moves to the Trash, and its space comes back when you empty the Trash.");

    // Which items go where: the Trash's own items and command-line actions free; the rest go to
    // the Trash unless deleted permanently; a copy kept for its original counts nowhere.
    const auto cache = candidate(K::appCaches, QStringLiteral("cache"), 100);
    const auto kept = candidate(K::duplicateFiles, QStringLiteral("copy"), 50);
    const auto emptied = candidate(K::trash, QStringLiteral("old"), 20, DeletionMethod::permanent);
    const auto pruned = candidate(K::docker, QStringLiteral("images"), 3, DeletionMethod::cliPrune);
    const std::vector items{cache, kept, emptied, pruned};
    // The cache's 100 bytes go to the Trash. The freed part is 20 from the emptied item plus 3
    // from the pruned one, so 23. The kept copy's 50 bytes are in neither sum.
    EXPECT_EQ(Summary::trashAndFreedBytes(items, {kept.id}, false), std::make_pair(std::int64_t(100), std::int64_t(23)));
    // Permanent deletion moves the cache's 100 bytes to the freed side, so 23 becomes 123 and
    // nothing is left for the Trash. The kept copy still doesn't count.
    EXPECT_EQ(Summary::trashAndFreedBytes(items, {kept.id}, true), std::make_pair(std::int64_t(0), std::int64_t(123)));
    EXPECT_EQ(Summary::cautionHeadline(1, en), "1 item needs extra care");
    EXPECT_EQ(Summary::cautionHeadline(4, en), "4 items need extra care");
    EXPECT_EQ(Summary::cautionHeadline(1, vi), QStringLiteral("1 mục cần xem xét kỹ"));
}

// Items of one category are merged into a row of count and bytes, wherever they stood in the
// selection. The two trash items, 5 and 7 bytes, are apart in the input and come out as one row of
// 2 items and 12 bytes, in last place.
TEST(CleanupConfirmSummary, BreakdownFollowsCategoryOrderNotSelectionOrder)
{
    using K = CleanupCategoryKind;
    const auto rows = Summary::breakdown({summaryItem(K::trash, 5), summaryItem(K::projectArtifacts, 1), summaryItem(K::trash, 7),
                                          summaryItem(K::appLogs, 2)});
    const std::vector<Summary::BreakdownRow> expected = {
        {K::projectArtifacts, 1, 1}, {K::appLogs, 1, 2}, {K::trash, 2, 12}};
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(Summary::breakdown({}).empty());
}

// The summary has two sources: the items handed to refresh fill the caution list, while the store
// tells whether something is selected outside this category. The test changes one at a time to
// keep them apart.
TEST(CleanupConfirmSummary, FollowsTheStoreAndShowsCautionItems)
{
    SheetFixture fixture;
    CleanerStore& store = fixture.makeStore();
    auto risky = candidate(CleanupCategoryKind::appCaches, QStringLiteral("Browser data"), 4000, DeletionMethod::trash,
                           SafetyLevel::caution);
    risky.warningNote = QStringLiteral("Review before removing.");
    const auto plain = candidate(CleanupCategoryKind::appCaches, QStringLiteral("Old cache"), 1000);
    const auto other = candidate(CleanupCategoryKind::appLogs, QStringLiteral("Log"), 10);
    fixture.select({risky, plain});

    Summary summary(CleanupSheetMode::cleanup(CleanupCategoryKind::appCaches), store, *fixture.l10n);
    summary.refresh({risky, plain});
    EXPECT_FALSE(summary.subtitleText().contains("other tabs"));
    ASSERT_NE(summary.cautionCallout(), nullptr);
    EXPECT_FALSE(summary.cautionCallout()->isHidden());
    // An entry is the item's name, a line break and its warning note. The second item is not
    // marked caution, so it has no entry.
    EXPECT_EQ(summary.cautionEntryTexts(), QStringList({"Browser data\nReview before removing."}));

    // A selection made in another category while the sheet is open adds the sentence.
    fixture.select({risky, plain, other});
    summary.refresh({risky, plain});
    EXPECT_TRUE(summary.subtitleText().endsWith(" Selections in other tabs stay untouched."));

    // The risky item is still selected in the store, but it is not among the items passed in, and
    // those decide whether the callout shows.
    summary.refresh({plain});
    EXPECT_TRUE(summary.cautionCallout()->isHidden());
}

// A copy whose original goes in the same run stays (the clean finds the original gone), so that one
// copy remains: its note says so in both languages and it frees nothing. A copy whose original
// stays, and one whose original lies in a folder of another category that stays, read as before.
TEST(CleanupConfirmSummary, ACopyWhoseOriginalIsSelectedTooIsSaidToBeKept)
{
    using K = CleanupCategoryKind;
    const QString engineNote = QStringLiteral("Identical content (SHA-256 verified). Original copy is kept.");
    // Each copy is marked caution, so it gets an entry in the callout, where the test can read
    // which note was chosen for it.
    const auto duplicateOf = [&](const QString& name, std::int64_t bytes) {
        auto copy = candidate(K::duplicateFiles, name, bytes, DeletionMethod::trash, SafetyLevel::caution);
        copy.url = FileURL::fromPath(QStringLiteral("/home/u/Documents/") + name);
        copy.warningNote = engineNote;
        return copy;
    };
    auto movie = candidate(K::largeFiles, QStringLiteral("movie.iso"), 4'000'000'000);
    movie.url = FileURL::fromPath(QStringLiteral("/home/u/Downloads/movie.iso"));
    auto project = candidate(K::projectArtifacts, QStringLiteral("build"), 300'000);
    project.url = FileURL::fromPath(QStringLiteral("/home/u/code/app/build"));
    const auto movieCopy = duplicateOf(QStringLiteral("movie (copy).iso"), 4'000'000'000);
    const auto outputCopy = duplicateOf(QStringLiteral("app.bin"), 200'000);
    const auto photoCopy = duplicateOf(QStringLiteral("photo.jpg"), 5'000'000);
    // One original for each case: the movie is itself a selected item, app.bin lies inside the
    // selected build folder, and the photo is outside everything selected. The second case needs a
    // test of whether one path contains the other, since equal paths alone would miss it.
    const std::map<QUuid, QString> originals = {{movieCopy.id, QStringLiteral("/home/u/Downloads/movie.iso")},
                                                {outputCopy.id, QStringLiteral("/home/u/code/app/build/out/app.bin")},
                                                {photoCopy.id, QStringLiteral("/home/u/Pictures/photo.jpg")}};

    SheetFixture fixture;
    // The store is built by hand because the lookup of originals has to be in the services before
    // they are moved into it.
    CleanerServices services = countingServices(fixture.home.url(), fixture.calls);
    services.cleanItem = fixture.cleaner.service();
    services.originalOfDuplicate = [originals](const QUuid& copy) -> std::optional<FileURL> {
        const auto found = originals.find(copy);
        return found != originals.end() ? std::optional(FileURL::fromPath(found->second)) : std::nullopt;
    };
    fixture.store = std::make_unique<CleanerStore>(std::move(services), HostActions::inert(), fixture.preferences.open());
    const std::vector<CleanupCandidate> items = {movie, project, movieCopy, outputCopy, photoCopy};
    fixture.select(items);

    Summary summary(CleanupSheetMode::cleanup(std::nullopt), *fixture.store, *fixture.l10n);
    summary.refresh(items);
    const QString kept = Summary::keptCopyNote(en);
    EXPECT_EQ(kept, "Its original is selected too: this copy will be kept so that one copy remains.");
    EXPECT_EQ(summary.cautionEntryTexts(), QStringList({"movie (copy).iso\n" + kept, "app.bin\n" + kept,
                                                        "photo.jpg\n" + engineNote}));
    // The total is 4,000,000,000 + 300,000 + 5,000,000 bytes. The copies of the movie and of
    // app.bin stay on disk, so their 4,000,000,000 and 200,000 bytes are left out. Counting them
    // would promise about twice the space.
    EXPECT_EQ(summary.subtitleText(), "About " + byteText(4'000'000'000 + 300'000 + 5'000'000, QLocale::c())
                                          + " moves to the Trash. The space comes back when you empty the Trash.");
    // The duplicates row counts all three copies, but its bytes are those of the photo alone.
    const std::vector<Summary::BreakdownRow> rows = {
        {K::projectArtifacts, 1, 300'000}, {K::largeFiles, 1, 4'000'000'000}, {K::duplicateFiles, 3, 5'000'000}};
    EXPECT_EQ(summary.shownBreakdown(), rows) << "the kept copies are listed, not freed";

    fixture.l10n->setPlainLanguage(AppLanguage::vietnamese);
    summary.refresh(items);
    EXPECT_EQ(summary.cautionEntryTexts().first(),
              QStringLiteral("movie (copy).iso\nBản gốc cũng được chọn: bản sao này sẽ được giữ lại để vẫn còn một bản."));

    // Cleaning Duplicate Files alone leaves every original: each note promises it.
    fixture.l10n->setPlainLanguage(AppLanguage::english);
    // The mode is fixed at construction, so a second summary is needed. The store still has the
    // movie and the build folder selected, but this clean doesn't touch them. The note must follow
    // the items being cleaned and not the whole selection, or it would wrongly say that the
    // originals go too.
    Summary duplicatesOnly(CleanupSheetMode::cleanup(K::duplicateFiles), *fixture.store, *fixture.l10n);
    duplicatesOnly.refresh({movieCopy, outputCopy, photoCopy});
    for (const QString& text : duplicatesOnly.cautionEntryTexts())
        EXPECT_TRUE(text.endsWith(engineNote)) << text.toStdString();
}

// The box grows with its content up to 110 pixels and scrolls beyond that. The same list is
// measured with 1, 3 and 20 entries, and the summary is shown because the heights and the scroll
// range come from a finished layout.
TEST(CleanupConfirmSummary, ShortCautionListShowsWholeAndALongOneScrollsInsideACappedBox)
{
    SheetFixture fixture(AppLanguage::vietnamese);
    CleanerStore& store = fixture.makeStore();
    std::vector<CleanupCandidate> many;
    for (int i = 0; i < 20; ++i) {
        many.push_back(candidate(CleanupCategoryKind::largeFiles, QStringLiteral("Video %1.mov").arg(i), 1000,
                                 DeletionMethod::trash, SafetyLevel::caution));
        many.back().warningNote = QStringLiteral("Personal file — review before removing. Moves to Trash by default.");
    }
    Summary summary(CleanupSheetMode::cleanup(CleanupCategoryKind::largeFiles), store, *fixture.l10n);
    summary.resize(496, 600);
    summary.refresh({many.front()});
    summary.show();
    DesignTest::settle(); // entries added to a shown list appear on a later turn, then the layout follows
    // Looked up once and used after each later refresh, so refreshing has to refill this scroll
    // area and must not replace it.
    auto* list = summary.cautionCallout()->findChild<CappedScrollArea*>();
    ASSERT_NE(list, nullptr);
    // One entry with its note fits: the box is exactly as tall as the entry, nothing scrolls.
    EXPECT_GT(list->height(), 0);
    EXPECT_LT(list->height(), 110);
    // Equal heights mean no empty space under the entry, and a scroll maximum of 0 means nothing
    // is cut off.
    EXPECT_EQ(list->height(), list->widget()->height());
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);

    summary.refresh({many.begin(), many.begin() + 3});
    DesignTest::settle();
    // How tall three entries are depends on the font, so the expected height is the content's own
    // or the cap, whichever is smaller.
    EXPECT_EQ(list->height(), std::min(110, list->widget()->height())) << "three entries fill the box before it scrolls";

    summary.refresh(many);
    DesignTest::settle();
    EXPECT_EQ(list->height(), 110);
    // A maximum above 0 shows that the entries past the cap can still be reached by scrolling.
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
}

// Outside a category cleanup, a separate uninstall summary takes over and this one's title stays
// empty. No refresh is called, so the choice is already made in the constructor, even for an empty
// list of leftovers.
TEST(CleanupConfirmSummary, OtherModesShowTheUninstallSummary)
{
    SheetFixture fixture;
    CleanerStore& store = fixture.makeStore();
    Summary summary(CleanupSheetMode::orphanedLeftovers({}), store, *fixture.l10n);
    EXPECT_NE(summary.uninstallSummary(), nullptr);
    EXPECT_TRUE(summary.titleText().isEmpty());
}
