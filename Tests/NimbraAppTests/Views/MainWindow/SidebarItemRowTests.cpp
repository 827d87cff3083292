#include "NimbraApp/Views/MainWindow/SidebarItemRow.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using ReadoutKind = SidebarItemRow::ReadoutKind;

SidebarItemRow::Content rowContent(bool selected, bool dot, int selectedCount, std::optional<std::int64_t> bytes,
                                std::optional<int> count)
{
    SidebarItemRow::Content c;
    c.title = QStringLiteral("App Caches");
    c.symbol = QStringLiteral("archivebox");
    c.isSelected = selected;
    c.showActiveDot = dot;
    c.selectedCount = selectedCount;
    c.bytes = bytes;
    c.countBadge = count;
    return c;
}

} // namespace

TEST(SidebarItemRow, TrailingReadoutTakesTheFirstCaseThatHolds)
{
    QLocale::setDefault(QLocale::c());
    struct Case {
        SidebarItemRow::Content content;
        SidebarItemRow::Readout expected;
    };
    const Case cases[] = {
        {rowContent(true, true, 5, 1'200'000'000, 3), {ReadoutKind::activeDot, {}}},
        {rowContent(false, true, 0, std::nullopt, std::nullopt), {ReadoutKind::none, {}}}, // dot only while selected
        {rowContent(true, true, 0, std::nullopt, std::nullopt), {ReadoutKind::activeDot, {}}},
        {rowContent(true, false, 99, 1'200'000'000, 3), {ReadoutKind::selectionBadge, QStringLiteral("99")}},
        {rowContent(false, false, 100, std::nullopt, std::nullopt), {ReadoutKind::selectionBadge, QStringLiteral("99+")}},
        {rowContent(false, false, 1, std::nullopt, std::nullopt), {ReadoutKind::selectionBadge, QStringLiteral("1")}},
        {rowContent(false, false, 0, 1'200'000'000, 3), {ReadoutKind::bytes, QStringLiteral("1.2 GB")}},
        {rowContent(false, false, 0, std::nullopt, 42), {ReadoutKind::count, QStringLiteral("42")}},
        {rowContent(false, false, 0, std::nullopt, std::nullopt), {ReadoutKind::none, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidebarItemRow::trailingReadout(c.content), c.expected) << c.expected.text.toStdString();
    QLocale::setDefault(QLocale::system());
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
    auto c = rowContent(true, false, 0, std::nullopt, std::nullopt);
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
