#pragma once

#include "NimbraApp/ViewModels/TitledCase.h"
#include "NimbraCore/CommandLineTools/CLIToolManager.h"

#include <array>
#include <optional>

// The package-manager choice of the command-line tab; every case but all stands for the manager
// of the same raw value.
enum class CLIToolManagerFilter { all, brew, npm, pnpm, bun };

namespace CLIToolManagerFilters {
inline constexpr std::array<CLIToolManagerFilter, 5> allCases = {
    CLIToolManagerFilter::all, CLIToolManagerFilter::brew, CLIToolManagerFilter::npm,
    CLIToolManagerFilter::pnpm, CLIToolManagerFilter::bun,
};
inline constexpr std::array<TitledCase<CLIToolManagerFilter>, 5> table = {{
    {CLIToolManagerFilter::all, "all", "All", "Tất cả"},
    {CLIToolManagerFilter::brew, "brew", "", ""},
    {CLIToolManagerFilter::npm, "npm", "", ""},
    {CLIToolManagerFilter::pnpm, "pnpm", "", ""},
    {CLIToolManagerFilter::bun, "bun", "", ""},
}};
} // namespace CLIToolManagerFilters

// The raw value, which is also the id.
inline QString rawValue(CLIToolManagerFilter value)
{
    return TitledCases::rawValue(CLIToolManagerFilters::table, value);
}
inline std::optional<CLIToolManagerFilter> cliToolManagerFilterFromRawValue(const QString& raw)
{
    return TitledCases::fromRawValue<CLIToolManagerFilter>(CLIToolManagerFilters::table, raw);
}
// The manager the case stands for; none for all.
inline std::optional<CLIToolManager> manager(CLIToolManagerFilter value)
{
    return cliToolManagerFromRawValue(rawValue(value));
}
// The manager's own name for a manager case, the same in both languages; all has a title per language.
inline QString title(CLIToolManagerFilter value, AppLanguage language)
{
    if (const auto forManager = manager(value))
        return displayName(*forManager);
    return TitledCases::title(CLIToolManagerFilters::table, value, language);
}
