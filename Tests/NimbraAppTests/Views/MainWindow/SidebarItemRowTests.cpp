#include "NimbraApp/Views/MainWindow/SidebarItemRow.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using ReadoutKind = SidebarItemRow::ReadoutKind;

SidebarItemRow::Content rowContent(bool selected, bool dot, int selectedCount, std::optional<std::int64_t> bytes,
                                   std::int64_t selectedBytes = 0)
{
    SidebarItemRow::Content c;
    c.title = QStringLiteral("App Caches");
    c.symbol = QStringLiteral("archivebox");
    c.isSelected = selected;
    c.showActiveDot = dot;
    c.selectedCount = selectedCount;
    c.bytes = bytes;
    c.selectedBytes = selectedBytes;
    return c;
}

} // namespace

// Every figure of the column is a size: the selected size on the badge, else what can be reclaimed.
TEST(SidebarItemRow, TrailingReadoutTakesTheFirstCaseThatHolds)
{
    struct Case {
        SidebarItemRow::Content content;
        SidebarItemRow::Readout expected;
    };
    const Case cases[] = {
        {rowContent(true, true, 5, 1'200'000'000, 300'000'000), {ReadoutKind::activeDot, {}}},
        {rowContent(false, true, 0, std::nullopt), {ReadoutKind::none, {}}}, // dot only while selected
        {rowContent(true, true, 0, std::nullopt), {ReadoutKind::activeDot, {}}},
        {rowContent(true, false, 99, 1'200'000'000, 250'000'000), {ReadoutKind::selectionBadge, QStringLiteral("250 MB")}},
        {rowContent(false, false, 140, std::nullopt, 4'100'000'000), {ReadoutKind::selectionBadge, QStringLiteral("4.1 GB")}},
        {rowContent(false, false, 1, std::nullopt, 0), {ReadoutKind::selectionBadge, QStringLiteral("0 KB")}},
        {rowContent(false, false, 0, 1'200'000'000), {ReadoutKind::bytes, QStringLiteral("1.2 GB")}},
        {rowContent(false, false, 0, std::nullopt), {ReadoutKind::none, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidebarItemRow::trailingReadout(c.content), c.expected) << c.expected.text.toStdString();
}

TEST(SidebarItemRow, SelectedPillWinsOverHover)
{
    using H = SidebarItemRow::Highlight;
    EXPECT_EQ(SidebarItemRow::highlight(true, true), H::selectedPill);
    EXPECT_EQ(SidebarItemRow::highlight(true, false), H::selectedPill);
    EXPECT_EQ(SidebarItemRow::highlight(false, true), H::hoverFill);
    EXPECT_EQ(SidebarItemRow::highlight(false, false), H::none);
}

TEST(SidebarItemRow, CarriesItsTextsAndRunsTheActionOnClick)
{
    auto c = rowContent(true, false, 0, std::nullopt);
    c.helpText = QStringLiteral("App Caches · 4.1 GB");
    c.accessibilityText = QStringLiteral("App Caches, 4.1 GB reclaimable");
    c.accessibilityID = QStringLiteral("sidebar-category-appCaches");
    SidebarItemRow row(c);
    row.resize(216, SidebarItemRow::rowHeight);
    EXPECT_EQ(row.toolTip(), c.helpText);
    EXPECT_EQ(row.accessibleName(), c.accessibilityText);
    EXPECT_EQ(row.objectName(), c.accessibilityID);
    EXPECT_TRUE(row.isChecked()) << "selected rows carry the selected state";
    EXPECT_EQ(row.sizeHint().height(), 34);

    int clicks = 0;
    QObject::connect(&row, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    row.click();
    row.click();
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(row.isChecked()) << "a click does not toggle the selection; the sidebar decides it";
}
