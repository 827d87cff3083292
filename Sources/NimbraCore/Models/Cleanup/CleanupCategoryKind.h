#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The fourteen categories. The declared order is the display and sort order everywhere.
enum class CleanupCategoryKind : std::uint8_t {
    projectArtifacts,
    xcodeAndSimulators,
    packageManagers,
    aiModels,
    aiAgentData,
    appCaches,
    appLogs,
    temporaryFiles,
    oldInstallers,
    largeFiles,
    duplicateFiles,
    trash,
    docker,
    appUninstaller,
};

namespace CleanupCategoryKinds {
inline constexpr std::array<CleanupCategoryKind, 14> allCases = {
    CleanupCategoryKind::projectArtifacts, CleanupCategoryKind::xcodeAndSimulators,
    CleanupCategoryKind::packageManagers,  CleanupCategoryKind::aiModels,
    CleanupCategoryKind::aiAgentData,      CleanupCategoryKind::appCaches,
    CleanupCategoryKind::appLogs,          CleanupCategoryKind::temporaryFiles,
    CleanupCategoryKind::oldInstallers,    CleanupCategoryKind::largeFiles,
    CleanupCategoryKind::duplicateFiles,   CleanupCategoryKind::trash,
    CleanupCategoryKind::docker,           CleanupCategoryKind::appUninstaller,
};
}

// The raw value (and id): the case name.
QString rawValue(CleanupCategoryKind kind);
// Exact, case-sensitive match of a raw value; no value for any other text.
std::optional<CleanupCategoryKind> cleanupCategoryKindFromRawValue(const QString& raw);
// Position in the declared order.
constexpr int sortIndex(CleanupCategoryKind kind) { return static_cast<int>(kind); }
