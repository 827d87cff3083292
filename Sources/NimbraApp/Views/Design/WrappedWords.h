#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

// A text wrapped to a width between words: after a space or a folder's "/", so a path wraps
// between folder names and a name such as "thumbnail-generator" stays whole; only a piece wider
// than the line on its own is broken inside (between characters). A "\n" starts a new line.
// Measuring and drawing lay the text out alike, so a height measured here holds its drawing. Pure;
// GUI thread (font metrics).
namespace WrappedWords {

// The lines as they are laid out, each without its line break.
[[nodiscard]] QStringList lines(const QFont& font, qreal width, const QString& text);
// The widest line (rounded up) and the height of all lines.
[[nodiscard]] QSizeF size(const QFont& font, qreal width, const QString& text);
// Draws the text from the top left of `box`, wrapped to its width, in the painter's pen.
void draw(QPainter& painter, const QRectF& box, const QFont& font, const QString& text);

} // namespace WrappedWords
