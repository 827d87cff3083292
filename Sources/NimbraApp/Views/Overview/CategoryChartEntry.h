#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <cstdint>

// One category's share of the reclaimable space, drawn by the donut, the legend and the bar chart.
// Identified by kind. total >= 1 in every list the storage overview builds; safe lies in 0...total
// and the rest is the caution share.
struct CategoryChartEntry {
    CleanupCategoryKind kind = CleanupCategoryKind::projectArtifacts;
    std::int64_t total = 0;
    std::int64_t safe = 0;

    [[nodiscard]] CleanupCategoryKind id() const noexcept { return kind; }
    [[nodiscard]] std::int64_t caution() const noexcept { return total > safe ? total - safe : 0; }

    friend bool operator==(const CategoryChartEntry&, const CategoryChartEntry&) = default;
};
