/*
 * Turns the hovered kind, the slices and the total into texts, ratios and colours for the ring,
 * and holds no state of its own. A hovered kind passes through hoveredEntry first, and the result
 * goes to readout, where an empty optional selects the texts for the total. sectorStyle and
 * sectorAccessibility work on one slice at a time, so the caller loops over its slices.
 */
#include "NimbraApp/Views/Overview/DonutRingModel.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraApp/Views/Overview/ShareOfTotal.h"

#include <algorithm>

std::optional<CategoryChartEntry> DonutRingModel::hoveredEntry(const std::vector<CategoryChartEntry>& entries,
                                                               std::optional<CleanupCategoryKind> hoveredKind)
{
    if (!hoveredKind)
        return std::nullopt;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.kind == *hoveredKind; });
    if (it == entries.end())
        return std::nullopt;
    return *it;
}

DonutRingModel::Readout DonutRingModel::readout(const std::optional<CategoryChartEntry>& hovered, std::int64_t total,
                                                AppLanguage language, const CategoryNames& names)
{
    Readout r;
    if (!hovered) {
        r.value = byteText(total, language);
        r.caption = language.text(QStringLiteral("RECLAIMABLE"), QStringLiteral("CÓ THỂ DỌN"));
        r.captionTracking = 0.6;
        // A placeholder: pillVisible keeps its default of false on this path, and the view returns
        // before drawing the pill.
        r.pillText = QStringLiteral("0%");
        return r;
    }
    r.value = byteText(hovered->total, language);
    r.caption = names.shortTitle(hovered->kind, language);
    r.pillVisible = true;
    r.pillText = QString::number(shareOfTotal(hovered->total, total)) + QLatin1Char('%');
    r.pillDot = ColorChoice::ofCategory(hovered->kind);
    return r;
}

DonutRingModel::SectorStyle DonutRingModel::sectorStyle(const DonutSlice& slice, std::optional<CleanupCategoryKind> hoveredKind,
                                                        bool increasedContrast)
{
    SectorStyle style;
    // An empty optional never equals a kind, so with nothing hovered every sector gets ratio 0.92,
    // and the first test in the opacity line keeps it at 1.0.
    const bool isHovered = hoveredKind == slice.kind;
    style.outerRatio = isHovered ? 1.0 : 0.92;
    style.opacity = (!hoveredKind || isHovered) ? 1.0 : 0.3;
    style.fill = ColorChoice::ofCategory(slice.kind);
    style.stroke = increasedContrast ? ColorChoice::of(SurfaceToken::primaryText, 0.85) : ColorChoice::white(0.95);
    style.strokeWidth = increasedContrast ? 1.5 : 1.25;
    return style;
}

DonutRingModel::SectorAccessibility DonutRingModel::sectorAccessibility(const DonutSlice& slice, std::int64_t total,
                                                                        AppLanguage language, const CategoryNames& names)
{
    // The English suffix brings its own space while the Vietnamese one starts with the sign: a
    // share of 25 reads "25 percent of reclaimable" or "25% có thể dọn".
    return {names.title(slice.kind, language),
            byteText(slice.bytes, language) + QStringLiteral(", ") + QString::number(shareOfTotal(slice.bytes, total))
                + language.text(QStringLiteral(" percent of reclaimable"), QStringLiteral("% có thể dọn"))};
}

QString DonutRingModel::ringLabel(AppLanguage language)
{
    return language.text(QStringLiteral("Reclaimable space by category"), QStringLiteral("Dung lượng có thể dọn theo danh mục"));
}
