#pragma once

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// The square icon of a status item in a system tray. Trays give an icon a square of 16 to 48
// pixels, too small for the item's symbol beside its label, so the value takes the room: its digits
// are drawn at the largest size that fits the square, the metric's symbol small in a band above
// them with the unit beside it ("%", "°"), and, in squares below 20 pixels, without symbol or unit.
// A label of two parts (the network's "↓1.5M ↑20K") becomes two lines, each with its arrow and
// unit in small type; an item without a reading shows "–" at the size of a two-digit value. The
// full reading stays in the item's tooltip. Drawn white with a dark rim, so that it reads on light
// and dark panels alike. GUI thread only.
class TrayIconPainter {
public:
    // The icon sizes a tray is offered; it picks the one that suits its panel.
    static inline const QList<int> sides = {16, 22, 24, 32, 48};
    // Below this side there is no room for the symbol band.
    static constexpr int smallestSideWithSymbol = 20;

    // One piece of text placed in the square, at its own font size.
    struct Run {
        QString text;
        QFont font;
        QPointF baseline;
    };
    // Where everything goes in a square of `side` logical pixels.
    struct Layout {
        std::optional<QRectF> symbol;
        QList<Run> runs;
        // The font size of the digits, in pixels.
        int valuePixels = 0;
    };

    [[nodiscard]] static Layout layout(const std::optional<QString>& label, int side);
    [[nodiscard]] static QImage image(const QString& symbolName, const std::optional<QString>& label, int side, double scale);
    // The icon a tray is given: the image at every side of `sides` (a TrayIconEngine).
    [[nodiscard]] static QIcon icon(const QString& symbolName, const std::optional<QString>& label, double scale);
    // The ink of every run fits inside the square, with one pixel to spare for the rim.
    [[nodiscard]] static QRectF inkBounds(const Layout& layout);
};
