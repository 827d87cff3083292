/*
 * Ties each uninstaller tab to a raw string and to its English and Vietnamese titles in one table,
 * which the functions below hand to the shared TitledCases lookups.
 */
#pragma once

#include "NimbraApp/ViewModels/TitledCase.h"

#include <array>

enum class UninstallerTab { installed, orphaned, commandLine };

namespace UninstallerTabs {
inline constexpr std::array<TitledCase<UninstallerTab>, 3> table = {{
    {UninstallerTab::installed, "installed", "Installed Apps", "Ứng dụng đã cài"},
    {UninstallerTab::orphaned, "orphaned", "Orphaned Leftovers", "Dữ liệu sót lại"},
    {UninstallerTab::commandLine, "commandLine", "Command Line", "Công cụ CLI"},
}};
// Kept by hand in the enum's order: a new tab needs an entry here and a row in the table, with
// both array sizes raised.
inline constexpr std::array<UninstallerTab, 3> allCases = {
    UninstallerTab::installed,
    UninstallerTab::orphaned,
    UninstallerTab::commandLine,
};
} // namespace UninstallerTabs

// The raw value, which is also the id.
inline QString rawValue(UninstallerTab value)
{
    return TitledCases::rawValue(UninstallerTabs::table, value);
}
inline QString title(UninstallerTab value, AppLanguage language)
{
    return TitledCases::title(UninstallerTabs::table, value, language);
}
inline std::optional<UninstallerTab> uninstallerTabFromRawValue(const QString& raw)
{
    return TitledCases::fromRawValue<UninstallerTab>(UninstallerTabs::table, raw);
}
