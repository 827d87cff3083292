/*
 * Lists the sort choices with their stored strings and their titles in two languages. It holds no
 * comparison itself: the functions below only translate between a case, its string and its title
 * by way of the table.
 */
#pragma once

#include "NimbraApp/ViewModels/TitledCase.h"

#include <array>

enum class AppSortOrder { largest, smallest, newest, name };

namespace AppSortOrders {
// The second column is what rawValue gives and what appSortOrderFromRawValue matches, so changing
// "newest", say, would leave strings saved earlier without their case.
inline constexpr std::array<TitledCase<AppSortOrder>, 4> table = {{
    {AppSortOrder::largest, "largest", "Largest", "Lớn nhất"},
    {AppSortOrder::smallest, "smallest", "Smallest", "Nhỏ nhất"},
    {AppSortOrder::newest, "newest", "Newest", "Mới nhất"},
    {AppSortOrder::name, "name", "Name", "Tên"},
}};
inline constexpr std::array<AppSortOrder, 4> allCases = {
    AppSortOrder::largest,
    AppSortOrder::smallest,
    AppSortOrder::newest,
    AppSortOrder::name,
};
} // namespace AppSortOrders

// The raw value, which is also the id.
inline QString rawValue(AppSortOrder value)
{
    return TitledCases::rawValue(AppSortOrders::table, value);
}
inline QString title(AppSortOrder value, AppLanguage language)
{
    return TitledCases::title(AppSortOrders::table, value, language);
}
inline std::optional<AppSortOrder> appSortOrderFromRawValue(const QString& raw)
{
    return TitledCases::fromRawValue<AppSortOrder>(AppSortOrders::table, raw);
}
