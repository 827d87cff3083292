/*
 * Drives a treemap canvas with pointer, keyboard, focus and accessibility input, and checks the
 * highlight, the tooltip and what gets opened. The fixture fills a store, lays the canvas out in a
 * 420 by 280 window and records each call of the open callback in a list. Tests aim at the
 * rectangles the canvas reports instead of fixed coordinates, so they hold as long as the order of
 * cells does. The last test works on the card around the canvas and switches it from its
 * placeholder to the map.
 */
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"
#include "NimbraAppTests/Views/Overview/OverviewWidgetSupport.h"

#include "NimbraApp/Views/Design/EmptyContentView.h"
#include "NimbraApp/Views/Overview/ProportionalTreemapView.h"
#include "NimbraApp/Views/Overview/TreemapCanvas.h"
#include "NimbraApp/Views/Overview/TreemapTooltip.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;

// One call of the open callback. The defaulted equality lets a test compare the whole list, which
// catches a missing call, a wrong argument and an extra call alike.
struct OpenedTreemap {
    CleanupCategoryKind kind;
    std::optional<QUuid> candidate;
    friend bool operator==(const OpenedTreemap&, const OpenedTreemap&) = default;
};

// Sixty caches (so the smallest fold into one aggregate cell) and one caution file.
std::vector<CleanupCategorySummary> manyLeaves()
{
    // Sizes run from 1000 down to 941, so no two caches tie. Together they make 58230 bytes, more
    // than the 40000 of the movie, yet the movie is the largest single item; tests that expect it
    // in the first cell therefore rely on cells being ordered by their own size, not by that of
    // their category.
    std::vector<CleanupCandidate> caches;
    for (int i = 0; i < 60; ++i)
        caches.push_back(makeCandidate(K::appCaches, 1000 - i, SafetyLevel::safe, true, QStringLiteral("cache-%1").arg(i)));
    return {makeSummary(K::appCaches, std::move(caches)),
            makeSummary(K::largeFiles, {makeCandidate(K::largeFiles, 40000, SafetyLevel::caution, false, QStringLiteral("movie"))})};
}

class TreemapView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The results are in the store before the canvas is built, so its first layout already has
        // a tree to work on.
        fixture.setResults(manyLeaves());
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        canvas = new TreemapCanvas(&fixture.store(), [this](K kind, std::optional<QUuid> id) { opened.push_back({kind, id}); });
        layout->addWidget(canvas);
        window.resize(420, 280);
        window.show();
        // Geometry has to be settled before any test reads the rectangles or counts layouts.
        DesignTest::settle();
        canvas->clearFocus(); // the window may have handed it the focus
        // A fatal failure here keeps the test body from running, which is why the tests may take
        // the first rectangle without checking.
        ASSERT_FALSE(canvas->rects().empty());
    }

    [[nodiscard]] std::size_t aggregateIndex() const
    {
        for (std::size_t i = 0; i < canvas->rects().size(); ++i)
            if (canvas->rects()[i].isOther)
                return i;
        // The size of the list means no aggregate was found, so callers must compare the index
        // with it before they use it.
        return canvas->rects().size();
    }

    // Members are destroyed in reverse order: the window goes first and deletes the canvas that
    // its layout gave it, while the store the canvas points to is still alive.
    ScopedLocale locale;
    OverviewStoreFixture fixture;
    QWidget window;
    TreemapCanvas* canvas = nullptr;
    std::vector<OpenedTreemap> opened;
};

} // namespace

TEST_F(TreemapView, HoverFollowsThePointerAndAClickOpensTheCandidate)
{
    // Held as a copy, so the later checks don't depend on the canvas keeping its list unchanged.
    const LaidOutTreemapRect largest = canvas->rects().front();
    EXPECT_EQ(largest.title, QStringLiteral("movie"));
    const QPointF inside = largest.rect.topLeft() + QPointF(20, 30);
    OverviewInput::move(canvas, inside);
    EXPECT_EQ(canvas->hoveredID(), largest.id);
    ASSERT_TRUE(canvas->tooltip()->isPresented());
    // The expected corner comes from the same model function, fed with the canvas size and the
    // pointer position, so this checks that the view applies the model and pins no pixel numbers.
    const QPointF expected = ProportionalTreemapModel::tooltipOffset(QSizeF(canvas->size()), inside);
    EXPECT_EQ(canvas->tooltip()->cardGeometry().topLeft(), expected.toPoint());
    EXPECT_EQ(canvas->tooltip()->description().heading, QStringLiteral("movie"));
    EXPECT_EQ(canvas->tooltip()->description().categoryRow->safetyWord, QStringLiteral("Caution"));

    OverviewInput::click(canvas, inside);
    EXPECT_EQ(opened, (std::vector<OpenedTreemap>{{K::largeFiles, largest.candidateID}}));

    OverviewInput::leave(canvas);
    EXPECT_FALSE(canvas->hoveredID());
    EXPECT_FALSE(canvas->tooltip()->isPresented());
}

TEST_F(TreemapView, TheAggregateCellOpensNothing)
{
    const std::size_t aggregate = aggregateIndex();
    // Stops the test if nothing was folded, since the next line would read past the end.
    ASSERT_LT(aggregate, canvas->rects().size());
    const LaidOutTreemapRect cell = canvas->rects()[aggregate];
    OverviewInput::click(canvas, cell.rect.center());
    EXPECT_TRUE(opened.empty());
    OverviewInput::move(canvas, cell.rect.center());
    // The count in the heading must be the one the cell carries: a cell that folds 12 items reads
    // "Smaller items (12)".
    EXPECT_EQ(canvas->tooltip()->description().heading, QStringLiteral("Smaller items (%1)").arg(cell.otherCount));
}

TEST_F(TreemapView, KeyboardWalksTheCellsLargestFirst)
{
    // The fixture cleared the focus, so no cell is highlighted yet and the key has to be reported
    // as not consumed.
    EXPECT_FALSE(OverviewInput::key(canvas, Qt::Key_Return)) << "without a highlight the key passes on";

    OverviewInput::focusIn(canvas);
    EXPECT_EQ(canvas->keyboardIndex(), 0);
    ASSERT_TRUE(canvas->tooltip()->isPresented());
    // With the keyboard there is no pointer to follow, so the tooltip is placed from the centre of
    // the highlighted cell.
    const QRectF first = canvas->rects()[0].rect;
    EXPECT_EQ(canvas->tooltip()->cardGeometry().topLeft(),
              ProportionalTreemapModel::tooltipOffset(QSizeF(canvas->size()), first.center()).toPoint());

    OverviewInput::key(canvas, Qt::Key_Left);
    EXPECT_EQ(canvas->keyboardIndex(), 0) << "no wrap-around";
    // The pointer rests on cell 2 while the keyboard is on cell 0. Down must lead to 1, not 3: the
    // keyboard goes on from its own index and takes the highlight away from the pointer.
    OverviewInput::move(canvas, canvas->rects()[2].rect.center());
    OverviewInput::key(canvas, Qt::Key_Down);
    EXPECT_EQ(canvas->keyboardIndex(), 1);
    EXPECT_FALSE(canvas->hoveredID()) << "the keyboard highlight shows even under the pointer";
    EXPECT_EQ(canvas->activeID(), canvas->rects()[1].id);

    // Walk to the aggregate, then to an item cell, pressing the key on each.
    const int aggregate = static_cast<int>(aggregateIndex());
    ASSERT_LT(aggregate, static_cast<int>(canvas->rects().size()));
    // Starts at index 1 and moves one cell per key press. Reading the index through the optional
    // is valid because the canvas still has the focus.
    while (*canvas->keyboardIndex() < aggregate)
        OverviewInput::key(canvas, Qt::Key_Right);
    // Consumed although nothing opens, unlike the same key without a highlight, which is passed
    // on.
    EXPECT_TRUE(OverviewInput::key(canvas, Qt::Key_Return)) << "consumed on the aggregate";
    EXPECT_TRUE(opened.empty());
    // Steps off the aggregate to a neighbouring item. Up would stay put at index 0, so Down is
    // used there.
    OverviewInput::key(canvas, aggregate > 0 ? Qt::Key_Up : Qt::Key_Down);
    const LaidOutTreemapRect item = canvas->rects()[static_cast<std::size_t>(*canvas->keyboardIndex())];
    EXPECT_TRUE(OverviewInput::key(canvas, Qt::Key_Space));
    EXPECT_EQ(opened, (std::vector<OpenedTreemap>{{*item.category, item.candidateID}}));

    const int last = static_cast<int>(canvas->rects().size()) - 1;
    // More presses than are needed from any cell: with 10 cells, last is 9 and 12 presses are
    // sent. The surplus shows that the highlight stops at the end.
    for (int i = 0; i < last + 3; ++i)
        OverviewInput::key(canvas, Qt::Key_Right);
    EXPECT_EQ(canvas->keyboardIndex(), last);

    OverviewInput::focusOut(canvas);
    EXPECT_FALSE(canvas->keyboardIndex());
    EXPECT_FALSE(canvas->tooltip()->isPresented());
    EXPECT_FALSE(OverviewInput::key(canvas, Qt::Key_Return));
}

TEST_F(TreemapView, LaysOutAgainOnlyForANewSizeOrTree)
{
    // Compared by difference, because how many layouts showing the window takes is not what this
    // test is about.
    const int before = canvas->layoutCount();
    OverviewInput::move(canvas, canvas->rects()[0].rect.center());
    OverviewInput::focusIn(canvas);
    OverviewInput::key(canvas, Qt::Key_Right);
    EXPECT_EQ(canvas->layoutCount(), before);

    // The same sizes found again by a rescan: new candidates, so new ids and caution marks.
    fixture.setResults(manyLeaves());
    // Exactly one layout for the new tree, even though every size is the same as before; skipping
    // it would leave cells that point to candidates of the earlier results.
    EXPECT_EQ(canvas->layoutCount(), before + 1);
    const auto ids = [&] {
        QSet<QUuid> out;
        for (const auto& candidate : fixture->allCandidates())
            out.insert(candidate.id);
        return out;
    }();
    // Cell 0 is the movie, a real item, so it has a candidate id. Finding that id among the
    // store's current candidates proves the cells were rebuilt.
    EXPECT_TRUE(ids.contains(*canvas->rects()[0].candidateID));

    window.resize(500, 300);
    DesignTest::settle();
    EXPECT_EQ(canvas->layoutCount(), before + 2);
}

TEST_F(TreemapView, AssistiveTechnologiesSeeOneElementPerCell)
{
    QAccessibleInterface* map = QAccessible::queryAccessibleInterface(canvas);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->text(QAccessible::Name), QStringLiteral("Space Map"));
    // Children follow the order of the rectangles, so an index into one list also serves for the
    // other, as with the aggregate below.
    ASSERT_EQ(map->childCount(), static_cast<int>(canvas->rects().size()));

    QAccessibleInterface* first = map->child(0);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_TRUE(first->text(QAccessible::Name).startsWith(QStringLiteral("movie, Large & Old Files, Caution, ")));
    EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("Opens Large & Old Files"));
    // The accessible press has to end in the same callback, with the same arguments, as a mouse
    // click on the cell.
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, (std::vector<OpenedTreemap>{{K::largeFiles, canvas->rects()[0].candidateID}}));

    const int aggregate = static_cast<int>(aggregateIndex());
    QAccessibleInterface* other = map->child(aggregate);
    EXPECT_EQ(other->role(), QAccessible::StaticText);
    EXPECT_TRUE(other->text(QAccessible::Name).startsWith(QStringLiteral("Other, ")));
    // The aggregate still offers an action interface, but an empty one, in keeping with its role
    // of static text.
    EXPECT_TRUE(other->actionInterface()->actionNames().isEmpty());
}

TEST(ProportionalTreemapCard, ShowsThePlaceholderWithoutATree)
{
    OverviewStoreFixture fixture;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* card = new ProportionalTreemapView(&fixture.store(), false, {});
    layout->addWidget(card);
    // The window is shown while the store has no results, so the map appearing further down can
    // come only from the change in the store.
    window.show();
    EXPECT_FALSE(card->showsMap());
    EXPECT_TRUE(card->canvas()->isHidden());
    EXPECT_EQ(card->emptyView()->title(), QStringLiteral("No data yet"));

    fixture.setResults(manyLeaves());
    EXPECT_TRUE(card->showsMap());
    EXPECT_FALSE(card->canvas()->isHidden());
    EXPECT_EQ(card->canvas()->height(), 280);
}
