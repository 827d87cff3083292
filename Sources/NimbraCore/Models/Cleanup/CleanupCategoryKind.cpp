#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

namespace {
constexpr std::array<const char*, 14> categoryRawValues = {
    "projectArtifacts", "xcodeAndSimulators", "packageManagers", "aiModels", "aiAgentData",
    "appCaches", "appLogs", "temporaryFiles", "oldInstallers", "largeFiles", "duplicateFiles",
    "trash", "docker", "appUninstaller",
};
}

QString rawValue(CleanupCategoryKind kind)
{
    const auto index = size_t(kind);
    return index < categoryRawValues.size() ? QString::fromLatin1(categoryRawValues[index]) : QString();
}

std::optional<CleanupCategoryKind> cleanupCategoryKindFromRawValue(const QString& raw)
{
    for (size_t i = 0; i < categoryRawValues.size(); ++i) {
        if (raw == QLatin1String(categoryRawValues[i]))
            return CleanupCategoryKind(i);
    }
    return std::nullopt;
}
