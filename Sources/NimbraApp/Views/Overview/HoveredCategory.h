#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <optional>

// The hovered category shared by the legend, the donut ring and the bar chart. Enter and leave
// events of neighbouring rows may arrive in either order, so leaving a row clears the value only
// while it still names that row's category.
struct HoveredCategory {
    [[nodiscard]] static std::optional<CleanupCategoryKind> afterLeaving(std::optional<CleanupCategoryKind> current,
                                                                         CleanupCategoryKind row) noexcept
    {
        return current == row ? std::nullopt : current;
    }
};
