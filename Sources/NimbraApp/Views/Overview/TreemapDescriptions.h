#pragma once

#include "NimbraApp/Views/Overview/CategoryNames.h"
#include "NimbraApp/Views/Overview/ColorChoice.h"
#include "NimbraApp/Views/Overview/LaidOutTreemapRect.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QColor>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The words that describe treemap cells: the tooltip beside the pointer or keyboard cell, and the
// list that stands in for the drawing for assistive technologies. `total` is the root's bytes, the
// base of every share (0 without a tree). Pure functions, called on the GUI thread.
class TreemapDescriptions {
public:
    TreemapDescriptions() = delete;

    struct CategoryRow {
        CleanupCategoryKind kind; // the dot's colour
        QString title;
        QString separator; // "·", tertiary text
        QString safetyWord;
        ColorChoice safetyColor;
    };

    struct Tooltip {
        QString heading;
        bool headingTruncatesInMiddle = false; // item titles only; the aggregate's heading is never cut
        std::optional<CategoryRow> categoryRow;
        QString sizeText;
        QString shareText;
    };

    struct AccessibilityElement {
        QString id;
        std::size_t cellIndex = 0;
        QString label;
        bool isButton = false; // every cell but the aggregate; its action opens the cell
        QString hint;          // buttons only
    };

    [[nodiscard]] static int share(const LaidOutTreemapRect& cell, std::int64_t total);
    [[nodiscard]] static QString sizeText(const LaidOutTreemapRect& cell, AppLanguage language);
    [[nodiscard]] static QString safetyWord(bool isCaution, AppLanguage language);

    [[nodiscard]] static Tooltip tooltip(const LaidOutTreemapRect& cell, std::int64_t total, bool isCaution,
                                         AppLanguage language, const CategoryNames& names);
    // Ordered largest first (stably, so the placement order stays).
    [[nodiscard]] static std::vector<AccessibilityElement> accessibilityElements(const std::vector<LaidOutTreemapRect>& rects,
                                                                                 std::int64_t total,
                                                                                 const QSet<QUuid>& cautionIDs,
                                                                                 AppLanguage language,
                                                                                 const CategoryNames& names);
    [[nodiscard]] static QString accessibilityContainerLabel(AppLanguage language);

    // The tooltip card: white (opaque under reduced transparency), a border that thickens under
    // increased contrast, and a fixed soft shadow.
    [[nodiscard]] static ColorChoice tooltipBackground(bool reduceTransparency);
    [[nodiscard]] static ColorChoice tooltipBorder(bool increasedContrast);
    [[nodiscard]] static double tooltipBorderWidth(bool increasedContrast) { return increasedContrast ? 1.5 : 1.0; }
    [[nodiscard]] static QColor tooltipShadowColor();
    static constexpr double tooltipShadowRadius = 10;
    static constexpr double tooltipShadowOffsetY = 4;
    static constexpr double tooltipPadding = 12;
    static constexpr double tooltipCornerRadius = 12;
};
