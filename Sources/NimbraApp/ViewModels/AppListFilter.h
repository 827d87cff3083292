/*
 * Ties each filter case to a stored string and to its English and Vietnamese titles through one
 * table. The free functions below all look things up in that table, so the two directions of
 * conversion cannot drift apart.
 */
#pragma once

#include "NimbraApp/ViewModels/TitledCase.h"

#include <array>

enum class AppListFilter { all, user, large, running };

namespace AppListFilters {
// A new case needs a row here, an entry in allCases and both array sizes raised; the compiler does
// not link the three.
inline constexpr std::array<TitledCase<AppListFilter>, 4> table = {{
    {AppListFilter::all, "all", "All", "Tất cả"},
    {AppListFilter::user, "user", "User", "Người dùng"},
    {AppListFilter::large, "large", "Large", "Dung lượng lớn"},
    {AppListFilter::running, "running", "Running", "Đang chạy"},
}};
inline constexpr std::array<AppListFilter, 4> allCases = {
    AppListFilter::all,
    AppListFilter::user,
    AppListFilter::large,
    AppListFilter::running,
};
} // namespace AppListFilters

// The raw value, which is also the id.
inline QString rawValue(AppListFilter value)
{
    return TitledCases::rawValue(AppListFilters::table, value);
}
inline QString title(AppListFilter value, AppLanguage language)
{
    return TitledCases::title(AppListFilters::table, value, language);
}
inline std::optional<AppListFilter> appListFilterFromRawValue(const QString& raw)
{
    return TitledCases::fromRawValue<AppListFilter>(AppListFilters::table, raw);
}
