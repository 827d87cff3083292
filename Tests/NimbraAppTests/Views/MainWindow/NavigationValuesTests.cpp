#include "NimbraApp/Views/MainWindow/CleanupSheetMode.h"
#include "NimbraApp/Views/MainWindow/SidebarItem.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(SidebarItem, CategoriesAreEqualOnlyWithTheSameKindAndNoSelectionIsTheOverview)
{
    EXPECT_EQ(SidebarItem::category(CleanupCategoryKind::trash), SidebarItem::category(CleanupCategoryKind::trash));
    EXPECT_NE(SidebarItem::category(CleanupCategoryKind::trash), SidebarItem::category(CleanupCategoryKind::appLogs));
    EXPECT_NE(SidebarItem::overview(), SidebarItem::settings());
    EXPECT_EQ(SidebarItem::resolved(std::nullopt), SidebarItem::overview());

    QSet<SidebarItem> items;
    for (const auto kind : CleanupCategoryKinds::allCases)
        items.insert(SidebarItem::category(kind));
    items.insert(SidebarItem::overview());
    items.insert(SidebarItem::settings());
    items.insert(SidebarItem::category(CleanupCategoryKind::trash));
    EXPECT_EQ(items.size(), 16);
    EXPECT_FALSE(SidebarItem::overview().kind());
}

TEST(CleanupSheetMode, IdNamesTheCategoryOrAll)
{
    EXPECT_EQ(CleanupSheetMode::cleanup(CleanupCategoryKind::appCaches).id(), QStringLiteral("cleanup-appCaches"));
    EXPECT_EQ(CleanupSheetMode::cleanup(std::nullopt).id(), QStringLiteral("cleanup-all"));
    EXPECT_NE(CleanupSheetMode::cleanup(std::nullopt), CleanupSheetMode::cleanup(CleanupCategoryKind::trash));
}
