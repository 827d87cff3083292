#pragma once

#include "NimbraCore/Models/CleanupCategoryKind.h"

#include <QSet>

// Which developer tools were found in use. Each flag enables one developer category; a category
// without a flag of its own is never contained.
struct DetectedDeveloperEnvironment {
    bool hasXcode = false;
    bool hasDocker = false;
    bool hasPackageManagers = false;
    bool hasAIModels = false;
    bool hasAIAgentData = false;
    bool hasProjectWorkspace = false;

    static constexpr DetectedDeveloperEnvironment none() { return {}; }
    static constexpr DetectedDeveloperEnvironment all() { return {true, true, true, true, true, true}; }

    [[nodiscard]] constexpr bool hasAnyDeveloperTool() const noexcept
    {
        return hasXcode || hasDocker || hasPackageManagers || hasAIModels || hasAIAgentData || hasProjectWorkspace;
    }
    [[nodiscard]] bool contains(CleanupCategoryKind kind) const noexcept;
    [[nodiscard]] QSet<CleanupCategoryKind> detectedCategories() const;

    friend bool operator==(const DetectedDeveloperEnvironment&, const DetectedDeveloperEnvironment&) = default;
};
