/*
 * Drives the real storage overview widget against a store filled by a finished scan. The fixture
 * shows the view in a window, and the tests then send hover and click input or change the store,
 * let pending work run, and read the parts back. The legend, donut and bars must agree on the
 * entries, their order and the hovered category. Callbacks passed to the view record opened
 * categories and review requests. After a change to the store a test has to settle or finish the
 * turn before it reads the widgets.
 */
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"
#include "NimbraAppTests/Views/Overview/OverviewWidgetSupport.h"

#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Overview/DonutRingView.h"
#include "NimbraApp/Views/Overview/HoveredCategoryState.h"
#include "NimbraApp/Views/Overview/SafeCautionBarRow.h"
#include "NimbraApp/Views/Overview/SafeCautionChartCard.h"
#include "NimbraApp/Views/Overview/StartupVolumeStrip.h"
#include "NimbraApp/Views/Overview/StorageLegendRow.h"
#include "NimbraApp/Views/Overview/StorageOverviewView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QVBoxLayout>

#include <cmath>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;

// Gives each test a shown view over three categories of 5, 3 and 1 GB. The largest is all caution
// and the other two are all safe, which fixes the row indexes and the pill sums the tests rely on.
class StorageOverview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scan lists caches first although large files are bigger, so the order seen in the
        // view has to come from sorting.
        fixture.finishScan({makeSummary(K::appCaches, {makeCandidate(K::appCaches, 3 * GB, SafetyLevel::safe, true, "cache")}),
                            makeSummary(K::largeFiles, {makeCandidate(K::largeFiles, 5 * GB, SafetyLevel::caution, false, "movie")}),
                            makeSummary(K::trash, {makeCandidate(K::trash, 1 * GB, SafetyLevel::safe, true, "trash")})});
        auto* layout = new QVBoxLayout(&window);
        // The callbacks write to members of this fixture, so they stay valid for as long as the
        // test runs.
        view = new StorageOverviewView(&fixture.store(), VolumeIdentity::fromMount(QStringLiteral("Data"), QStringLiteral("/"), QStringLiteral("xfs")),
                                       true, [this](K kind) { opened.push_back(kind); }, [this] { ++reviews; });
        layout->addWidget(view);
        window.resize(1000, 500);
        window.show();
        DesignTest::settle();
    }

    ScopedLocale locale;
    OverviewStoreFixture fixture;
    // Declared after the store's fixture and therefore destroyed before it, which takes the view
    // down while the store it points to still exists.
    QWidget window;
    // Owned by the window once the layout adopts it, so it is not deleted here.
    StorageOverviewView* view = nullptr;
    std::vector<K> opened;
    int reviews = 0;
};

} // namespace

TEST_F(StorageOverview, EveryPartDrawsTheSameEntriesLargestFirst)
{
    std::vector<K> kinds;
    for (const auto& entry : view->entries())
        kinds.push_back(entry.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::largeFiles, K::appCaches, K::trash}));
    EXPECT_EQ(view->categoryBadgeText(), QStringLiteral("3 categories"));
    EXPECT_EQ(view->legendRows().size(), 3u);
    EXPECT_EQ(view->chart()->rows().size(), 3u);
    EXPECT_EQ(view->donut()->slices().size(), 3u);
    // The safe pill adds 3 GB of caches and 1 GB of trash; the movie makes up the caution pill.
    EXPECT_EQ(view->pillTexts(), (QStringList{QStringLiteral("4 GB safe"), QStringLiteral("5 GB caution")}));
}

// A movie that is a duplicate too is offered by two categories: the ring's hole shows what
// cleaning everything frees, its legend and the bars add up to it (the duplicates' row keeps what
// Large Files does not count, and the legend says where the rest is).
TEST_F(StorageOverview, TheRingItsLegendAndTheBarsCountEachFileOnce)
{
    CleanupCandidate movie = makeCandidate(K::largeFiles, 2 * GB, SafetyLevel::caution, false, "movie.mkv");
    movie.identity = ItemIdentity{{9, 1}, S_IFREG, {}};
    CleanupCandidate copy = makeCandidate(K::duplicateFiles, 2 * GB, SafetyLevel::caution, false, "movie.mkv");
    // The shared identity makes the two candidates one file. Their ids and categories differ, and
    // the third candidate is given no such link.
    copy.identity = movie.identity;
    CleanupCandidate other = makeCandidate(K::duplicateFiles, 1 * GB, SafetyLevel::caution, false, "photos.zip");
    // A second scan replaces the summaries from SetUp while the view is already on screen, so this
    // also covers the refresh.
    fixture.finishScan({makeSummary(K::appCaches, {makeCandidate(K::appCaches, 3 * GB, SafetyLevel::safe, true, "cache")}),
                        makeSummary(K::largeFiles, {movie}), makeSummary(K::duplicateFiles, {copy, other})});
    DesignTest::settle();

    std::int64_t legend = 0;
    for (const CategoryChartEntry& entry : view->entries())
        legend += entry.total;
    // The categories offer 3 + 2 + 3 = 8 GB between them, but the movie is counted once, which
    // leaves 6.
    EXPECT_EQ(fixture.store().totalReclaimableBytes(), 6 * GB);
    EXPECT_EQ(view->donut()->total(), 6 * GB);
    EXPECT_EQ(legend, 6 * GB);
    const auto rows = view->legendRows();
    ASSERT_EQ(rows.size(), 3u);
    // The duplicates keep only the 1 GB archive. That is 1 / 6 of the total, or 17%, and puts the
    // row last.
    EXPECT_EQ(rows[2]->row().kind, K::duplicateFiles);
    EXPECT_EQ(rows[2]->row().sizeText, QStringLiteral("1 GB"));
    EXPECT_EQ(rows[2]->row().percentText, QStringLiteral("17%"));
    EXPECT_TRUE(rows[2]->row().note.startsWith(QStringLiteral("+2 GB counted in "))) << rows[2]->row().note.toStdString();
    QStringList bars;
    for (const SafeCautionBarRow* bar : view->chart()->rows())
        bars << bar->row().valueText;
    EXPECT_EQ(bars, (QStringList{QStringLiteral("3 GB"), QStringLiteral("2 GB"), QStringLiteral("1 GB")}));
    // The bars' safe and caution parts add up to the pills below the ring.
    double safe = 0;
    double caution = 0;
    for (const SafeCautionBarRow* bar : view->chart()->rows()) {
        safe += bar->row().safeFraction;
        caution += bar->row().cautionFraction;
    }
    // Bar fractions are relative to the end of the axis, so multiplying by it turns them back into
    // bytes. The sums should give 3 GB safe and 6 GB in all, with one byte of slack for
    // floating-point rounding.
    const double axis = double(view->chart()->scale().axisMaxBytes);
    EXPECT_NEAR(safe * axis, double(fixture.store().safeReclaimableBytes()), 1);
    EXPECT_NEAR((safe + caution) * axis, double(fixture.store().totalReclaimableBytes()), 1);

    // Duplicates whose every file Large Files offers too draw no bar, as they take no part of the ring.
    fixture.finishScan({makeSummary(K::largeFiles, {movie}), makeSummary(K::duplicateFiles, {copy})});
    DesignTest::settle();
    // Stops the test here if the count is wrong, since the next line indexes the first bar.
    ASSERT_EQ(view->chart()->rows().size(), 1u);
    EXPECT_EQ(view->chart()->rows()[0]->row().valueText, QStringLiteral("2 GB"));
    EXPECT_EQ(view->donut()->total(), 2 * GB);
}

TEST_F(StorageOverview, LegendDonutAndBarsShareTheHoveredCategory)
{
    DesignEnvironment::install(&window)->setAccessibility({true, false, false}); // the donut grows at once
    // Index 1 is the caches in the legend and in the chart alike, as both follow the order 5, 3, 1
    // GB.
    StorageLegendRow* legendCaches = view->legendRows()[1];
    OverviewInput::enter(legendCaches);
    EXPECT_EQ(view->hovered()->value(), K::appCaches);
    EXPECT_TRUE(view->chart()->rows()[1]->row().hovered);
    // The hovered slice reaches the full outer radius, while another one rests at 0.92 of it.
    EXPECT_DOUBLE_EQ(view->donut()->shownOuterRatio(K::appCaches), 1.0);
    EXPECT_DOUBLE_EQ(view->donut()->shownOuterRatio(K::trash), 0.92);

    // Moving straight onto the next bar: its enter may arrive before the old row's leave.
    SafeCautionBarRow* barTrash = view->chart()->rows()[2];
    OverviewInput::enter(barTrash);
    // This late leave belongs to the caches, which are no longer the hovered category, so it must
    // not clear the trash.
    OverviewInput::leave(legendCaches);
    EXPECT_EQ(view->hovered()->value(), K::trash);
    EXPECT_TRUE(view->legendRows()[2]->row().highlighted);
    OverviewInput::leave(barTrash);
    EXPECT_FALSE(view->hovered()->value());

    // The donut: a point in the band of the first slice hovers it; the hole clears it.
    DonutRingView* donut = view->donut();
    const DonutSlice first = donut->slices()[0];
    // Halfway between the slice's two angles, turned from degrees to radians for cos and sin. This
    // stays clear of the slice edges, where a rounding error could pick the neighbour.
    const double middle = (first.startDegrees + first.endDegrees) / 2 * M_PI / 180;
    const QRectF square = donut->ringSquare();
    // Four fifths of the outer radius falls inside the coloured band, between the hole and the
    // 0.92 of a slice at rest.
    const double radius = square.width() / 2 * 0.8;
    OverviewInput::move(donut, square.center() + QPointF(std::cos(middle) * radius, std::sin(middle) * radius));
    EXPECT_EQ(view->hovered()->value(), K::largeFiles);
    EXPECT_TRUE(view->chart()->rows()[0]->row().hovered);
    OverviewInput::move(donut, square.center());
    EXPECT_FALSE(view->hovered()->value());
}

TEST_F(StorageOverview, ClicksOpenTheCategory)
{
    // One click on each of the three parts, each on a different category, so the recorded order
    // shows which part opened what: legend row 0, bar 2, then slice 1.
    view->legendRows()[0]->click();
    view->chart()->rows()[2]->click();
    DonutRingView* donut = view->donut();
    const DonutSlice slice = donut->slices()[1];
    const double middle = (slice.startDegrees + slice.endDegrees) / 2 * M_PI / 180;
    const QRectF square = donut->ringSquare();
    OverviewInput::click(donut, square.center() + QPointF(std::cos(middle), std::sin(middle)) * (square.width() / 2 * 0.8));
    OverviewInput::click(donut, square.center()); // the hole opens nothing
    EXPECT_EQ(opened, (std::vector<K>{K::largeFiles, K::trash, K::appCaches}));

    QAccessibleInterface* ring = QAccessible::queryAccessibleInterface(donut);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->text(QAccessible::Name), QStringLiteral("Reclaimable space by category"));
    // Each slice is exposed as a child of the ring in the order of the entries, so child 0 is the
    // 5 GB of large files. Its share is 5 / 9, which rounds to 56 percent.
    QAccessibleInterface* sector = ring->child(0);
    EXPECT_EQ(sector->text(QAccessible::Name), QStringLiteral("Large & Old Files"));
    EXPECT_EQ(sector->text(QAccessible::Value), QStringLiteral("5 GB, 56 percent of reclaimable"));
    // Pressing through the accessibility interface must reach the same callback as a mouse click.
    sector->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened.back(), K::largeFiles);
}

TEST_F(StorageOverview, SelectSafeThenReview)
{
    // Starts from an empty selection, so the 4 GB seen later can come only from the button.
    fixture->setSelectedCandidateIDs({});
    finishTurn();
    EXPECT_FALSE(view->reviewButton()->isEnabled());
    EXPECT_EQ(view->reviewButton()->text(), QStringLiteral("Clean"));
    ASSERT_TRUE(view->selectSafeButton()->isEnabled());

    view->selectSafeButton()->click();
    finishTurn();
    // The safe caches and trash, 3 + 1 GB. The 5 GB movie is caution and stays unselected.
    EXPECT_EQ(fixture->selectedBytes(), 4 * GB);
    EXPECT_TRUE(view->reviewButton()->isEnabled());
    EXPECT_EQ(view->reviewButton()->text(), QStringLiteral("Clean · 4 GB"));
    view->reviewButton()->click();
    EXPECT_EQ(reviews, 1);
    EXPECT_EQ(fixture->selectedBytes(), 4 * GB) << "the review removes nothing itself";

    // Scanning alone must switch off both buttons; the test does not touch the selection here.
    fixture->setIsScanning(true);
    finishTurn();
    EXPECT_FALSE(view->selectSafeButton()->isEnabled());
    EXPECT_FALSE(view->reviewButton()->isEnabled());
}

TEST_F(StorageOverview, NarrowWidthsStackTheDonutAndWrapTheBottomBar)
{
    // At the initial width of 1000 there is room for both side-by-side arrangements, which makes
    // the later change meaningful.
    EXPECT_TRUE(view->donutBesideLegend());
    EXPECT_TRUE(view->bottomBarOnOneLine());
    // The wide flag is set by the caller and is separate from the window's width, so the test
    // changes both.
    view->setWide(false);
    DesignTest::settle();
    window.resize(360, 900);
    DesignTest::settle();
    EXPECT_FALSE(view->donutBesideLegend());
    EXPECT_FALSE(view->bottomBarOnOneLine());
    EXPECT_GE(view->chart()->y(), view->cards()[0]->geometry().bottom()) << "the chart goes below the breakdown";
}

TEST_F(StorageOverview, TheChartCarriesTheVolumeStripOnlyWhileTheVolumeIsKnown)
{
    ASSERT_NE(view->chart()->volumeStrip(), nullptr);
    EXPECT_EQ(view->chart()->volumeStrip()->strip().title, QStringLiteral("Data"));
    // The volume is optional in the store. Clearing it must remove the strip, so the chart is
    // asked for the strip again after the turn instead of reusing an earlier pointer.
    fixture->setVolume(std::nullopt);
    finishTurn();
    EXPECT_EQ(view->chart()->volumeStrip(), nullptr);
}
