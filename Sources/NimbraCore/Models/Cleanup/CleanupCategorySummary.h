#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"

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
    // The candidates' allocated bytes, each file once (allocatedBytesOf).
    [[nodiscard]] std::int64_t totalBytes() const;
    [[nodiscard]] std::int64_t safeBytes() const;
};

inline std::int64_t CleanupCategorySummary::totalBytes() const
{
    return allocatedBytesOf(candidates);
}

inline std::int64_t CleanupCategorySummary::safeBytes() const
{
    return allocatedBytesOf(candidates, [](const CleanupCandidate& c) { return c.safety == SafetyLevel::safe; });
}
