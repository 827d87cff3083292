#include "NimbraApp/Views/Overview/DonutRingModel.h"
#include "NimbraApp/Views/Overview/DonutSliceLayout.h"

#include "OverviewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

std::vector<CategoryChartEntry> entriesOf(std::vector<std::int64_t> totals)
{
    std::vector<CategoryChartEntry> out;
    for (std::size_t i = 0; i < totals.size(); ++i)
        out.push_back({static_cast<CleanupCategoryKind>(i), totals[i], 0});
    return out;
}

QString englishTitle(CleanupCategoryKind kind)
{
    // Some layouts here use more entries than there are categories; those get numbered titles.
    const QString raw = rawValue(kind);
    return QStringLiteral("T:") + (raw.isEmpty() ? QString::number(int(kind)) : raw);
}

void expectAngles(const std::vector<DonutSlice>& slices, const std::vector<std::pair<double, double>>& expected)
{
    ASSERT_EQ(slices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(slices[i].startDegrees, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(slices[i].endDegrees, expected[i].second, 1e-9) << i;
    }
}

QPointF polar(double radius, double degrees, QPointF centre = {50, 50})
{
    const double rad = degrees * std::numbers::pi / 180;
    return {centre.x() + radius * std::cos(rad), centre.y() + radius * std::sin(rad)};
}

} // namespace

TEST(DonutSliceLayout, WorkedExamples)
{
    expectAngles(DonutSliceLayout::compute(entriesOf({1000, 1}), englishTitle), {{-88.8, 262.8}, {264.9, 269.1}});
    expectAngles(DonutSliceLayout::compute(entriesOf({50, 30, 20}), englishTitle),
                 {{-88.8, 88.8}, {91.2, 196.8}, {199.2, 268.8}});
    expectAngles(DonutSliceLayout::compute(entriesOf({100, 1, 1, 1}), englishTitle),
                 {{-88.8, 250.8}, {252.9, 257.1}, {258.9, 263.1}, {264.9, 269.1}});
}

TEST(DonutSliceLayout, NonPositiveEntriesGetNoSliceAndOneEntryIsAFullRing)
{
    const auto slices = DonutSliceLayout::compute(entriesOf({5, 0, -3, 5}), englishTitle);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].kind, static_cast<CleanupCategoryKind>(0));
    EXPECT_EQ(slices[1].kind, static_cast<CleanupCategoryKind>(3));
    EXPECT_NEAR(slices[0].endDegrees - slices[0].startDegrees, 180 - 2.4, 1e-9);

    const auto one = DonutSliceLayout::compute({{CleanupCategoryKind::trash, 7, 3}}, englishTitle);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (DonutSlice{CleanupCategoryKind::trash, QStringLiteral("T:trash"), 7, -90, 270}));
    EXPECT_TRUE(DonutSliceLayout::compute(entriesOf({0, -1}), englishTitle).empty());
}

TEST(DonutSliceLayout, ManySmallEntriesShareHalfTheRing)
{
    std::vector<std::int64_t> totals(41, 1);
    totals[0] = 1'000'000;
    const auto slices = DonutSliceLayout::compute(entriesOf(totals), englishTitle);
    ASSERT_EQ(slices.size(), 41u);
    const double minimum = 180.0 / 41;
    double cursor = -90;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const double sweep = i == 0 ? 360 - 40 * minimum : minimum;
        const double gap = std::min(sweep * 0.15, 1.2);
        EXPECT_NEAR(slices[i].startDegrees, cursor + gap, 1e-9) << i;
        cursor += sweep;
        EXPECT_NEAR(slices[i].endDegrees, cursor - gap, 1e-9) << i;
    }
    EXPECT_NEAR(cursor, 270, 1e-9);
}

TEST(DonutSliceLayout, HitTestBandAnglesAndGaps)
{
    const auto slices = DonutSliceLayout::compute(entriesOf({50, 30, 20}), englishTitle);
    const QSizeF size(100, 100);
    const auto first = static_cast<CleanupCategoryKind>(0);
    const auto second = static_cast<CleanupCategoryKind>(1);
    struct Case {
        QPointF point;
        std::optional<CleanupCategoryKind> hit;
        const char* what;
    };
    const std::vector<Case> cases = {
        {polar(40, 0), first, "inside the first sector"},
        {polar(32, 0), first, "exactly at 0.64 of the radius"},
        {polar(50, 0), first, "exactly at the full radius"},
        {polar(31.9, 0), std::nullopt, "in the hole"},
        {polar(50.1, 0), std::nullopt, "outside"},
        {polar(40, 90), std::nullopt, "in the gap between the first two sectors"},
        {polar(40, 91.2), second, "exactly on a start angle"},
        {polar(40, -90), std::nullopt, "twelve o'clock lies in the first gap"},
        {polar(40, -100), static_cast<CleanupCategoryKind>(2), "before twelve o'clock folds to the ring's end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DonutSliceLayout::hitTest(c.point, size, slices), c.hit) << c.what;
    EXPECT_FALSE(DonutSliceLayout::hitTest({1, 1}, {2, 2}, slices)) << "a frame of 2 points hits nothing";
}

TEST(DonutSectorShape, SectorAnnulusAndEmptyPaths)
{
    const QRectF box(0, 0, 100, 100);
    const QPainterPath sector = DonutSectorShape{-88.8, 88.8, 1.0}.path(box);
    EXPECT_TRUE(sector.contains(polar(45, 0)));
    EXPECT_FALSE(sector.contains(polar(20, 0))) << "the hole";
    EXPECT_FALSE(sector.contains(polar(45, 180))) << "the other side";

    const QPainterPath ring = DonutRingModel::trackShape().path(box);
    EXPECT_TRUE(ring.contains(polar(40, 180)));
    EXPECT_TRUE(ring.contains(polar(40, 0)));
    EXPECT_FALSE(ring.contains(polar(20, 45))) << "non-zero fill keeps the hole empty";
    EXPECT_FALSE(ring.contains(polar(47, 45))) << "beyond 0.92 of the radius";

    EXPECT_TRUE((DonutSectorShape{10, 10, 1}.path(box).isEmpty()));
    EXPECT_TRUE((DonutSectorShape{20, 10, 1}.path(box).isEmpty()));
    EXPECT_TRUE((DonutSectorShape{-90, 270, 1}.path({0, 0, 2, 40}).isEmpty()));
}

TEST(DonutRingModel, ReadoutFollowsTheHoveredEntry)
{
    ScopedLocale locale;
    const auto names = fakeCategoryNames();
    const std::vector<CategoryChartEntry> entries = {{CleanupCategoryKind::trash, 3000, 0}, {CleanupCategoryKind::appLogs, 1000, 0}};

    auto readout = DonutRingModel::readout(DonutRingModel::hoveredEntry(entries, std::nullopt), 4000, AppLanguage::english, names);
    EXPECT_EQ(readout.value, QStringLiteral("4 KB"));
    EXPECT_EQ(readout.caption, QStringLiteral("RECLAIMABLE"));
    EXPECT_EQ(readout.captionTracking, 0.6);
    EXPECT_FALSE(readout.pillVisible);

    readout = DonutRingModel::readout(DonutRingModel::hoveredEntry(entries, CleanupCategoryKind::appLogs), 4000,
                                      AppLanguage::vietnamese, names);
    EXPECT_EQ(readout.value, QStringLiteral("1 KB"));
    EXPECT_EQ(readout.caption, QStringLiteral("vi S:appLogs"));
    EXPECT_EQ(readout.captionTracking, 0);
    EXPECT_TRUE(readout.pillVisible);
    EXPECT_EQ(readout.pillText, QStringLiteral("25%"));
    EXPECT_EQ(readout.pillDot, ColorChoice::ofCategory(CleanupCategoryKind::appLogs));

    EXPECT_EQ(DonutRingModel::readout(DonutRingModel::hoveredEntry(entries, CleanupCategoryKind::appLogs), 0,
                                      AppLanguage::english, names).pillText,
              QStringLiteral("0%"));

    // A hovered kind without an entry: the total and the caption, but every sector dimmed.
    const auto missing = DonutRingModel::hoveredEntry(entries, CleanupCategoryKind::docker);
    EXPECT_FALSE(missing);
    EXPECT_EQ(DonutRingModel::readout(missing, 4000, AppLanguage::english, names).caption, QStringLiteral("RECLAIMABLE"));
    const DonutSlice slice{CleanupCategoryKind::trash, {}, 3000, -88.8, 178.8};
    EXPECT_EQ(DonutRingModel::sectorStyle(slice, CleanupCategoryKind::docker, false).opacity, 0.3);
}

TEST(DonutRingModel, SectorStyleAndAccessibility)
{
    ScopedLocale locale;
    const DonutSlice slice{CleanupCategoryKind::trash, {}, 3000, -88.8, 178.8};
    auto style = DonutRingModel::sectorStyle(slice, std::nullopt, false);
    EXPECT_EQ(style.outerRatio, 0.92);
    EXPECT_EQ(style.opacity, 1.0);
    EXPECT_EQ(style.stroke, ColorChoice::white(0.95));
    EXPECT_EQ(style.strokeWidth, 1.25);
    style = DonutRingModel::sectorStyle(slice, CleanupCategoryKind::trash, true);
    EXPECT_EQ(style.outerRatio, 1.0);
    EXPECT_EQ(style.opacity, 1.0);
    EXPECT_EQ(style.stroke, ColorChoice::of(SurfaceToken::primaryText, 0.85));
    EXPECT_EQ(style.strokeWidth, 1.5);

    const auto names = fakeCategoryNames();
    auto a11y = DonutRingModel::sectorAccessibility(slice, 4000, AppLanguage::english, names);
    EXPECT_EQ(a11y.label, QStringLiteral("T:trash"));
    EXPECT_EQ(a11y.value, QStringLiteral("3 KB, 75 percent of reclaimable"));
    a11y = DonutRingModel::sectorAccessibility(slice, 4000, AppLanguage::vietnamese, names);
    EXPECT_EQ(a11y.value, QStringLiteral("3 KB, 75% có thể dọn"));
}
