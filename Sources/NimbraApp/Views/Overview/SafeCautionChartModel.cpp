/*
 * Turns category entries into what the chart shows: sorted rows, an axis scale, bar fractions with
 * their texts, and positions for gridlines and labels. All functions work only from their
 * arguments, so the card can call them again on any change. They build on one another: scale()
 * expects the order made by rows(), barRow() divides by the maximum of that scale, and
 * shownTicks() measures labels in the frames given by axisLabelFrame().
 */
#include "NimbraApp/Views/Overview/SafeCautionChartModel.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <algorithm>

std::vector<CategoryChartEntry> SafeCautionChartModel::rows(const std::vector<CategoryChartEntry>& entries)
{
    std::vector<CategoryChartEntry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.total > b.total; });
    return sorted;
}

SafeCautionChartScale SafeCautionChartModel::scale(const std::vector<CategoryChartEntry>& rows, std::int64_t scaleMaxBytes,
                                                   AppLanguage language)
{
    // The first row is the largest only if the rows are sorted. With a scaleMaxBytes of 100 and a
    // largest total of 250 the axis is computed for 250; with no rows, scaleMaxBytes alone
    // decides.
    const std::int64_t largest = rows.empty() ? 0 : rows.front().total;
    return SafeCautionChartScale::compute(std::max(scaleMaxBytes, largest), language);
}

SafeCautionChartModel::BarRow SafeCautionChartModel::barRow(const CategoryChartEntry& entry, const SafeCautionChartScale& scale,
                                                            std::optional<CleanupCategoryKind> hoveredKind,
                                                            bool increasedContrast, AppLanguage language,
                                                            const CategoryNames& names)
{
    BarRow row;
    row.kind = entry.kind;
    // An empty hoveredKind equals no category, so no row is highlighted then.
    row.hovered = hoveredKind == entry.kind;
    row.title = names.title(entry.kind, language);
    row.shortTitle = names.shortTitle(entry.kind, language);
    // At least 1, so an axis maximum of zero cannot cause a division by zero. On an axis of 200
    // bytes, 50 safe and 30 caution bytes give fractions of 0.25 and 0.15.
    const double divisor = static_cast<double>(std::max<std::int64_t>(scale.axisMaxBytes, 1));
    const std::int64_t caution = entry.caution();
    row.safeFraction = static_cast<double>(entry.safe) / divisor;
    row.cautionFraction = static_cast<double>(caution) / divisor;
    row.valueText = byteText(entry.total, language);
    row.labelColor = ColorChoice::of(row.hovered ? SurfaceToken::accentText : SurfaceToken::primaryText);
    // Rows that are not hovered keep the default background and outline, and the outline is set
    // only when increased contrast is on as well.
    if (row.hovered) {
        row.background = ColorChoice::of(SurfaceToken::rowHover);
        if (increasedContrast)
            row.outline = ColorChoice::of(SurfaceToken::borderStrong);
    }
    row.tooltip = language.text(QStringLiteral("Inspect "), QStringLiteral("Xem ")) + row.title;
    row.accessibilityLabel = row.title + QStringLiteral(", ") + row.valueText + QStringLiteral(", ")
        + byteText(entry.safe, language) + QLatin1Char(' ') + language.text(QStringLiteral("safe"), QStringLiteral("an toàn"))
        + QStringLiteral(", ") + byteText(caution, language) + QLatin1Char(' ')
        + language.text(QStringLiteral("caution"), QStringLiteral("xem xét"));
    return row;
}

double SafeCautionChartModel::gridlineOffset(double fraction, double width)
{
    // In a width of 228 the line at fraction 1 moves from 228 to 227, so its single point stays
    // visible. A width of 0 gives offset 0.
    return std::min(std::max(fraction * width, 0.0), std::max(width - 1, 0.0));
}

SafeCautionChartModel::AxisLabelFrame SafeCautionChartModel::axisLabelFrame(double fraction, double width)
{
    using Alignment = AxisLabelFrame::Alignment;
    // The end ticks are matched exactly and kept inside the area. In a width of 228 the frames
    // start at 0 for fraction 0, at 174 for fraction 1, and at 114 - 27 = 87 for fraction 0.5.
    if (fraction == 0)
        return {Alignment::leading, 0};
    if (fraction == 1)
        return {Alignment::trailing, std::max(width - axisLabelWidth, 0.0)};
    return {Alignment::center, fraction * width - axisLabelWidth / 2};
}

namespace {

struct LabelSpan {
    double left = 0;
    double right = 0;
};

// Where a label of textWidth is drawn in its frame: from the frame's leading edge, around its
// middle, or up to its trailing edge.
LabelSpan axisLabelSpan(double fraction, double width, double textWidth)
{
    using Model = SafeCautionChartModel;
    const Model::AxisLabelFrame frame = Model::axisLabelFrame(fraction, width);
    switch (frame.alignment) {
    case Model::AxisLabelFrame::Alignment::leading:
        return {frame.offset, frame.offset + textWidth};
    case Model::AxisLabelFrame::Alignment::trailing:
        // A 30-point label at the end of a 228-point area spans 198 to 228, since its frame runs
        // from 174 to 228.
        return {frame.offset + Model::axisLabelWidth - textWidth, frame.offset + Model::axisLabelWidth};
    case Model::AxisLabelFrame::Alignment::center:
        break;
    }
    const double middle = frame.offset + Model::axisLabelWidth / 2;
    return {middle - textWidth / 2, middle + textWidth / 2};
}

} // namespace

std::vector<bool> SafeCautionChartModel::shownTicks(const std::vector<SafeCautionChartScale::Tick>& ticks, double width,
                                                    const std::function<double(const QString&)>& textWidth)
{
    std::vector<bool> shown(ticks.size(), false);
    if (ticks.empty())
        return shown;
    std::vector<LabelSpan> spans;
    spans.reserve(ticks.size());
    for (const SafeCautionChartScale::Tick& tick : ticks)
        spans.push_back(axisLabelSpan(tick.fraction, width, textWidth(tick.label)));
    // Gaps between gridlines stay equal, so a thinned axis still reads as a scale.
    const std::size_t last = ticks.size() - 1;
    // Five ticks have last = 4, so the strides tried are 1, 2 and 4: all ticks, then 0, 2 and 4,
    // then both ends. A stride that does not divide last is skipped because it would miss the
    // final tick.
    for (std::size_t stride = 1; stride <= last; stride *= 2) {
        if (last % stride != 0)
            continue;
        bool fits = true;
        // Checking neighbours in the thinned set is enough, and the first pair closer than
        // axisLabelGap ends the check.
        for (std::size_t i = stride; i <= last && fits; i += stride)
            fits = spans[i - stride].right + axisLabelGap <= spans[i].left;
        if (fits) {
            for (std::size_t i = 0; i <= last; i += stride)
                shown[i] = true;
            return shown;
        }
    }
    // Reached when no tried stride fits, and also for a single tick, where the loop above never
    // runs.
    shown.back() = true;
    return shown;
}

QString SafeCautionChartModel::title(AppLanguage language)
{
    return language.text(QStringLiteral("Safe vs Caution"), QStringLiteral("An toàn và Xem xét"));
}

QString SafeCautionChartModel::safeLegend(AppLanguage language)
{
    return language.text(QStringLiteral("Safe"), QStringLiteral("An toàn"));
}

QString SafeCautionChartModel::cautionLegend(AppLanguage language)
{
    return language.text(QStringLiteral("Caution"), QStringLiteral("Xem xét"));
}

QString SafeCautionChartModel::safeLegendTooltip(AppLanguage language)
{
    return language.text(QStringLiteral("Safe to remove. Rebuilt automatically by the system or your tools if needed."),
                         QStringLiteral("Xóa an toàn. Hệ thống hoặc công cụ của bạn sẽ tự tạo lại khi cần."));
}
