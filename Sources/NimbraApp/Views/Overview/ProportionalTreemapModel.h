#pragma once

#include "NimbraApp/Views/Overview/ColorChoice.h"
#include "NimbraApp/Views/Overview/LaidOutTreemapRect.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Scanning/TreemapRectNode.h"

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// The cached result of one relayout: the cells and the ids of every caution candidate taken at the
// same moment. Kept by the widget until TreemapLayoutKey changes.
struct TreemapMapState {
    std::vector<LaidOutTreemapRect> rects;
    QSet<QUuid> cautionIDs;
};

// The widget-free decisions of the "Space Map" card: relayout, hit testing, keyboard movement,
// tooltip placement, and how each cell is painted and labelled. Everything here is a pure function
// called on the GUI thread by the widget, which keeps the state (cells, hovered id, pointer
// position, keyboard index) and passes it in.
class ProportionalTreemapModel {
public:
    ProportionalTreemapModel() = delete;

    static constexpr int maxLeaves = 50;
    static constexpr double tooltipWidth = 236;
    static constexpr double tooltipAssumedHeight = 96;

    // Where a cell opens: its category, focused on its candidate when it has one.
    struct OpenRequest {
        CleanupCategoryKind category;
        std::optional<QUuid> candidateID;
        friend bool operator==(const OpenRequest&, const OpenRequest&) = default;
    };

    enum class Move { left, right, up, down };

    // What Return or Space does: unhandled keys pass on to other handlers.
    struct KeyActivation {
        bool handled = false;
        std::optional<OpenRequest> open;
    };

    struct TooltipPlacement {
        std::size_t cellIndex = 0;
        QPointF offset; // from the map's top-left corner
        bool isCaution = false;
    };

    struct CellPaint {
        QRectF shape; // the cell inset by 1.5 points; a rounded rectangle of cornerRadius
        double opacity = 1.0;
        ColorChoice fill;
        ColorChoice stroke;
        double strokeWidth = 1.0;
        bool isActive = false; // stroked again in activeOutline at activeOutlineWidth
    };

    struct CellText {
        enum class Style { title, size }; // caption semibold; caption-2 with monospaced digits
        Style style = Style::size;
        QString text;
        QRectF box; // clipped to the box, top-left aligned, one line, no ellipsis
        ColorChoice color;
    };

    struct CellMarker {
        enum class Kind { none, caution, categoryDot };
        Kind kind = Kind::none;
        QPointF cautionTopRight; // glyph of cautionSymbol, system font of cautionGlyphSize
        QRectF dot;              // a filled circle
        ColorChoice color;
    };

    struct CellLabel {
        std::vector<CellText> texts;
        CellMarker marker;
    };

    struct Frame {
        double minHeight = 0;
        double idealHeight = 0;
        std::optional<double> maxHeight; // none: grows with the offered height
    };

    // Lays the tree out in (0, 0, size) and collects the caution ids from every candidate.
    [[nodiscard]] static TreemapMapState relayout(const TreemapRectNode* root, const QSizeF& size,
                                                  const std::vector<CleanupCandidate>& allCandidates);

    // Nothing for the aggregate or a cell without a category.
    [[nodiscard]] static std::optional<OpenRequest> openRequest(const LaidOutTreemapRect& cell);
    // The first cell in placement order whose rectangle holds the point (right and bottom edges
    // excluded, so a shared edge belongs to the next cell).
    [[nodiscard]] static std::optional<std::size_t> cellAt(const std::vector<LaidOutTreemapRect>& rects, const QPointF& point);
    // The hovered id wins; otherwise the keyboard cell's id when the index is in range.
    [[nodiscard]] static std::optional<QString> activeID(const std::optional<QString>& hoveredID,
                                                         std::optional<int> keyboardIndex,
                                                         const std::vector<LaidOutTreemapRect>& rects);
    // The keyboard index once focus arrives: the present one, else the largest cell.
    [[nodiscard]] static int indexOnFocus(std::optional<int> keyboardIndex) { return keyboardIndex.value_or(0); }
    // The new keyboard index; none when there are no cells (the press does nothing). When an
    // index is returned the widget also clears the hovered id, so the keyboard highlight shows.
    [[nodiscard]] static std::optional<int> move(std::optional<int> keyboardIndex, Move direction, std::size_t cellCount);
    [[nodiscard]] static KeyActivation activateKeyboardCell(std::optional<int> keyboardIndex,
                                                            const std::vector<LaidOutTreemapRect>& rects);
    // Anchored at the pointer while a cell is hovered, else at the keyboard cell's centre; kept
    // inside the map horizontally and flipped above the anchor near the bottom.
    [[nodiscard]] static std::optional<TooltipPlacement> tooltip(const QSizeF& mapSize, const std::optional<QString>& hoveredID,
                                                                 std::optional<int> keyboardIndex, const QPointF& hoverPoint,
                                                                 const std::vector<LaidOutTreemapRect>& rects,
                                                                 const QSet<QUuid>& cautionIDs);
    [[nodiscard]] static QPointF tooltipOffset(const QSizeF& mapSize, const QPointF& anchor);

    // Invisible cells (nothing left after the inset) are skipped by the painter.
    [[nodiscard]] static std::optional<CellPaint> cellPaint(const LaidOutTreemapRect& cell,
                                                            const std::optional<QString>& activeID, bool increasedContrast);
    [[nodiscard]] static CellLabel cellLabel(const LaidOutTreemapRect& cell, const QSet<QUuid>& cautionIDs, AppLanguage language);
    [[nodiscard]] static bool isCaution(const LaidOutTreemapRect& cell, const QSet<QUuid>& cautionIDs);
    // The texts of a label as they fit their boxes, given the drawn width of a text in a style: a
    // title too wide is shortened to the longest start that fits with an ellipsis, a size too wide
    // is left out (a cut number misleads); a text with no room left at all is left out. The
    // tooltip still names the cell and its size.
    using TextWidth = std::function<double(CellText::Style, const QString&)>;
    [[nodiscard]] static std::vector<CellText> fittedTexts(std::vector<CellText> texts, const TextWidth& width);

    static constexpr double cellInset = 1.5;
    static constexpr double cornerRadius = 8;
    static constexpr double activeOutlineWidth = 2.5;
    static constexpr double cautionGlyphSize = 10;
    [[nodiscard]] static ColorChoice activeOutline() { return ColorChoice::of(SurfaceToken::accent); }
    [[nodiscard]] static QString cautionSymbol() { return QStringLiteral("exclamationmark.triangle.fill"); }

    // The card: map frame, header and empty-state texts.
    [[nodiscard]] static Frame mapFrame(bool fillsAvailableHeight);
    [[nodiscard]] static Frame emptyFrame(bool fillsAvailableHeight);
    [[nodiscard]] static QString title(AppLanguage language);
    [[nodiscard]] static QString note(AppLanguage language);
    [[nodiscard]] static QString emptyTitle(AppLanguage language);
    [[nodiscard]] static QString emptyDescription(AppLanguage language);
    [[nodiscard]] static QString emptySymbol() { return QStringLiteral("square.grid.3x3"); }
    [[nodiscard]] static QString otherTitle(AppLanguage language);
};
