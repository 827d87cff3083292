#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <set>

// Which developer tools left signs on this machine; decides which developer scan steps run.
struct DetectedDeveloperEnvironment {
    bool hasXcode = false;
    bool hasDocker = false;
    bool hasPackageManagers = false;
    bool hasAIModels = false;
    bool hasAIAgentData = false;
    bool hasProjectWorkspace = false;

    static constexpr DetectedDeveloperEnvironment none() { return {}; }
    static constexpr DetectedDeveloperEnvironment all() { return {true, true, true, true, true, true}; }

    [[nodiscard]] constexpr bool hasAnyDeveloperTool() const
    {
        return hasXcode || hasDocker || hasPackageManagers || hasAIModels || hasAIAgentData || hasProjectWorkspace;
    }

    // The flag of the category; false for every category without one (appCaches, trash, ...).
    [[nodiscard]] constexpr bool contains(CleanupCategoryKind kind) const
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

    [[nodiscard]] std::set<CleanupCategoryKind> detectedCategories() const
    {
        std::set<CleanupCategoryKind> categories;
        for (CleanupCategoryKind kind : CleanupCategoryKinds::allCases)
            if (contains(kind))
                categories.insert(kind);
        return categories;
    }

    friend constexpr bool operator==(const DetectedDeveloperEnvironment&, const DetectedDeveloperEnvironment&) = default;
};
