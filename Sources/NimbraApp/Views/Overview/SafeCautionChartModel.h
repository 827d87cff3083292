#pragma once

#include "NimbraApp/Views/Overview/CategoryChartEntry.h"
#include "NimbraApp/Views/Overview/CategoryNames.h"
#include "NimbraApp/Views/Overview/ColorChoice.h"
#include "NimbraApp/Views/Overview/SafeCautionChartScale.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The widget-free part of the safe-versus-caution card: row order, the shared axis, each bar's
// fractions, texts and highlight, and where gridlines and axis labels go inside a chart area of
// width w (the space between the label and the value columns). Pure functions for the GUI thread.
class SafeCautionChartModel {
public:
    SafeCautionChartModel() = delete;

    struct BarRow {
        CleanupCategoryKind kind = CleanupCategoryKind::projectArtifacts;
        bool hovered = false;
        QString shortTitle;
        QString title;
        double safeFraction = 0;    // of the axis; the bar caps the sum at 1
        double cautionFraction = 0; // caution = max(total - safe, 0)
        QString valueText;
        ColorChoice labelColor;
        ColorChoice background;
        ColorChoice outline;
        QString tooltip;
        QString accessibilityLabel;
    };

    struct AxisLabelFrame {
        enum class Alignment { leading, center, trailing };
        Alignment alignment = Alignment::leading;
        double offset = 0; // of the 54-point frame from the chart area's leading edge
    };

    // Largest total first; equal totals keep the given order.
    [[nodiscard]] static std::vector<CategoryChartEntry> rows(const std::vector<CategoryChartEntry>& entries);
    // The axis covers scaleMaxBytes and the largest row (rows as returned by rows()).
    [[nodiscard]] static SafeCautionChartScale scale(const std::vector<CategoryChartEntry>& rows, std::int64_t scaleMaxBytes,
                                                     AppLanguage language);
    [[nodiscard]] static BarRow barRow(const CategoryChartEntry& entry, const SafeCautionChartScale& scale,
                                       std::optional<CleanupCategoryKind> hoveredKind, bool increasedContrast,
                                       AppLanguage language, const CategoryNames& names);

    // Horizontal offset of a tick's 1-point gridline; the last line stays inside the area.
    [[nodiscard]] static double gridlineOffset(double fraction, double width);
    [[nodiscard]] static AxisLabelFrame axisLabelFrame(double fraction, double width);
    // Which ticks the chart draws in an area `width` wide, one flag per tick; a drawn tick has both
    // its gridline and its label. The evenly spaced set with the most ticks whose labels all stand
    // axisLabelGap apart: every tick, else every second one, else the two ends, else the last
    // alone. textWidth gives a label's drawn width.
    [[nodiscard]] static std::vector<bool> shownTicks(const std::vector<SafeCautionChartScale::Tick>& ticks, double width,
                                                     const std::function<double(const QString&)>& textWidth);
    static constexpr double axisLabelGap = 6;
    static constexpr double axisLabelWidth = 54;
    static constexpr double axisRowHeight = 14;
    // The bar, gridlines and labels start labelWidth + 14 points from the row's leading edge (6 of
    // padding, 8 of spacing) and end valueWidth + 14 points before its trailing edge.
    [[nodiscard]] static double leadingInset(double labelWidth) { return labelWidth + 14; }
    [[nodiscard]] static double trailingInset(double valueWidth) { return valueWidth + 14; }

    [[nodiscard]] static QString title(AppLanguage language);
    [[nodiscard]] static QString safeLegend(AppLanguage language);
    [[nodiscard]] static QString cautionLegend(AppLanguage language);
    [[nodiscard]] static QString safeLegendTooltip(AppLanguage language);
};
