/*
 * Draws a menu bar item, a symbol followed by a value, as a transparent image and keeps the result
 * for reuse. Images are cached per metric under their text and scale, and the cache is shared by
 * the whole process without a lock, so calls must not overlap. The item's width is reserved for
 * the metric's widest value, which keeps it steady as the value changes.
 */
#include "NimbraStatusKit/Tray/MenuBarItemRenderer.h"

#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"
#include "NimbraStatusKit/Drawing/SymbolCatalog.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

constexpr int itemSymbolSide = 14;

using MetricCache = std::map<std::pair<QString, double>, QImage>;

struct RendererState {
    std::map<StatusMetric, MetricCache> cache;
    // Zero means that nothing has been drawn yet.
    double lastScale = 0;
};

RendererState& state()
{
    static RendererState shared;
    return shared;
}

const QFont& textFont()
{
    static const QFont font = PopoverStyle::monospacedDigitFont(12, QFont::Medium);
    return font;
}

double textWidth(const QString& text) { return QFontMetricsF(textFont()).horizontalAdvance(text); }

} // namespace

double MenuBarItemRenderer::backingScale(const QList<double>& screenScales)
{
    // Without screens a scale of 2 is assumed, and the result is at least 1. Screens at 1 and 1.5
    // give 1.5, so the image is sharp on the densest one.
    const double largest = screenScales.isEmpty() ? 2.0 : *std::max_element(screenScales.begin(), screenScales.end());
    return std::max(largest, 1.0);
}

double MenuBarItemRenderer::currentBackingScale()
{
    QList<double> scales;
    for (const QScreen* screen : QGuiApplication::screens())
        scales << screen->devicePixelRatio();
    if (scales.isEmpty() && QGuiApplication::primaryScreen())
        scales << QGuiApplication::primaryScreen()->devicePixelRatio();
    return backingScale(scales);
}

QImage MenuBarItemRenderer::image(StatusMetric metric, const std::optional<QString>& value)
{
    return image(metric, value, currentBackingScale());
}

QImage MenuBarItemRenderer::image(StatusMetric metric, const std::optional<QString>& value, double scale)
{
    RendererState& s = state();
    // A new scale empties the cache of all metrics, since the old images no longer match. This
    // must happen before a reference into the cache is taken below.
    if (s.lastScale != 0 && s.lastScale != scale)
        s.cache.clear();
    s.lastScale = scale;
    const QString text = value.value_or(QStringLiteral("–"));
    MetricCache& images = s.cache[metric];
    if (const auto hit = images.find({text, scale}); hit != images.end())
        return hit->second;
    const QImage drawn = renderImage(metric, text, scale);
    // A full cache is emptied as a whole instead of dropping single images, so the count stays
    // within the maximum and no order of use has to be tracked.
    if (images.size() >= maximumImagesPerMetric)
        images.clear();
    images.emplace(std::make_pair(text, scale), drawn);
    return drawn;
}

void MenuBarItemRenderer::purge(StatusMetric metric) { state().cache.erase(metric); }

void MenuBarItemRenderer::purgeAll() { state().cache.clear(); }

int MenuBarItemRenderer::cachedImageCount(StatusMetric metric)
{
    // Looks up with find because operator[] would add an empty entry for a metric that is merely
    // being counted.
    const auto& cache = state().cache;
    const auto found = cache.find(metric);
    return found == cache.end() ? 0 : static_cast<int>(found->second.size());
}

int MenuBarItemRenderer::reservedTextWidth(StatusMetric metric)
{
    // Measured once per metric and kept for the life of the process; purging images does not reset
    // it.
    static std::map<StatusMetric, int> widths;
    const auto found = widths.find(metric);
    if (found != widths.end())
        return found->second;
    const int width = static_cast<int>(std::ceil(textWidth(MenuBarLabelFormatter::widestValue(metric))));
    widths.emplace(metric, width);
    return width;
}

QImage MenuBarItemRenderer::renderImage(StatusMetric metric, const QString& text, double scale)
{
    const QImage symbolImage = SymbolCatalog::image(symbol(metric), itemSymbolSide, Qt::black, scale);
    const double measured = textWidth(text);
    // Text wider than the reserved width widens the item instead of being cut off.
    const int slot = std::max(static_cast<int>(std::ceil(measured)), reservedTextWidth(metric));
    const int width = static_cast<int>(std::ceil(itemSymbolSide + symbolGap + slot));
    // The pixel size is the logical size times the scale, rounded up: a width of 50 at scale 1.5
    // gives 75 pixels.
    QImage image(std::max(1, static_cast<int>(std::ceil(width * scale))),
                 std::max(1, static_cast<int>(std::ceil(imageHeight * scale))), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is created, so that the drawing below works in logical units at any
    // scale.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (!symbolImage.isNull())
        painter.drawImage(QRectF(0, (imageHeight - itemSymbolSide) / 2.0, itemSymbolSide, itemSymbolSide), symbolImage);
    painter.setFont(textFont());
    painter.setPen(Qt::black);
    // The text box starts at width minus the measured width, so a short value sits at the right
    // edge and the spare room falls between it and the symbol.
    painter.drawText(QRectF(width - measured, 0, measured, imageHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}
