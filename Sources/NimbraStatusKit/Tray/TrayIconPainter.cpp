/*
 * Draws a status item as a square tray picture in white with a dark translucent rim, which stands
 * out from light and dark panels alike. layout() chooses one or two lines from the label and
 * places symbol and text in logical units; mask() paints that layout in black, and image()
 * recolours the mask once for the rim and once for the fill. icon() repeats this for each side and
 * gives the pictures to TrayIconEngine. Fitting and placing measure text with the same advance(),
 * so the two agree.
 */
#include "NimbraStatusKit/Tray/TrayIconPainter.h"

#include "NimbraStatusKit/Popover/PopoverStyle.h"
#include "NimbraStatusKit/Drawing/SymbolCatalog.h"
#include "NimbraStatusKit/Tray/TrayIconEngine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Room kept free for the rim, which reaches one device pixel beyond the ink.
constexpr double rimMargin = 1;
constexpr double bandShare = 0.36;
// The unit beside the symbol stays a little smaller than it: the symbol names the item.
constexpr double bandTypeShare = 0.8;
constexpr double smallTypeShare = 0.6;
constexpr int smallestPixels = 4;
constexpr int largestPixels = 96;
const QString missingValue = QStringLiteral("–");
// The absent value is drawn as large as a two-digit value would be, not as large as a dash can be.
const QString typicalValue = QStringLiteral("88");

// "⚡85%" → "⚡", "85", "%"; "↓1.5M" → "↓", "1.5", "M"; "–" → "", "–", "".
struct LabelPart {
    QString prefix;
    QString number;
    QString unit;
};

LabelPart split(const QString& text)
{
    const auto isNumeric = [](QChar c) { return c.isDigit() || c == u'.' || c == u','; };
    qsizetype start = 0;
    // The number starts at the first digit, so a sign or a leading point belongs to the prefix:
    // "-5%" gives "-", "5", "%".
    while (start < text.size() && !text[start].isDigit())
        ++start;
    // A text without digits counts as the number, so that the dash is drawn in the large type.
    if (start == text.size())
        return {QString(), text, QString()};
    qsizetype end = start;
    while (end < text.size() && isNumeric(text[end]))
        ++end;
    return {text.left(start), text.mid(start, end - start), text.mid(end)};
}

QFont typeOf(double pixels)
{
    // Rounded down, so the type is not larger than asked, and at least 1, because a font's pixel
    // size must be positive.
    return PopoverStyle::monospacedDigitFont(std::max(1, static_cast<int>(std::floor(pixels))), QFont::Bold);
}

// The room a text takes: its advance, or more where its ink reaches beyond it (small hinted type).
double advance(const QString& text, double pixels)
{
    if (text.isEmpty())
        return 0.0;
    const QFontMetricsF metrics(typeOf(pixels));
    return std::max(metrics.horizontalAdvance(text), metrics.tightBoundingRect(text).right());
}

// The largest whole pixel size at which `width(size)` and the cap height stay inside the box; both
// grow with the size, so a binary search finds it.
template <class Width>
int fittedPixels(const QSizeF& box, Width width)
{
    const auto fits = [&](int pixels) {
        return width(pixels) <= box.width() && QFontMetricsF(typeOf(pixels)).capHeight() <= box.height();
    };
    int low = smallestPixels; // taken even when it does not fit: nothing smaller is legible
    int high = largestPixels + 1;
    // low is a size that fits, or the minimum; high is one that does not, or the bound of 97. If
    // 20 is the largest that fits, the middles are 50, 27, 15, 21, 18, 19 and 20, and the loop
    // ends with low 20 and high 21.
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return low;
}

// One line of runs (prefix and unit in small type, the number at `pixels`), centred in the box on
// the cap height of the number.
QList<TrayIconPainter::Run> lineRuns(const LabelPart& part, int pixels, const QRectF& box)
{
    const double small = pixels * smallTypeShare;
    const double width = advance(part.prefix, small) + advance(part.number, pixels) + advance(part.unit, small);
    // y grows downwards, so a baseline half a cap height below the centre centres the digits. The
    // small runs share this baseline.
    const double baseline = box.center().y() + QFontMetricsF(typeOf(pixels)).capHeight() / 2;
    // Uses the widths by which add() moves x. At the minimum size a line that is too wide sticks
    // out equally on both sides.
    double x = box.center().x() - width / 2;
    QList<TrayIconPainter::Run> runs;
    const auto add = [&](const QString& text, double size) {
        if (text.isEmpty())
            return;
        runs.append({text, typeOf(size), QPointF(x, baseline)});
        x += advance(text, size);
    };
    add(part.prefix, small);
    add(part.number, pixels);
    add(part.unit, small);
    return runs;
}

// The symbol band: the symbol, and beside it what the value line leaves out (the charging bolt and
// the unit), centred together.
void placeBand(TrayIconPainter::Layout& layout, const QString& extras, const QRectF& band)
{
    const double symbolSide = band.height();
    const double gap = extras.isEmpty() ? 0.0 : 1.0;
    // At side 32 the band is 30 wide and 12 high, so the extras get 30 - 12 - 1 = 17 across and 12
    // * 0.8 = 9.6 for their cap height.
    const double room = band.width() - symbolSide - gap;
    // Size 0 without extras never becomes a font: advance() returns 0 for an empty text before it
    // makes one.
    const int pixels = extras.isEmpty()
        ? 0
        : fittedPixels(QSizeF(room, band.height() * bandTypeShare), [&](int p) { return advance(extras, p); });
    const double extrasWidth = advance(extras, pixels);
    // Symbol, gap and extras are centred as one group: in that band, extras 8 wide make a group of
    // 21, which starts at 16 - 10.5 = 5.5.
    double x = band.center().x() - (symbolSide + gap + extrasWidth) / 2;
    layout.symbol = QRectF(x, band.top(), symbolSide, symbolSide);
    if (!extras.isEmpty()) {
        const double baseline = band.center().y() + QFontMetricsF(typeOf(pixels)).capHeight() / 2;
        layout.runs.append({extras, typeOf(pixels), QPointF(x + symbolSide + gap, baseline)});
    }
}

TrayIconPainter::Layout oneLine(const QString& text, int side)
{
    TrayIconPainter::Layout layout;
    const LabelPart part = split(text);
    const bool withBand = side >= TrayIconPainter::smallestSideWithSymbol;
    const double bandHeight = withBand ? std::round(side * bandShare) : 0.0;
    // At side 32 with the band, its height is 32 * 0.36 rounded to 12, and the box starts at y 13
    // and is 18 high, leaving one unit below. At side 16 without it, the box is 14 by 14.
    const QRectF box(rimMargin, withBand ? bandHeight + rimMargin : rimMargin, side - 2 * rimMargin,
                     side - (withBand ? bandHeight + 2 * rimMargin : 2 * rimMargin));
    const QString measured = part.number == missingValue ? typicalValue : part.number;
    layout.valuePixels = fittedPixels(box.size(), [&](int p) { return advance(measured, p); });
    // Only the number goes here. Prefix and unit move to the band, and where there is no band they
    // are left out: "85%" shows as "85".
    layout.runs = lineRuns({QString(), part.number, QString()}, layout.valuePixels, box);
    if (withBand)
        placeBand(layout, part.prefix + part.unit, QRectF(rimMargin, 0, side - 2 * rimMargin, bandHeight));
    return layout;
}

TrayIconPainter::Layout twoLines(const QString& first, const QString& second, int side)
{
    // The symbol stays unset, since the two lines take the whole square; at side 32 each is 15
    // high.
    TrayIconPainter::Layout layout;
    const double lineHeight = (side - 2 * rimMargin) / 2;
    const std::array<LabelPart, 2> parts = {split(first), split(second)};
    const std::array<QRectF, 2> boxes = {QRectF(rimMargin, rimMargin, side - 2 * rimMargin, lineHeight),
                                         QRectF(rimMargin, rimMargin + lineHeight, side - 2 * rimMargin, lineHeight)};
    // One size for both lines, so that the two rates compare at a glance.
    layout.valuePixels = largestPixels;
    for (const LabelPart& part : parts) {
        // The smaller fit wins: if one line fits at 14 and the other at 11, both are drawn at 11.
        // Prefix and unit are measured at the reduced size in which lineRuns() draws them.
        layout.valuePixels = std::min(layout.valuePixels, fittedPixels(boxes[0].size(), [&](int p) {
            return advance(part.prefix, p * smallTypeShare) + advance(part.number, p) + advance(part.unit, p * smallTypeShare);
        }));
    }
    for (std::size_t line = 0; line < parts.size(); ++line)
        layout.runs += lineRuns(parts[line], layout.valuePixels, boxes[line]);
    return layout;
}

QImage filledWith(const QImage& mask, const QColor& colour)
{
    QImage result = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // SourceIn keeps the shape of the mask and takes the new colour, multiplying the two alphas;
    // an opaque mask pixel filled with alpha 150 ends at 150.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter works in logical units, so a 64 pixel image at ratio 2 is filled as 32 by 32.
    painter.fillRect(QRect(QPoint(0, 0), result.size() / result.devicePixelRatio()), colour);
    return result;
}

QImage mask(const QString& symbolName, const TrayIconPainter::Layout& layout, int side, double scale)
{
    QImage image(QSize(side, side) * scale, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so the layout's logical coordinates can be used unchanged at
    // every scale.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::black);
    if (layout.symbol)
        SymbolCatalog::paint(painter, *layout.symbol, symbolName, Qt::black);
    for (const TrayIconPainter::Run& run : layout.runs) {
        painter.setFont(run.font);
        painter.drawText(run.baseline, run.text);
    }
    return image;
}

} // namespace

TrayIconPainter::Layout TrayIconPainter::layout(const std::optional<QString>& label, int side)
{
    // Empty parts are skipped, so an empty or blank label is drawn as the dash, like an absent
    // one.
    const QStringList parts = label ? label->split(u' ', Qt::SkipEmptyParts) : QStringList();
    // A space divides the lines: "↓1.5M ↑200K" becomes two. Further parts stay on the second line,
    // so "a b c" gives "a" and "b c".
    if (parts.size() >= 2)
        return twoLines(parts.first(), parts.mid(1).join(u' '), side);
    return oneLine(parts.isEmpty() ? missingValue : parts.first(), side);
}

QImage TrayIconPainter::image(const QString& symbolName, const std::optional<QString>& label, int side, double scale)
{
    const QImage drawn = mask(symbolName, layout(label, side), side, scale);
    const QImage rim = filledWith(drawn, QColor(0, 0, 0, 150));
    QImage result(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(scale);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // One device pixel in logical units, 0.5 at scale 2, which keeps the rim equally thin at each
    // scale.
    const double pixel = 1.0 / scale;
    static constexpr std::array<QPointF, 8> offsets = {{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
    // The eight shifted copies add up where they overlap: two layers of alpha 150 already cover
    // about 83 percent.
    for (const QPointF& offset : offsets)
        painter.drawImage(offset * pixel, rim);
    // Drawn last, so that the white covers the rim copies lying under the ink itself.
    painter.drawImage(QPointF(0, 0), filledWith(drawn, Qt::white));
    return result;
}

QIcon TrayIconPainter::icon(const QString& symbolName, const std::optional<QString>& label, double scale)
{
    QList<QPixmap> pictures;
    // Each picture measures side * scale device pixels, and the engine compares those pixel sizes
    // with the request.
    for (const int side : sides)
        pictures << QPixmap::fromImage(image(symbolName, label, side, scale));
    // The icon takes ownership of the engine.
    return QIcon(new TrayIconEngine(std::move(pictures)));
}

QRectF TrayIconPainter::inkBounds(const Layout& layout)
{
    // Without a symbol this starts as a null rectangle, which the union ignores.
    QRectF bounds = layout.symbol.value_or(QRectF());
    // The tight rectangle is relative to the start of the text on its baseline, so it is moved to
    // where the run is drawn.
    for (const Run& run : layout.runs)
        bounds |= QFontMetricsF(run.font).tightBoundingRect(run.text).translated(run.baseline);
    return bounds;
}
