#pragma once

#include "NimbraCore/Models/CleanupCandidate.h"

#include <QStringList>

#include <vector>

// The result of scanning one category: its candidates in the cleaner's order and the problems
// met while scanning (shown with the category). Identified by its kind.
struct CleanupCategorySummary {
    CleanupCategoryKind kind = CleanupCategoryKind::projectArtifacts;
    QString title;
    std::vector<CleanupCandidate> candidates;
    QStringList warnings;

    [[nodiscard]] CleanupCategoryKind id() const noexcept { return kind; }
    [[nodiscard]] std::int64_t totalBytes() const noexcept;
    [[nodiscard]] std::int64_t safeBytes() const noexcept;
};

inline std::int64_t CleanupCategorySummary::totalBytes() const noexcept
{
    return allocatedBytesOf(candidates);
}

inline std::int64_t CleanupCategorySummary::safeBytes() const noexcept
{
    std::int64_t sum = 0;
    for (const auto& c : candidates) {
        if (c.safety == SafetyLevel::safe)
            sum += c.allocatedBytes;
    }
    return sum;
}
