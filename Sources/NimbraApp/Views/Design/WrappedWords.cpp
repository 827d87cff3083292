/*
 * Lays text out in lines no wider than a given width, and measures or draws them. Each paragraph
 * is cut into pieces ending in a space or slash, which fill lines greedily. Measuring and drawing
 * share one line builder, so they agree while font and width are the same.
 */
#include "NimbraApp/Views/Design/WrappedWords.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

// The pieces a line may end after: each runs up to and with a space or a "/".
QStringList breakablePieces(const QString& paragraph)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        if (paragraph[i] == u' ' || paragraph[i] == u'/') {
            pieces.append(paragraph.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    // Text that ends in a break character leaves no tail: "usr/lib" gives "usr/" and "lib", while
    // "usr/" gives just "usr/".
    if (start < paragraph.size())
        pieces.append(paragraph.mid(start));
    return pieces;
}

// A space that ends a line hangs past it.
qreal shownWidth(const QFontMetricsF& metrics, const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ')
        --end;
    return metrics.horizontalAdvance(line.left(end));
}

// Splits a piece wider than the line between characters (whole graphemes): every part but the
// last goes to `out`, the last is returned to start the next line.
QString brokenPiece(const QFontMetricsF& metrics, qreal width, const QString& piece, QStringList& out)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, piece);
    qsizetype lineStart = 0;
    qsizetype lastFit = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        // The second test keeps at least one grapheme in a part, so a grapheme wider than the line
        // stands alone instead of yielding an empty part. With letters 10 wide and a width of 40,
        // "abcdef" puts out "abcd" when the fifth letter overflows, and "ef" is returned.
        if (shownWidth(metrics, piece.mid(lineStart, at - lineStart)) > width && lastFit > lineStart) {
            out.append(piece.mid(lineStart, lastFit - lineStart));
            lineStart = lastFit;
        }
        lastFit = at;
    }
    return piece.mid(lineStart);
}

void wrapParagraph(const QFontMetricsF& metrics, qreal width, const QString& paragraph, QStringList& out)
{
    QString line;
    for (const QString& piece : breakablePieces(paragraph)) {
        if (shownWidth(metrics, line + piece) <= width) {
            line += piece;
            continue;
        }
        // The line is still empty when the first piece is already too wide; appending it then
        // would put a blank line on top.
        if (!line.isEmpty())
            out.append(line);
        line = shownWidth(metrics, piece) <= width ? piece : brokenPiece(metrics, width, piece, out);
    }
    // This also runs for an empty paragraph, which keeps the blank line between two line breaks.
    out.append(line);
}

} // namespace

QStringList WrappedWords::lines(const QFont& font, qreal width, const QString& text)
{
    const QFontMetricsF metrics(font);
    QStringList result;
    for (const QString& paragraph : text.split(u'\n'))
        wrapParagraph(metrics, std::max<qreal>(1, width), paragraph, result);
    return result;
}

QSizeF WrappedWords::size(const QFont& font, qreal width, const QString& text)
{
    const QFontMetricsF metrics(font);
    const QStringList laidOut = lines(font, width, text);
    qreal widest = 0;
    for (const QString& line : laidOut)
        widest = std::max(widest, shownWidth(metrics, line));
    return {std::ceil(widest), laidOut.size() * metrics.lineSpacing()};
}

void WrappedWords::draw(QPainter& painter, const QRectF& box, const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    // Drawing text at a point places its baseline there, so the first line sits one ascent below
    // the top.
    qreal baseline = box.top() + metrics.ascent();
    for (const QString& line : lines(font, box.width(), text)) {
        painter.drawText(QPointF(box.left(), baseline), line);
        baseline += metrics.lineSpacing();
    }
    painter.restore();
}
