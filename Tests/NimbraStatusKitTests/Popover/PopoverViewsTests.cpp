#include "NimbraStatusKit/Drawing/ElidedTextLine.h"
#include "TestSupport/QtPrinters.h"
#include "NimbraStatusKit/Popover/CoreUsageSectionNSView.h"
#include "NimbraStatusKit/Popover/MetricRowNSView.h"
#include "NimbraStatusKit/Popover/PopoverSectionHelpers.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"
#include "NimbraStatusKit/Popover/SparklineNSView.h"
#include "NimbraStatusKit/Popover/UsageBarNSView.h"

#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Mode = UsageBarNSView::Mode;

TEST(PopoverViewsTests, SparklineSpansFiftyNineStepsWithTheNewestValueAtTheRightEdge)
{
    const QSizeF size(288, 44);
    const QList<double> full(60, 0.5);
    const QList<QPointF> points = SparklineNSView::linePoints(full, 1.0, size);
    ASSERT_EQ(points.size(), 60);
    EXPECT_NEAR(points.first().x(), 0, 1e-9);
    EXPECT_NEAR(points.last().x(), 288, 1e-9);
    EXPECT_NEAR(points.first().y(), 22, 1e-9);

    const QList<QPointF> two = SparklineNSView::linePoints({2.0, -1.0}, 1.0, size);
    ASSERT_EQ(two.size(), 2);
    EXPECT_NEAR(two.first().x(), 288 - 288.0 / 59, 1e-9);
    EXPECT_NEAR(two.first().y(), 0, 1e-9) << "above the ceiling: the top edge";
    EXPECT_NEAR(two.last().y(), 44, 1e-9) << "negative: the bottom";

    const QList<QPointF> zeros = SparklineNSView::linePoints({0, 0, 0}, std::nullopt, size);
    EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(), [](const QPointF& p) { return p.y() == 44; }));
    EXPECT_EQ(SparklineNSView::linePoints({std::nan(""), 4}, std::nullopt, size).first().y(), 44);
    EXPECT_TRUE(SparklineNSView::linePoints({0.3}, 1.0, size).isEmpty());
    EXPECT_TRUE(SparklineNSView::linePoints({0.3, 0.4}, 1.0, QSizeF(0, 44)).isEmpty());
}

TEST(PopoverViewsTests, UsageBarColoursWarnAtTheirThresholds)
{
    struct Case {
        Mode mode;
        double fraction;
        QColor colour;
    };
    const Case cases[] = {
        {Mode::highIsWarning, 0.74, PopoverStyle::accent}, {Mode::highIsWarning, 0.75, PopoverStyle::orange},
        {Mode::highIsWarning, 0.9, PopoverStyle::red},     {Mode::lowBatteryIsWarning, 0.21, PopoverStyle::green},
        {Mode::lowBatteryIsWarning, 0.2, PopoverStyle::orange}, {Mode::lowBatteryIsWarning, 0.1, PopoverStyle::red},
        {Mode::batteryHealth, 0.79, PopoverStyle::red},    {Mode::batteryHealth, 0.8, PopoverStyle::orange},
        {Mode::batteryHealth, 0.85, PopoverStyle::green},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsageBarNSView::barColor(c.fraction, c.mode), c.colour) << int(c.mode) << " " << c.fraction;

    EXPECT_EQ(UsageBarNSView::fillWidth(0, 288, 6), 0);
    EXPECT_EQ(UsageBarNSView::fillWidth(std::nan(""), 288, 6), 0);
    EXPECT_NEAR(UsageBarNSView::fillWidth(0.01, 288, 6), 3.6, 1e-9) << "the smallest fill is a dot";
    EXPECT_EQ(UsageBarNSView::fillWidth(1.7, 288, 6), 288);
    EXPECT_EQ(UsageBarNSView::fillWidth(0.5, 2, 6), 2) << "never wider than the bar";

    UsageBarNSView bar;
    bar.setFraction(0.95);
    bar.setOverrideColor(PopoverStyle::green);
    EXPECT_EQ(bar.fillColor(), PopoverStyle::green);
}

TEST(PopoverViewsTests, RowsGiveWayOnTheRightSideAndReadAsOneElement)
{
    MetricRowNSView plain("User", "12%", std::nullopt, false);
    MetricRowNSView swatched("User", "12%", PopoverStyle::blue, false);
    EXPECT_EQ(plain.arrangedViewCount(), 3);
    EXPECT_EQ(swatched.arrangedViewCount(), 4);
    EXPECT_EQ(plain.accessibleName(), "User, 12%");

    const QString longValue = QStringLiteral("Samsung SSD 990 PRO 2TB with a very long model name (4B2QJXD7)");
    MetricRowNSView drive("Drive", longValue, std::nullopt, true);
    drive.setFixedWidth(288);
    drive.layout()->activate();
    EXPECT_EQ(drive.titleLabel()->shownText(), "Drive") << "the title keeps its text";
    EXPECT_TRUE(drive.valueLabel()->shownText().startsWith("Samsung"));
    EXPECT_TRUE(drive.valueLabel()->shownText().endsWith("D7)")) << "cut in the middle";

    MetricRowNSView process(longValue, "12.3%", std::nullopt, false);
    process.setFixedWidth(288);
    process.layout()->activate();
    EXPECT_EQ(process.valueLabel()->shownText(), "12.3%");
    EXPECT_TRUE(process.titleLabel()->shownText().endsWith(QStringLiteral("…")));
}

TEST(PopoverViewsTests, CoreBarsAndTheirLegend)
{
    EXPECT_NEAR(CoreUsageSectionNSView::barWidth(10, 288), 26.1, 1e-9);
    EXPECT_EQ(CoreUsageSectionNSView::barWidth(200, 288), 2);
    EXPECT_EQ(CoreUsageSectionNSView::drawnFraction(0), 0.02);
    EXPECT_EQ(CoreUsageSectionNSView::drawnFraction(std::nan("")), 0.02);
    EXPECT_EQ(CoreUsageSectionNSView::drawnFraction(1.4), 1);

    const std::vector<CoreKind> hybrid = {CoreKind::performance, CoreKind::performance, CoreKind::efficiency};
    CoreUsageSectionNSView measuring(CoreTopology{2, 1}, hybrid, AppLanguage::english);
    measuring.update({});
    EXPECT_FALSE(measuring.measuringLabel()->isHidden());
    EXPECT_TRUE(measuring.barsView()->isHidden());
    EXPECT_EQ(measuring.legendLabel()->text(), "2 performance, 1 efficiency");

    CoreUsageSectionNSView chips(CoreTopology{2, 1}, hybrid, AppLanguage::vietnamese);
    chips.update({0.5, 0.2, 0.9});
    EXPECT_TRUE(chips.measuringLabel()->isHidden());
    EXPECT_FALSE(chips.legendStack()->isHidden());
    EXPECT_TRUE(chips.legendLabel()->isHidden());
    EXPECT_EQ(chips.barsView()->barColor(2), PopoverStyle::mint);
    EXPECT_EQ(chips.barsView()->barColor(0), PopoverStyle::accent);

    CoreUsageSectionNSView mismatched(CoreTopology{2, 1}, hybrid, AppLanguage::english);
    mismatched.update({0.5, 0.2, 0.9, 0.1});
    EXPECT_TRUE(mismatched.legendStack()->isHidden());
    EXPECT_EQ(mismatched.barsView()->barColor(2), PopoverStyle::accent) << "kinds that do not match colour nothing";

    CoreUsageSectionNSView plain(std::nullopt, {}, AppLanguage::vietnamese);
    plain.update({0.1, 0.2});
    EXPECT_EQ(plain.legendLabel()->text(), "2 luồng");
    plain.update({});
    EXPECT_EQ(plain.legendLabel()->text(), "");
}

TEST(PopoverViewsTests, SectionHeaderHoldsItsValueOnlyWhenGiven)
{
    std::unique_ptr<QWidget> bare(PopoverSectionHelpers::makeSectionHeader("Fans", std::nullopt));
    std::unique_ptr<QWidget> valued(PopoverSectionHelpers::makeSectionHeader("GPU", QString("12%")));
    EXPECT_EQ(bare->layout()->count(), 2);
    EXPECT_EQ(valued->layout()->count(), 3);
    EXPECT_EQ(valued->findChild<QLabel*>("value")->text(), "12%");
}

} // namespace
