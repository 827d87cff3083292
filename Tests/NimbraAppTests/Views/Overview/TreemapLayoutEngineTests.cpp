/*
 * Checks how a tree of sized nodes becomes rectangles that fill a target area. The leaves are
 * collected depth first and sorted by size, those beyond a cap are folded into one cell called
 * Other, and squarify places the result. The cap drops further when cells come out too small to
 * use, though one leaf is always kept. Expected rectangles are worked out from area: a cell gets
 * the target's area times its share of the bytes.
 */
#include "NimbraApp/Views/Overview/TreemapLayoutEngine.h"

#include "TreemapTestTrees.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

using namespace TreemapTestTrees;

namespace {

// The label names the cell in a failure message, since one test calls this several times.
void expectRect(const QRectF& r, double x, double y, double w, double h, const char* what)
{
    constexpr double tol = 0.005; // the examples are given to two decimals
    EXPECT_NEAR(r.x(), x, tol) << what;
    EXPECT_NEAR(r.y(), y, tol) << what;
    EXPECT_NEAR(r.width(), w, tol) << what;
    EXPECT_NEAR(r.height(), h, tol) << what;
}

} // namespace

TEST(TreemapLayoutEngine, DegenerateInputGivesNoCells)
{
    // A valid tree, so the empty results below are due to the null root or to a target with a zero
    // or negative side.
    const TreemapRectNode tree = flat({10, 20});
    EXPECT_TRUE(TreemapLayoutEngine::layout(nullptr, {0, 0, 100, 100}, 50).empty());
    EXPECT_TRUE(TreemapLayoutEngine::layout(&tree, {0, 0, 0, 100}, 50).empty());
    EXPECT_TRUE(TreemapLayoutEngine::layout(&tree, {0, 0, 100, 0}, 50).empty());
    EXPECT_TRUE(TreemapLayoutEngine::layout(&tree, {0, 0, -5, 100}, 50).empty());
    // Nodes of zero or negative size are no leaves, so this tree has nothing to draw even in a
    // good target.
    const TreemapRectNode tiny = flat({0, 0, -4});
    EXPECT_TRUE(TreemapLayoutEngine::layout(&tiny, {0, 0, 100, 100}, 50).empty());
}

TEST(TreemapLayoutEngine, ChildlessRootAndSingleLeafFillTheTarget)
{
    // A root without children counts as a leaf itself and keeps its own id.
    const TreemapRectNode bare{QStringLiteral("root"), QStringLiteral("Reclaimable"), 7, std::nullopt, std::nullopt, {}};
    const QRectF target(10, 20, 300, 200);
    auto cells = TreemapLayoutEngine::layout(&bare, target, 50);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].id, QStringLiteral("root"));
    EXPECT_FALSE(cells[0].isOther);
    EXPECT_EQ(cells[0].otherCount, 0);
    EXPECT_EQ(cells[0].rect, target);

    const TreemapRectNode one = flat({42});
    cells = TreemapLayoutEngine::layout(&one, target, 50);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].bytes, 42);
    EXPECT_EQ(cells[0].category, CleanupCategoryKind::appCaches);
    EXPECT_TRUE(cells[0].candidateID.has_value());
    EXPECT_EQ(cells[0].rect, target);
}

TEST(TreemapLayoutEngine, LeavesAreDepthFirstStablySortedAndDropSubByteNodes)
{
    // Depth first the leaves are a, b, c, d, e, f. Removing b and f, which are below one byte, and
    // sorting by size gives the two nines, c and e, then the two fives, a and d, each pair in its
    // former order.
    const TreemapRectNode tree = root({
        category(CleanupCategoryKind::trash, {leaf("a", 5), leaf("b", 0), leaf("c", 9)}),
        category(CleanupCategoryKind::appLogs, {leaf("d", 5), leaf("e", 9), leaf("f", -1)}),
    });
    QStringList ids;
    for (const auto& l : TreemapLayoutEngine::leaves(tree))
        ids << l.id;
    EXPECT_EQ(ids, (QStringList{"c", "e", "a", "d"}));

    QStringList cellIds;
    for (const auto& c : TreemapLayoutEngine::layout(&tree, {0, 0, 400, 400}, 50))
        cellIds << c.id;
    EXPECT_EQ(cellIds, ids) << "equal sizes keep depth-first order in the cells too";
}

TEST(TreemapLayoutEngine, CapBelowOneKeepsTheLargestAndFoldsTheRest)
{
    const TreemapRectNode tree = flat({50, 30, 20});
    // Caps of 0 and -3 act like 1: the 50 stays, and 30 + 20 fold into an aggregate of 50. That
    // ties with the kept leaf and must come after it.
    for (int cap : {0, -3, 1}) {
        const auto cells = TreemapLayoutEngine::layout(&tree, {0, 0, 300, 300}, cap);
        ASSERT_EQ(cells.size(), 2u) << cap;
        EXPECT_EQ(cells[0].bytes, 50) << cap;
        EXPECT_TRUE(cells[1].isOther) << cap;
        EXPECT_EQ(cells[1].id, QStringLiteral("other"));
        EXPECT_EQ(cells[1].title, QStringLiteral("Other"));
        EXPECT_EQ(cells[1].bytes, 50);
        EXPECT_EQ(cells[1].otherCount, 2);
        EXPECT_FALSE(cells[1].category.has_value());
        EXPECT_FALSE(cells[1].candidateID.has_value());
    }
    // A cap equal to the number of leaves folds nothing, so no aggregate of a single item appears.
    const auto all = TreemapLayoutEngine::layout(&tree, {0, 0, 300, 300}, 3);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const auto& c) { return c.isOther; }));
}

TEST(TreemapLayoutEngine, AggregateFollowsKeptLeavesOfEqualSize)
{
    const TreemapRectNode tree = flat({100, 100, 100});
    // The cap of 2 folds the third leaf alone. All weights are equal, so the 90 by 30 target
    // splits into three squares of 30, and the order of the ties shows in the x positions.
    const auto cells = TreemapLayoutEngine::layout(&tree, {0, 0, 90, 30}, 2);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].id, QStringLiteral("0"));
    expectRect(cells[0].rect, 0, 0, 30, 30, "first");
    EXPECT_EQ(cells[1].id, QStringLiteral("1"));
    expectRect(cells[1].rect, 30, 0, 30, 30, "second");
    EXPECT_TRUE(cells[2].isOther);
    EXPECT_EQ(cells[2].bytes, 100);
    EXPECT_EQ(cells[2].otherCount, 1);
    expectRect(cells[2].rect, 60, 0, 30, 30, "aggregate");
}

TEST(TreemapLayoutEngine, SquarifyWorkedExamples)
{
    // The first group runs down the left side. One cell there would be 25 by 100, two are 50 by
    // 50, and a third would flatten them to 75 by 33, so the group closes at two.
    auto rects = TreemapLayoutEngine::squarify({1, 1, 1, 1}, {0, 0, 100, 100});
    ASSERT_EQ(rects.size(), 4u);
    expectRect(rects[0], 0, 0, 50, 50, "0");
    expectRect(rects[1], 0, 50, 50, 50, "1");
    expectRect(rects[2], 50, 0, 50, 50, "2");
    expectRect(rects[3], 50, 50, 50, 50, "3");

    // The weights sum to 24 over 240,000 units of area, so a weight of 1 is worth 10,000. The two
    // sixes fill a column of 120,000 / 400 = 300. The remaining 300 by 400 is taller than wide, so
    // 4 and 3 form a row of height 70,000 / 300 = 233.33, and the last three share the strip of
    // 166.67 below.
    rects = TreemapLayoutEngine::squarify({6, 6, 4, 3, 2, 2, 1}, {0, 0, 600, 400});
    ASSERT_EQ(rects.size(), 7u);
    expectRect(rects[0], 0, 0, 300, 200, "6a");
    expectRect(rects[1], 0, 200, 300, 200, "6b");
    expectRect(rects[2], 300, 0, 171.43, 233.33, "4");
    expectRect(rects[3], 471.43, 0, 128.57, 233.33, "3");
    expectRect(rects[4], 300, 233.33, 120, 166.67, "2a");
    expectRect(rects[5], 420, 233.33, 120, 166.67, "2b");
    expectRect(rects[6], 540, 233.33, 60, 166.67, "1");
}

TEST(TreemapLayoutEngine, SquarifyDegenerateWeightsGiveZeroRectangles)
{
    EXPECT_TRUE(TreemapLayoutEngine::squarify({}, {0, 0, 10, 10}).empty());
    // The weights sum to zero in the first two cases, once by cancelling out, and the third has no
    // width. There is still one rectangle for each weight, so callers can keep pairing them by
    // index.
    for (const auto& [weights, rect] : std::vector<std::pair<std::vector<double>, QRectF>>{
             {{0, 0}, {0, 0, 10, 10}}, {{3, -3}, {0, 0, 10, 10}}, {{1, 2}, {0, 0, 0, 10}}}) {
        const auto rects = TreemapLayoutEngine::squarify(weights, rect);
        ASSERT_EQ(rects.size(), weights.size());
        for (const auto& r : rects)
            EXPECT_EQ(r, QRectF(0, 0, 0, 0));
    }
}

TEST(TreemapLayoutEngine, ShrinksTheCapByTheNumberOfTinyCells)
{
    // The cap of 50 would let all 43 leaves stay, but forty of them hold 2 of 9080 bytes each. In
    // a 200 by 100 target that is about 4.4 units of area, less than a cell of 6 by 6 needs.
    std::vector<TreemapRectNode> leaves{leaf("big", 5000), leaf("mid", 3000), leaf("small", 1000)};
    for (int i = 0; i < 40; ++i)
        leaves.push_back(leaf(QStringLiteral("t%1").arg(i), 2));
    const TreemapRectNode tree = root({category(CleanupCategoryKind::largeFiles, std::move(leaves))});

    const auto cells = TreemapLayoutEngine::layout(&tree, {0, 0, 200, 100}, 50);
    // Only the three large leaves survive, and the forty small ones become a single cell of 80
    // bytes that is wide enough to see. The first width is 5000 / 9080 * 200 = 110.13.
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].bytes, 5000);
    expectRect(cells[0].rect, 0, 0, 110.13, 100, "5000");
    EXPECT_EQ(cells[1].bytes, 3000);
    expectRect(cells[1].rect, 110.13, 0, 89.87, 73.53, "3000");
    EXPECT_EQ(cells[2].bytes, 1000);
    expectRect(cells[2].rect, 110.13, 73.53, 83.21, 26.47, "1000");
    EXPECT_TRUE(cells[3].isOther);
    EXPECT_EQ(cells[3].bytes, 80);
    EXPECT_EQ(cells[3].otherCount, 40);
    expectRect(cells[3].rect, 193.34, 73.53, 6.66, 26.47, "aggregate");
}

TEST(TreemapLayoutEngine, KeepOfOneIsReturnedEvenWithATinyCell)
{
    // Five equal leaves in a 12 by 12 target end with one kept and four folded. The aggregate of
    // 40 bytes is now the largest, so it is placed first and takes 40 / 50 of the width, 9.6. The
    // kept leaf gets 2.4, but nothing further can be folded.
    const TreemapRectNode tree = flat({10, 10, 10, 10, 10});
    const auto cells = TreemapLayoutEngine::layout(&tree, {0, 0, 12, 12}, 50);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_TRUE(cells[0].isOther);
    EXPECT_EQ(cells[0].bytes, 40);
    EXPECT_EQ(cells[0].otherCount, 4);
    expectRect(cells[0].rect, 0, 0, 9.6, 12, "aggregate first");
    EXPECT_EQ(cells[1].id, QStringLiteral("0"));
    expectRect(cells[1].rect, 9.6, 0, 2.4, 12, "kept leaf, narrower than 6");
}

TEST(TreemapLayoutEngine, CellsTileTheTargetAndCapTheCellCount)
{
    std::vector<TreemapRectNode> leaves;
    // Spreads the sizes between 1000 and 100,999 in a fixed but unsorted order, so the test gives
    // the same cells on each run.
    for (int i = 0; i < 500; ++i)
        leaves.push_back(leaf(QString::number(i), 1000 + (i * 7919) % 100000));
    const TreemapRectNode tree = root({category(CleanupCategoryKind::largeFiles, std::move(leaves))});
    // The origin is not zero, so a layout that forgot to add the target's offset would fail the
    // containment check.
    const QRectF target(5, 7, 640, 280);
    const auto cells = TreemapLayoutEngine::layout(&tree, target, 50);
    // Fifty kept leaves at most, and one more for the aggregate.
    ASSERT_LE(cells.size(), 51u);
    double area = 0;
    std::int64_t bytes = 0;
    for (const auto& c : cells) {
        // The small margin absorbs rounding at the edges.
        EXPECT_TRUE(target.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(c.rect)) << c.id.toStdString();
        // The minimum side of 6 applies to kept leaves; the aggregate may be thinner.
        if (!c.isOther) {
            EXPECT_GE(c.rect.width(), 6.0);
            EXPECT_GE(c.rect.height(), 6.0);
        }
        area += c.rect.width() * c.rect.height();
        bytes += c.bytes;
    }
    // Together with the containment above, an area sum equal to the target's leaves no room for
    // gaps unless cells overlap.
    EXPECT_NEAR(area, target.width() * target.height(), 1e-6 * area);
    EXPECT_EQ(bytes, tree.bytes) << "the aggregate carries every folded byte";
}
