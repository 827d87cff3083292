#pragma once

#include "NimbraApp/Views/Overview/CategoryChartEntry.h"
#include "NimbraApp/Views/Overview/CategoryNames.h"
#include "NimbraApp/Views/Overview/ColorChoice.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Files/FileOverlaps.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The widget-free part of the storage breakdown: the chart entries shared with the donut and the
// bar chart, the legend rows, the safety pills and the action texts. Store values come in as plain
// arguments; every function is pure and runs on the GUI thread.
class StorageOverviewModel {
public:
    StorageOverviewModel() = delete;

    struct LegendRow {
        CleanupCategoryKind kind = CleanupCategoryKind::projectArtifacts;
        QString shortTitle;
        QString percentText; // "33%"
        QString sizeText;
        QString note; // "+<bytes> counted in <categories>" for a figure some of which counts elsewhere; empty otherwise
        QString help; // "Inspect " + title
        bool highlighted = false;
        ColorChoice background;
        ColorChoice outline; // clear unless highlighted under increased contrast
    };

    struct SafetyPill {
        QString text;
        ColorChoice dot;
        ColorChoice foreground;
        ColorChoice fill;
        ColorChoice outline;
    };

    // Every category but the uninstaller with a positive total, largest first; equal totals keep
    // the category order.
    [[nodiscard]] static std::vector<CategoryChartEntry> entries(const std::vector<CleanupCategorySummary>& categories);
    // Of a category's own figure, what counts in the categories before it instead, and which those are.
    struct CountedElsewhere {
        std::int64_t bytes = 0;
        std::vector<CleanupCategoryKind> kinds;
        friend bool operator==(const CountedElsewhere&, const CountedElsewhere&) = default;
    };
    using Elsewhere = std::map<CleanupCategoryKind, CountedElsewhere>;
    struct DistinctShares {
        std::vector<CategoryChartEntry> entries;
        Elsewhere elsewhere; // only categories some of whose figure counts elsewhere
    };
    // The entries with each file counted once, so that they add up to what cleaning them all frees:
    // a file two categories offer (a large file that is also a duplicate) counts in the first of
    // them in category order, and the other's entry keeps the rest of its figure. A category left
    // with nothing of its own keeps an entry of 0 bytes (last), so that its legend row says where
    // its figure is; the ring draws only entries of 1 byte or more (ringEntries).
    [[nodiscard]] static DistinctShares distinctEntries(const std::vector<CleanupCategorySummary>& categories,
                                                        const FileOverlaps& overlaps);
    // The entries of 1 byte or more, which the ring draws.
    [[nodiscard]] static std::vector<CategoryChartEntry> ringEntries(const std::vector<CategoryChartEntry>& entries);
    // The sum of the entries' totals (0 without entries), the donut's total and the shares' base.
    [[nodiscard]] static std::int64_t total(const std::vector<CategoryChartEntry>& entries);
    // The bar chart's lower bound for its axis: the largest total, 1 without entries.
    [[nodiscard]] static std::int64_t scaleMaxBytes(const std::vector<CategoryChartEntry>& entries);

    [[nodiscard]] static QString title(AppLanguage language);
    [[nodiscard]] static QString categoryBadge(std::size_t count, AppLanguage language);
    // A row's note says what of its category's own figure counts elsewhere (`elsewhere`).
    [[nodiscard]] static std::vector<LegendRow> legendRows(const std::vector<CategoryChartEntry>& entries,
                                                           std::optional<CleanupCategoryKind> hoveredKind,
                                                           bool increasedContrast, AppLanguage language,
                                                           const CategoryNames& names, const Elsewhere& elsewhere = {});
    // The safe pill always; the caution pill only when at least 1 byte needs review.
    [[nodiscard]] static std::vector<SafetyPill> safetyPills(std::int64_t safeBytes, std::int64_t totalBytes,
                                                             AppLanguage language);

    [[nodiscard]] static QString selectSafeTitle(AppLanguage language);
    [[nodiscard]] static bool selectSafeEnabled(bool isScanning, bool isCleaning, std::int64_t safeBytes);
    // "Clean · <selected bytes>" while a cleanup can start, else "Clean". The button is enabled
    // exactly when canExecuteCleanup is true.
    [[nodiscard]] static QString cleanTitle(bool canExecuteCleanup, std::int64_t executableBytes, AppLanguage language);

    // Whether the legend (at least 190 points) fits beside the 156-point donut with 16 points
    // between, in the card's content width; otherwise it goes below the donut.
    [[nodiscard]] static bool legendFitsBesideDonut(double contentWidth)
    {
        return contentWidth >= donutSide + 16 + legendMinimumWidth;
    }

    static constexpr double donutSide = 156;
    static constexpr double legendMinimumWidth = 190;
    static constexpr double chartLabelWidth = 78;
    static constexpr double chartValueWidth = 66;
};
