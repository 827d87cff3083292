#pragma once

#include <QString>

#include <array>
#include <optional>

// The component group a leftover is listed under; the declared order is the order in which an
// application's detail lists its groups.
enum class AppComponentCategory { launchServices, systemFiles, appSupport, caches, preferences, userConfig, logs };

namespace AppComponentCategories {
inline constexpr std::array<AppComponentCategory, 7> allCases = {
    AppComponentCategory::launchServices, AppComponentCategory::systemFiles, AppComponentCategory::appSupport,
    AppComponentCategory::caches,         AppComponentCategory::preferences, AppComponentCategory::userConfig,
    AppComponentCategory::logs,
};
}

// The raw value (and id): the case name.
[[nodiscard]] QString rawValue(AppComponentCategory category);
// Exact, case-sensitive match of a raw value; none for any other text.
[[nodiscard]] std::optional<AppComponentCategory> appComponentCategoryFromRawValue(const QString& raw);
