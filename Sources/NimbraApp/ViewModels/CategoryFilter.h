/*
 * Defines a filter over safety levels, with the rule that applies it and the table behind its
 * strings and titles. keeps decides for one candidate at a time and does not use the table.
 */
#pragma once

#include "NimbraApp/ViewModels/TitledCase.h"
#include "NimbraCore/Models/Cleanup/SafetyLevel.h"

#include <array>

enum class CategoryFilter { all, safe, caution };

namespace CategoryFilters {
inline constexpr std::array<TitledCase<CategoryFilter>, 3> table = {{
    {CategoryFilter::all, "all", "All", "Tất cả"},
    {CategoryFilter::safe, "safe", "Safe", "An toàn"},
    {CategoryFilter::caution, "caution", "Caution", "Xem xét"},
}};
inline constexpr std::array<CategoryFilter, 3> allCases = {
    CategoryFilter::all,
    CategoryFilter::safe,
    CategoryFilter::caution,
};
} // namespace CategoryFilters

// Whether the filter keeps a candidate of this safety.
inline constexpr bool keeps(CategoryFilter filter, SafetyLevel safety)
{
    // Each narrow filter matches one level exactly: caution does not also let safe candidates
    // through, and a level that is neither shows up only under all.
    switch (filter) {
    case CategoryFilter::all: return true;
    case CategoryFilter::safe: return safety == SafetyLevel::safe;
    case CategoryFilter::caution: return safety == SafetyLevel::caution;
    }
    // Reached only by a value outside the listed cases; it then filters nothing out.
    return true;
}

// The raw value, which is also the id.
inline QString rawValue(CategoryFilter value)
{
    return TitledCases::rawValue(CategoryFilters::table, value);
}
inline QString title(CategoryFilter value, AppLanguage language)
{
    return TitledCases::title(CategoryFilters::table, value, language);
}
inline std::optional<CategoryFilter> categoryFilterFromRawValue(const QString& raw)
{
    return TitledCases::fromRawValue<CategoryFilter>(CategoryFilters::table, raw);
}
