/*
 * Checks the words that accompany treemap cells: the tooltip of an item, the tooltip of the cell
 * that stands for smaller items, and the accessibility elements. Cells are built by hand with no
 * geometry, because the descriptions here depend on title, bytes, category and candidate id.
 * Category names come from a fake table whose entries carry a T: prefix, so an expected string
 * shows where a name was inserted.
 */
#include "NimbraApp/Views/Overview/TreemapDescriptions.h"

#include "OverviewTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Passing nullopt as the kind gives an item without a category. The candidate id is always set,
// which is how a cell is matched against the caution set.
LaidOutTreemapRect rectItem(const QString& id, std::int64_t bytes, std::optional<CleanupCategoryKind> kind = CleanupCategoryKind::appLogs)
{
    LaidOutTreemapRect c;
    c.id = id;
    c.title = QStringLiteral("Item ") + id;
    c.bytes = bytes;
    c.category = kind;
    c.candidateID = QUuid::createUuid();
    return c;
}

// The combined cell has neither category nor candidate id; the flag and the count mark it.
LaidOutTreemapRect aggregate(std::int64_t bytes, int count)
{
    LaidOutTreemapRect c;
    c.id = QStringLiteral("other");
    c.title = QStringLiteral("Other");
    c.bytes = bytes;
    c.isOther = true;
    c.otherCount = count;
    return c;
}

} // namespace

TEST(TreemapDescriptions, TooltipOfAnItemCell)
{
    ScopedLocale locale;
    const auto names = fakeCategoryNames();
    const LaidOutTreemapRect cell = rectItem("a", 1);

    // A share of 1 / 3 is shown as 33%.
    auto tip = TreemapDescriptions::tooltip(cell, 3, false, AppLanguage::english, names);
    EXPECT_EQ(tip.heading, QStringLiteral("Item a"));
    EXPECT_TRUE(tip.headingTruncatesInMiddle);
    ASSERT_TRUE(tip.categoryRow);
    EXPECT_EQ(tip.categoryRow->title, QStringLiteral("T:appLogs"));
    EXPECT_EQ(tip.categoryRow->separator, QStringLiteral("·"));
    EXPECT_EQ(tip.categoryRow->safetyWord, QStringLiteral("Safe"));
    EXPECT_EQ(tip.categoryRow->safetyColor, ColorChoice::of(SurfaceToken::safeText));
    EXPECT_EQ(tip.sizeText, QStringLiteral("1 byte"));
    EXPECT_EQ(tip.shareText, QStringLiteral("33% of reclaimable"));

    // The same cell with the caution flag set. The safety word and colour come from this argument,
    // not from anything stored in the cell.
    tip = TreemapDescriptions::tooltip(cell, 0, true, AppLanguage::vietnamese, names);
    EXPECT_EQ(tip.categoryRow->title, QStringLiteral("vi T:appLogs"));
    EXPECT_EQ(tip.categoryRow->safetyWord, QStringLiteral("Xem xét"));
    EXPECT_EQ(tip.categoryRow->safetyColor, ColorChoice::of(SurfaceToken::cautionText));
    EXPECT_EQ(tip.shareText, QStringLiteral("0% tổng phần có thể dọn")) << "a total of 0 gives 0";

    // Without a category the whole row is missing, including the safety word.
    EXPECT_FALSE(TreemapDescriptions::tooltip(rectItem("b", 5, std::nullopt), 10, false, AppLanguage::english, names).categoryRow);
}

TEST(TreemapDescriptions, TooltipOfTheAggregate)
{
    const auto names = fakeCategoryNames();
    // The two forties are unrelated: the heading shows the number of folded items, while the share
    // is 80 / 200.
    auto tip = TreemapDescriptions::tooltip(aggregate(80, 40), 200, false, AppLanguage::english, names);
    EXPECT_EQ(tip.heading, QStringLiteral("Smaller items (40)"));
    EXPECT_FALSE(tip.headingTruncatesInMiddle);
    EXPECT_FALSE(tip.categoryRow);
    EXPECT_EQ(tip.shareText, QStringLiteral("40% of reclaimable"));
    tip = TreemapDescriptions::tooltip(aggregate(80, 40), 200, false, AppLanguage::vietnamese, names);
    EXPECT_EQ(tip.heading, QStringLiteral("Các mục nhỏ khác (40)"));
}

TEST(TreemapDescriptions, AccessibilityElementsInBothLanguages)
{
    ScopedLocale locale;
    const auto names = fakeCategoryNames();
    // Given out of size order and with a tie at 1000 bytes, so both the sorting and its stability
    // are visible.
    const std::vector<LaidOutTreemapRect> rects = {rectItem("a", 2000), aggregate(1000, 4), rectItem("b", 1000, std::nullopt),
                                                   rectItem("c", 8000)};
    // Only item a is in the set, so items b and c count as safe.
    const QSet<QUuid> caution{*rects[0].candidateID};

    const auto en = TreemapDescriptions::accessibilityElements(rects, 16000, caution, AppLanguage::english, names);
    ASSERT_EQ(en.size(), 4u);
    EXPECT_EQ(en[0].id, QStringLiteral("c"));
    EXPECT_EQ(en[1].id, QStringLiteral("a"));
    EXPECT_EQ(en[2].id, QStringLiteral("other")) << "equal sizes keep their order";
    EXPECT_EQ(en[3].id, QStringLiteral("b"));
    // The elements are sorted by size, but each remembers the position of its cell in the input.
    // Item a is second here and was first there.
    EXPECT_EQ(en[1].cellIndex, 0u);
    // 2000 / 16000 is 12.5 percent and rounds up to 13, while the 1000-byte cells have 6.25 and
    // show 6.
    EXPECT_EQ(en[1].label, QStringLiteral("Item a, T:appLogs, Caution, 2 KB, 13%"));
    EXPECT_TRUE(en[1].isButton);
    EXPECT_EQ(en[1].hint, QStringLiteral("Opens T:appLogs"));
    EXPECT_EQ(en[2].label, QStringLiteral("Other, 4 smaller items, 1 KB, 6 percent"));
    // The combined cell stands for several items, so it offers no press action. Item b below stays
    // a button even without a category.
    EXPECT_FALSE(en[2].isButton);
    EXPECT_EQ(en[3].label, QStringLiteral("Item b, , Safe, 1 KB, 6%")) << "no category: empty title";
    EXPECT_TRUE(en[3].isButton);

    const auto vi = TreemapDescriptions::accessibilityElements(rects, 16000, caution, AppLanguage::vietnamese, names);
    EXPECT_EQ(vi[1].label, QStringLiteral("Item a, vi T:appLogs, Xem xét, 2 KB, 13%"));
    EXPECT_EQ(vi[1].hint, QStringLiteral("Mở vi T:appLogs"));
    EXPECT_EQ(vi[2].label, QStringLiteral("Khác, 4 mục nhỏ, 1 KB, 6%"));
    EXPECT_EQ(TreemapDescriptions::accessibilityContainerLabel(AppLanguage::vietnamese), QStringLiteral("Bản đồ dung lượng"));
}
