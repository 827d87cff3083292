/*
 * Checks the arithmetic behind a horizontal bar chart of byte sizes, without creating a widget. A
 * largest value becomes a rounded axis maximum with five labelled ticks. Category entries then
 * become sorted rows, and those rows pick the axis through the same scale code. Each bar is
 * measured as a share of that axis, so a wrong axis would shift the fractions too. The last test
 * turns fractions into pixel offsets and decides which ticks a narrow width can label.
 */
#include "NimbraApp/Views/Overview/SafeCautionChartModel.h"
#include "NimbraApp/Views/Overview/SafeCautionChartScale.h"

#include "OverviewTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Keeps tick order, so one comparison of the joined text covers the count, the order and the
// wording of the ticks.
QStringList labels(const SafeCautionChartScale& scale)
{
    QStringList out;
    for (const auto& tick : scale.ticks)
        out << tick.label;
    return out;
}

} // namespace

TEST(SafeCautionChartScale, WorkedAxisExamples)
{
    struct Case {
        std::int64_t maxBytes;
        std::int64_t axis;
        const char* labels; // empty: not checked
    };
    // Values at a step and one byte past it come in pairs: 4'000'000 keeps the 4 MB axis,
    // 4'000'001 moves on to 8 MB. Steps differ between decades: 45 GB stops at 50 GB, whose
    // quarters are 12.5 GB, while 400'000'001 skips 500 MB and goes to 800 MB. Zero and negative
    // input get a 4 GB axis, yet a single byte gets 4 MB, the smallest axis here. Units are
    // decimal, so 1 MB is 1'000'000 bytes.
    const std::vector<Case> cases = {
        {0, 4'000'000'000, "0/1 GB/2 GB/3 GB/4 GB"},
        {-5, 4'000'000'000, "0/1 GB/2 GB/3 GB/4 GB"},
        {1, 4'000'000, "0/1 MB/2 MB/3 MB/4 MB"},
        {4'000'000, 4'000'000, ""},
        {4'000'001, 8'000'000, ""},
        {15'000'000, 20'000'000, "0/5 MB/10 MB/15 MB/20 MB"},
        {100'000'001, 200'000'000, ""},
        {400'000'001, 800'000'000, ""},
        {800'000'000, 800'000'000, "0/200 MB/400 MB/600 MB/800 MB"},
        {800'000'001, 1'000'000'000, "0/250 MB/500 MB/750 MB/1 GB"},
        {1'000'000'000, 1'000'000'000, "0/250 MB/500 MB/750 MB/1 GB"},
        {1'000'000'001, 2'000'000'000, "0/500 MB/1 GB/1.5 GB/2 GB"},
        {2'000'000'001, 4'000'000'000, ""},
        {7'999'999'999, 8'000'000'000, ""},
        {9'000'000'000, 10'000'000'000, "0/2.5 GB/5 GB/7.5 GB/10 GB"},
        {12'000'000'000, 20'000'000'000, ""},
        {45'000'000'000, 50'000'000'000, "0/12.5 GB/25 GB/37.5 GB/50 GB"},
        {60'000'000'000, 80'000'000'000, ""},
        {81'000'000'000, 100'000'000'000, ""},
        {999'000'000'000, 1'000'000'000'000, "0/250 GB/500 GB/750 GB/1000 GB"},
        {4'000'000, 4'000'000, "0/1 MB/2 MB/3 MB/4 MB"},
        {30'000'000, 40'000'000, "0/10 MB/20 MB/30 MB/40 MB"},
    };
    for (const auto& c : cases) {
        const auto scale = SafeCautionChartScale::compute(c.maxBytes, AppLanguage::english);
        EXPECT_EQ(scale.axisMaxBytes, c.axis) << c.maxBytes;
        // Must stop the test on a wrong count, because the next line indexes the third tick.
        ASSERT_EQ(scale.ticks.size(), 5u);
        // One half is exact in binary floating point, so plain equality is enough for the middle
        // tick.
        EXPECT_EQ(scale.ticks[2].fraction, 0.5);
        if (*c.labels) {
            EXPECT_EQ(labels(scale).join('/'), QString::fromUtf8(c.labels)) << c.maxBytes;
        }
    }
    // These axes have no label check of their own in the table, or reach a known axis from a
    // different input.
    EXPECT_EQ(labels(SafeCautionChartScale::compute(100'000'001, AppLanguage::english)).join('/'), QStringLiteral("0/50 MB/100 MB/150 MB/200 MB"));
    EXPECT_EQ(labels(SafeCautionChartScale::compute(6'000'000, AppLanguage::english)).join('/'), QStringLiteral("0/2 MB/4 MB/6 MB/8 MB"));
    EXPECT_EQ(labels(SafeCautionChartScale::compute(2, AppLanguage::english)).join('/'), QStringLiteral("0/1 MB/2 MB/3 MB/4 MB"));
    // The decimal mark is the interface language's, whatever the process locale.
    EXPECT_EQ(labels(SafeCautionChartScale::compute(8'400'000'000, AppLanguage::english)).join('/'),
              QStringLiteral("0/2.5 GB/5 GB/7.5 GB/10 GB"));
    // Same bytes and axis as the English case above; just the decimal mark changes, and whole
    // numbers such as 5 GB stay as they are.
    EXPECT_EQ(labels(SafeCautionChartScale::compute(8'400'000'000, AppLanguage::vietnamese)).join('/'),
              QStringLiteral("0/2,5 GB/5 GB/7,5 GB/10 GB"));
}

TEST(SafeCautionChartScale, HugeInputsClampInsteadOfOverflowing)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // The step after 8 × 10^18 would be 10^19, which a signed 64-bit integer cannot hold. Values
    // above 8 × 10^18 therefore take the largest integer as their axis, while 5 × 10^18 still has
    // a round step available.
    for (std::int64_t bytes : {largest, largest - 1, std::int64_t{5'000'000'000'000'000'000}, std::int64_t{9'000'000'000'000'000'001}}) {
        const auto scale = SafeCautionChartScale::compute(bytes, AppLanguage::english);
        // The rule that matters even when clamped: the axis is never below the value, so a bar
        // cannot run past its end.
        EXPECT_GE(scale.axisMaxBytes, bytes) << bytes;
        // A round axis is a whole number of GB, so integer division gives its label. The clamped
        // one is 9'223'372'036.85 GB and is shown with one decimal, rounded up to .9.
        EXPECT_EQ(scale.ticks.back().label, scale.axisMaxBytes == largest ? QStringLiteral("9223372036.9 GB")
                                                                           : QString::number(scale.axisMaxBytes / 1'000'000'000) + " GB")
            << bytes;
    }
    // 8 × 10^18 still fits: the next multiplier up is exact.
    EXPECT_EQ(SafeCautionChartScale::compute(7'000'000'000'000'000'000, AppLanguage::english).axisMaxBytes, 8'000'000'000'000'000'000);
    EXPECT_EQ(SafeCautionChartScale::compute(largest, AppLanguage::english).axisMaxBytes, largest);
}

TEST(SafeCautionChartModel, RowsAxisAndBars)
{
    ScopedLocale locale;
    // Each entry holds the kind, its total bytes and its safe bytes. The last one deliberately has
    // more safe bytes than total bytes.
    const std::vector<CategoryChartEntry> entries = {
        {CleanupCategoryKind::appLogs, 1'000'000, 1'000'000},
        {CleanupCategoryKind::trash, 3'000'000, 1'000'000},
        {CleanupCategoryKind::appCaches, 1'000'000, 2'000'000},
    };
    // Sorted by total, largest first. The sort must be stable: appLogs and appCaches both total 1
    // MB and differ in order by their input position alone.
    const auto rows = SafeCautionChartModel::rows(entries);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].kind, CleanupCategoryKind::trash);
    EXPECT_EQ(rows[1].kind, CleanupCategoryKind::appLogs) << "equal totals keep the given order";
    EXPECT_EQ(rows[2].kind, CleanupCategoryKind::appCaches);

    // The second argument is a lower bound for the axis. Here the largest row, 3 MB, exceeds the
    // bound of 1 byte, so the rows decide and the axis is 4 MB.
    EXPECT_EQ(SafeCautionChartModel::scale(rows, 1, AppLanguage::english).axisMaxBytes, 4'000'000);
    EXPECT_EQ(SafeCautionChartModel::scale(rows, 5'000'000, AppLanguage::english).axisMaxBytes, 8'000'000) << "a larger bound widens the axis";
    // With no rows and no bound the largest value is zero, which gives the 4 GB axis for empty
    // data.
    EXPECT_EQ(SafeCautionChartModel::scale({}, 0, AppLanguage::english).axisMaxBytes, 4'000'000'000);

    const auto scale = SafeCautionChartModel::scale(rows, 1, AppLanguage::english);
    const auto names = fakeCategoryNames();
    auto bar = SafeCautionChartModel::barRow(rows[0], scale, std::nullopt, false, AppLanguage::english, names);
    // Fractions are shares of the 4 MB axis, not of the row's total: 1 MB safe gives 0.25, and the
    // remaining 3 − 1 = 2 MB gives 0.5.
    EXPECT_EQ(bar.safeFraction, 0.25);
    EXPECT_EQ(bar.cautionFraction, 0.5);
    EXPECT_EQ(bar.shortTitle, QStringLiteral("S:trash"));
    EXPECT_EQ(bar.valueText, QStringLiteral("3 MB"));
    EXPECT_EQ(bar.labelColor, ColorChoice::of(SurfaceToken::primaryText));
    EXPECT_TRUE(bar.background.isClear());
    EXPECT_EQ(bar.tooltip, QStringLiteral("Inspect T:trash"));
    EXPECT_EQ(bar.accessibilityLabel, QStringLiteral("T:trash, 3 MB, 1 MB safe, 2 MB caution"));

    // The row's own kind is passed as the highlighted one, which switches the label colour and
    // background. The flag after it adds the outline, as the last check shows by turning it off.
    bar = SafeCautionChartModel::barRow(rows[2], scale, CleanupCategoryKind::appCaches, true, AppLanguage::vietnamese, names);
    EXPECT_EQ(bar.cautionFraction, 0.0) << "safe above total leaves no caution segment";
    EXPECT_EQ(bar.labelColor, ColorChoice::of(SurfaceToken::accentText));
    EXPECT_EQ(bar.background, ColorChoice::of(SurfaceToken::rowHover));
    EXPECT_EQ(bar.outline, ColorChoice::of(SurfaceToken::borderStrong));
    EXPECT_EQ(bar.tooltip, QStringLiteral("Xem vi T:appCaches"));
    // The caution amount is 1 − 2 MB, held at zero, so the spoken text says 0 KB instead of a
    // negative size.
    EXPECT_EQ(bar.accessibilityLabel, QStringLiteral("vi T:appCaches, 1 MB, 2 MB an toàn, 0 KB xem xét"));
    EXPECT_TRUE(SafeCautionChartModel::barRow(rows[2], scale, CleanupCategoryKind::appCaches, false, AppLanguage::english, names)
                    .outline.isClear());
}

TEST(SafeCautionChartModel, GridlinesAndAxisLabelsStayInsideTheArea)
{
    using Align = SafeCautionChartModel::AxisLabelFrame::Alignment;
    EXPECT_EQ(SafeCautionChartModel::gridlineOffset(0, 200), 0);
    EXPECT_EQ(SafeCautionChartModel::gridlineOffset(0.5, 200), 100);
    // Fraction 1 would land at 200, just outside the area, so the line is pulled back one pixel.
    // In an area narrower than a pixel the offset stops at 0.
    EXPECT_EQ(SafeCautionChartModel::gridlineOffset(1, 200), 199);
    EXPECT_EQ(SafeCautionChartModel::gridlineOffset(1, 0.5), 0);

    auto frame = SafeCautionChartModel::axisLabelFrame(0, 200);
    EXPECT_EQ(frame.alignment, Align::leading);
    EXPECT_EQ(frame.offset, 0);
    // Label frames are 54 wide. A centred one starts at 0.25 × 200 − 27 = 23, and the trailing one
    // at 200 − 54 = 146. In a width of 40 that difference is negative, so the offset is held at 0.
    frame = SafeCautionChartModel::axisLabelFrame(0.25, 200);
    EXPECT_EQ(frame.alignment, Align::center);
    EXPECT_EQ(frame.offset, 23);
    frame = SafeCautionChartModel::axisLabelFrame(1, 200);
    EXPECT_EQ(frame.alignment, Align::trailing);
    EXPECT_EQ(frame.offset, 146);
    EXPECT_EQ(SafeCautionChartModel::axisLabelFrame(1, 40).offset, 0);

    // A narrow card draws fewer ticks, evenly spaced, and each drawn gridline keeps its label.
    const auto width = [](const QString& label) { return label.size() * 6.0; }; // "300 MB": 36
    const std::vector<bool> all{true, true, true, true, true};
    const std::vector<bool> halves{true, false, true, false, true};
    const std::vector<bool> ends{true, false, false, false, true};
    struct Room {
        std::int64_t maxBytes;
        double width;
        std::vector<bool> drawn;
    };
    // Limits follow from label widths plus a gap of 6. For a 400 MB axis, half of "300 MB" (18),
    // all of "400 MB" (36) and the gap need 60 per tick, so 240 shows all five and 239 does not.
    // Halves need the same 60 over half the width, hence 120. For 50 GB the sums are 21 + 30 + 6 =
    // 57 per quarter and 15 + 30 + 6 = 51 per half, giving 228 and 102.
    const Room rooms[] = {
        {350'000'000, 400, all},    {350'000'000, 240, all},   {350'000'000, 239, halves},
        {350'000'000, 200, halves}, // once 0, 100, 200 and 400 MB with an unlabelled line at 300 MB
        {350'000'000, 120, halves}, {350'000'000, 119, ends},  {350'000'000, 40, ends},
        {45'000'000'000, 228, all}, {45'000'000'000, 227, halves}, {45'000'000'000, 102, halves},
        {45'000'000'000, 101, ends}, {0, 0, ends},
    };
    for (const Room& room : rooms) {
        const auto ticks = SafeCautionChartScale::compute(room.maxBytes, AppLanguage::english).ticks;
        EXPECT_EQ(SafeCautionChartModel::shownTicks(ticks, room.width, width), room.drawn) << room.maxBytes << " in " << room.width;
    }
    // At 20 per character "400 MB" takes 120, more than the whole width of 100.
    const auto wide = [](const QString& label) { return label.size() * 20.0; };
    const auto axis = SafeCautionChartScale::compute(350'000'000, AppLanguage::english);
    EXPECT_EQ(SafeCautionChartModel::shownTicks(axis.ticks, 100, wide), (std::vector<bool>{false, false, false, false, true}))
        << "where not even both ends fit, the last stands alone";
    EXPECT_TRUE(SafeCautionChartModel::shownTicks({}, 100, width).empty());
    EXPECT_EQ(SafeCautionChartModel::leadingInset(78), 92);
    EXPECT_EQ(SafeCautionChartModel::trailingInset(66), 80);
}
