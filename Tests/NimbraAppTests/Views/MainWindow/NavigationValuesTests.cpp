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
