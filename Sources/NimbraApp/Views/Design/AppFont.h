#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The interface font and the text styles of the design system, in pixels (one point of the design
// is one logical pixel). The family is Noto Sans, which covers Vietnamese; it is registered from
// the files Debian's fonts-noto-core installs.
namespace AppFont {

enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

inline constexpr const char* familyName = "Noto Sans";
inline constexpr const char* defaultFontFolder = "/usr/share/fonts/truetype/noto";

// Registers the family's files found in `fontFolder` with the application font database and makes
// it the application's default font at the body size. Call once after the QGuiApplication exists,
// on the GUI thread. False when no file of the family could be registered; the platform's default
// font is then left in place.
bool registerInterfaceFont(const QString& fontFolder = QString::fromLatin1(defaultFontFolder));

// The files of the family that registration looks for, in `fontFolder`.
QStringList interfaceFontFiles(const QString& fontFolder);

[[nodiscard]] int pixelSize(TextStyle style);
// A font of the interface family in the given style. The weight defaults to the style's own
// (semibold for headline, regular for the rest).
[[nodiscard]] QFont font(TextStyle style);
[[nodiscard]] QFont font(TextStyle style, QFont::Weight weight);
// The interface family at an explicit pixel size.
[[nodiscard]] QFont fontOfSize(int pixels, QFont::Weight weight = QFont::Normal);
// The system's fixed-pitch font at the caption size, for paths and other machine text.
[[nodiscard]] QFont monospacedCaption();

} // namespace AppFont
