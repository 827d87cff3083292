#include "NimbraApp/Views/Design/ElidedWords.h"

#include <QStringList>

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// The text in pieces that each end after one of the separators (the last one may end without).
QStringList wordPieces(const QString& text, const QString& separators)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (separators.contains(text.at(i))) {
            pieces << text.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < text.size())
        pieces << text.mid(start);
    return pieces;
}

// Whole pieces taken from both ends in turn (from the start only when `fromStartOnly`) while the
// result fits: pieces [0, front) and [back, end) around the ellipsis. The start keeps whole
// folders of a path ("~/Tài liệu/…"). None when nothing fits.
QString keepingWholePieces(const QFontMetricsF& metrics, const QString& text, qreal width, bool fromStartOnly)
{
    const QStringList pieces = wordPieces(text, QStringLiteral(" /"));
    const qsizetype count = pieces.size();
    const auto joined = [&](qsizetype front, qsizetype back) {
        QString result;
        for (qsizetype i = 0; i < front; ++i)
            result += pieces.at(i);
        if (back == count) // an ending ellipsis follows its word
            return result.trimmed() + ellipsis;
        result += ellipsis;
        // The separator before the kept end stays: a space, so the ellipsis does not run into its
        // first word, or a "/", so it still reads as a folder.
        if (back > front)
            result += pieces.at(back - 1).back();
        for (qsizetype i = back; i < count; ++i)
            result += pieces.at(i);
        return result;
    };
    // Once the start reaches into a path, it ends only at a "/".
    const auto nextFront = [&](qsizetype front, qsizetype back) {
        bool inPath = false;
        for (qsizetype i = 0; i < front; ++i)
            inPath = inPath || pieces.at(i).contains(QLatin1Char('/'));
        for (qsizetype next = front + 1; next <= back; ++next) {
            const QString& last = pieces.at(next - 1);
            inPath = inPath || last.contains(QLatin1Char('/'));
            if (!inPath || last.endsWith(QLatin1Char('/')))
                return next;
        }
        return back + 1;
    };
    qsizetype front = 0;
    qsizetype back = count;
    for (bool grew = true; grew && front < back;) {
        grew = false;
        const qsizetype next = nextFront(front, back);
        if (next <= back && next < count && metrics.horizontalAdvance(joined(next, back)) <= width) {
            front = next;
            grew = true;
        }
        if (!fromStartOnly && front < back && metrics.horizontalAdvance(joined(front, back - 1)) <= width) {
            --back;
            grew = true;
        }
    }
    if (front == 0 && back == count)
        return {};
    return joined(front, back);
}

QString shortened(const QFontMetricsF& metrics, const QString& text, qreal width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString whole = keepingWholePieces(metrics, text, width, false);
    return whole.isEmpty() ? metrics.elidedText(text, Qt::ElideRight, width) : whole;
}

} // namespace

QString ElidedWords::middle(const QFontMetricsF& metrics, const QString& text, qreal width, const QString& keptEnding)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    if (keptEnding.isEmpty() || !text.endsWith(keptEnding) || text.size() == keptEnding.size())
        return shortened(metrics, text, width);
    const qreal room = width - metrics.horizontalAdvance(keptEnding);
    if (room < metrics.horizontalAdvance(ellipsis))
        return shortened(metrics, text, width);
    return shortened(metrics, text.chopped(keptEnding.size()), room) + keptEnding;
}

QString ElidedWords::end(const QFontMetricsF& metrics, const QString& text, qreal width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString whole = keepingWholePieces(metrics, text, width, true);
    return whole.isEmpty() ? metrics.elidedText(text, Qt::ElideRight, width) : whole;
}
