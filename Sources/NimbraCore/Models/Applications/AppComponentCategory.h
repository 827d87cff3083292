#pragma once

#include <QString>

#include <array>
#include <optional>

// The component group a leftover is listed under. The declared order is the order in which an
// application's detail lists its groups; the raw value (and id) is the case name.
enum class AppComponentCategory {
    launchServices, // menu entries of the user's own, autostart entries and systemd units
    systemFiles,    // other items outside the home folder (administrator approval)
    exclusivePackages, // packages only the application needs, removed by its package manager
    otherApplications, // such packages that are other applications, or only those need them
    appSupport,     // application data
    caches,
    preferences,    // configuration folders and files
    userConfig,     // dot-folders in the home folder
    logs,
};

namespace AppComponentCategories {
inline constexpr std::array<AppComponentCategory, 9> allCases = {
    AppComponentCategory::launchServices, AppComponentCategory::systemFiles, AppComponentCategory::exclusivePackages,
    AppComponentCategory::otherApplications, AppComponentCategory::appSupport, AppComponentCategory::caches,
    AppComponentCategory::preferences,    AppComponentCategory::userConfig,  AppComponentCategory::logs,
};
}

[[nodiscard]] QString rawValue(AppComponentCategory category);
[[nodiscard]] std::optional<AppComponentCategory> appComponentCategoryFromRawValue(const QString& raw);
