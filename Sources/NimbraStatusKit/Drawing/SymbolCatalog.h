#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <span>

class QPainter;

// The symbol names the screens use, each mapped to an icon of the desktop's maintained icon theme
// (breeze, from Debian's breeze-icon-theme). Icons are monochrome masks tinted when drawn: the
// icon's coverage takes the tint, and its white details become holes, so a white mark inside a
// coloured emblem reads as a cut-out the way a filled symbol does. GUI thread only (QtSvg).
class SymbolCatalog {
public:
    struct Symbol {
        const char* name;
        const char* iconPath; // relative to the icon theme folder
    };

    static constexpr const char* defaultThemeRoot = "/usr/share/icons/breeze";

    // Every symbol name the program knows, in a fixed order.
    [[nodiscard]] static std::span<const Symbol> all();
    [[nodiscard]] static bool contains(const QString& name);
    // The icon file for a name under the given theme folder; none for an unknown name.
    [[nodiscard]] static std::optional<QString> iconFile(const QString& name,
                                                         const QString& themeRoot = QString::fromLatin1(defaultThemeRoot));

    // The tinted symbol, `side` logical pixels square at the given device pixel ratio. A null image
    // for an unknown name or an icon that cannot be read. Results are cached per name, side, ratio
    // and tint.
    [[nodiscard]] static QImage image(const QString& name, int side, const QColor& tint, qreal devicePixelRatio = 1.0);
    // Draws the tinted symbol centred in `rect`, as large as fits; nothing for an unknown name.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint);

    // The tint rule on its own, applied to an already rendered icon (premultiplied or not).
    [[nodiscard]] static QImage tinted(const QImage& icon, const QColor& tint);
};
