#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The colours and fonts of the status items and their popovers. The popovers keep to one light
// look, like the main window; colours are the fixed named colours of that look. Sizes are pixels.
namespace PopoverStyle {

// Stands in for a figure the snapshot does not have.
inline const QString missingValue = QStringLiteral("–");

inline constexpr int smallFontSize = 11;
inline constexpr int popoverWidth = 320;
inline constexpr int contentWidth = 288;
inline constexpr int inset = 16;
// How far rows that are parts of the row above them are set in.
inline constexpr int indent = 16;

inline const QColor accent{0x00, 0x7A, 0xFF};
inline const QColor blue{0x00, 0x7A, 0xFF};
inline const QColor red{0xFF, 0x3B, 0x30};
inline const QColor green{0x34, 0xC7, 0x59};
inline const QColor orange{0xFF, 0x95, 0x00};
inline const QColor yellow{0xFF, 0xCC, 0x00};
inline const QColor purple{0xAF, 0x52, 0xDE};
inline const QColor gray{0x8E, 0x8E, 0x93};
inline const QColor mint{0x00, 0xC7, 0xBE};

inline const QColor label{0, 0, 0, 217};
inline const QColor secondaryLabel{0, 0, 0, 128};
inline const QColor tertiaryLabel{0, 0, 0, 66};
inline const QColor quaternaryLabel{0, 0, 0, 26};

inline const QColor background{0xF6, 0xF6, 0xF6};
inline const QColor border{0, 0, 0, 40};
inline const QColor separator{0, 0, 0, 30};

// The colour with its opacity replaced.
[[nodiscard]] QColor withAlpha(const QColor& colour, double alpha);
// The faint grey of tracks and graph grounds at an opacity. The popover is drawn flat where a
// translucent material would lighten what lies on it, so the grey is lightened by that share.
[[nodiscard]] QColor quaternaryFill(double opacity);

// The interface font at a pixel size and weight. Digits of the fonts the desktop ships are of
// equal width, so the digit font differs only in name.
[[nodiscard]] QFont systemFont(int pixels, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont monospacedDigitFont(int pixels, QFont::Weight weight = QFont::Normal);

} // namespace PopoverStyle
