#pragma once

#include <QColor>

// The colour tokens of the program's only (light) theme. Every token is opaque sRGB; a translucent
// variant is made where it is drawn, by an explicit opacity. Each colour is built once, on first
// read (thread-safe static initialisation), and lives until the process ends.
namespace ThemeSurface {

namespace detail {
template <int R, int G, int B>
const QColor& token()
{
    static const QColor colour(R, G, B);
    return colour;
}
} // namespace detail

inline const QColor& canvas() { return detail::token<244, 246, 250>(); }
inline const QColor& cardFill() { return detail::token<255, 255, 255>(); }
inline const QColor& cardSubtleFill() { return detail::token<248, 250, 252>(); }
inline const QColor& rowHover() { return detail::token<241, 245, 249>(); }
inline const QColor& rowSelected() { return detail::token<239, 246, 255>(); }
inline const QColor& primaryText() { return detail::token<15, 23, 42>(); }
inline const QColor& secondaryText() { return detail::token<71, 85, 105>(); }
inline const QColor& tertiaryText() { return detail::token<82, 96, 117>(); }
inline const QColor& border() { return detail::token<226, 232, 240>(); }
inline const QColor& borderStrong() { return detail::token<148, 163, 184>(); }
inline const QColor& divider() { return detail::token<232, 237, 245>(); }
inline const QColor& track() { return detail::token<226, 232, 240>(); }
inline const QColor& accent() { return detail::token<0, 122, 255>(); }
inline const QColor& accentText() { return detail::token<0, 94, 196>(); }
inline const QColor& accentHover() { return detail::token<0, 89, 189>(); }
inline const QColor& accentSoft() { return detail::token<235, 244, 255>(); }
inline const QColor& safe() { return detail::token<16, 185, 129>(); }
inline const QColor& safeText() { return detail::token<4, 120, 87>(); }
inline const QColor& safeSoft() { return detail::token<236, 253, 245>(); }
inline const QColor& safeBorder() { return detail::token<167, 243, 208>(); }
inline const QColor& caution() { return detail::token<245, 158, 11>(); }
inline const QColor& cautionText() { return detail::token<180, 83, 9>(); }
inline const QColor& cautionSoft() { return detail::token<255, 251, 235>(); }
inline const QColor& cautionBorder() { return detail::token<253, 230, 138>(); }
inline const QColor& destructive() { return detail::token<220, 38, 38>(); }
inline const QColor& destructiveText() { return detail::token<185, 28, 28>(); }
inline const QColor& destructiveSoft() { return detail::token<254, 242, 242>(); }
inline const QColor& destructiveBorder() { return detail::token<254, 202, 202>(); }
inline const QColor& adminTint() { return detail::token<79, 70, 229>(); }
inline const QColor& adminSoft() { return detail::token<238, 242, 255>(); }
inline const QColor& adminBorder() { return detail::token<199, 210, 254>(); }
inline const QColor& sheetBackdrop() { return detail::token<246, 248, 251>(); }

// The token at the given opacity (0 to 1); the token itself is never changed.
inline QColor withOpacity(const QColor& colour, double opacity)
{
    QColor result = colour;
    result.setAlphaF(colour.alphaF() * opacity);
    return result;
}

} // namespace ThemeSurface
