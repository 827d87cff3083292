#pragma once

#include "NimbraApp/Views/Overview/CategoryChartEntry.h"
#include "NimbraApp/Views/Overview/CategoryNames.h"
#include "NimbraApp/Views/Overview/ColorChoice.h"
#include "NimbraApp/Views/Overview/DonutSliceLayout.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Texts and looks of the donut ring that depend on the hovered category. `total` is the bytes
// shown in the hole when nothing is hovered and the base of every percentage.
class DonutRingModel {
public:
    DonutRingModel() = delete;

    struct Readout {
        QString value;      // the hovered entry's total, or the ring's total
        QString caption;    // "RECLAIMABLE", or the hovered kind's short title
        double captionTracking = 0;
        bool pillVisible = false; // hidden from accessibility too while nothing is hovered
        QString pillText;         // "<p>%"
        ColorChoice pillDot;      // the hovered kind's colour, clear otherwise
    };

    struct SectorStyle {
        double outerRatio = 0.92; // 1.0 for the hovered sector
        double opacity = 1.0;     // 0.3 for the others while something is hovered
        ColorChoice fill;
        ColorChoice stroke;
        double strokeWidth = 1.25;
    };

    struct SectorAccessibility {
        QString label;
        QString value;
    };

    // The first entry of the hovered kind; none when nothing is hovered or no entry has it.
    [[nodiscard]] static std::optional<CategoryChartEntry> hoveredEntry(const std::vector<CategoryChartEntry>& entries,
                                                                        std::optional<CleanupCategoryKind> hoveredKind);
    [[nodiscard]] static Readout readout(const std::optional<CategoryChartEntry>& hovered, std::int64_t total,
                                         AppLanguage language, const CategoryNames& names);
    [[nodiscard]] static SectorStyle sectorStyle(const DonutSlice& slice, std::optional<CleanupCategoryKind> hoveredKind,
                                                 bool increasedContrast);
    [[nodiscard]] static SectorAccessibility sectorAccessibility(const DonutSlice& slice, std::int64_t total,
                                                                 AppLanguage language, const CategoryNames& names);
    [[nodiscard]] static QString ringLabel(AppLanguage language);

    // The grey ring behind the sectors.
    [[nodiscard]] static DonutSectorShape trackShape() { return {-90, 270, 0.92}; }
    [[nodiscard]] static ColorChoice trackFill() { return ColorChoice::of(SurfaceToken::track, 0.45); }
};
