#include "NimbraCore/Models/DetectedDeveloperEnvironment.h"

bool DetectedDeveloperEnvironment::contains(CleanupCategoryKind kind) const noexcept
{
    switch (kind) {
    case CleanupCategoryKind::projectArtifacts: return hasProjectWorkspace;
    case CleanupCategoryKind::xcodeAndSimulators: return hasXcode;
    case CleanupCategoryKind::packageManagers: return hasPackageManagers;
    case CleanupCategoryKind::aiModels: return hasAIModels;
    case CleanupCategoryKind::aiAgentData: return hasAIAgentData;
    case CleanupCategoryKind::docker: return hasDocker;
    default: return false;
    }
}

QSet<CleanupCategoryKind> DetectedDeveloperEnvironment::detectedCategories() const
{
    QSet<CleanupCategoryKind> kinds;
    for (const auto kind : CleanupCategoryKinds::allCases) {
        if (contains(kind))
            kinds.insert(kind);
    }
    return kinds;
}
