/*
 * Paints shadows, borders, panels and backdrops with a caller's QPainter and keeps no state but a
 * cache of finished shadow pictures. A shadow goes from paintShadow to shadowImage, which fills
 * the shape into an alpha mask, has blurAlpha soften it and then colours it. The panel, chrome and
 * callout painters fill the shape's path first and then call strokeInsideEdge, so the border lies
 * over the fill. Shadows are left to the caller, who has to paint them before the surface they
 * belong under.
 */
#include "NimbraApp/Views/Design/SurfacePainter.h"

#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QCache>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

#include <array>
#include <cmath>
#include <vector>

namespace SurfacePainter {
namespace {

// Three box blurs approximate a Gaussian of standard deviation sigma.
std::array<int, 3> boxRadii(qreal sigma)
{
    // The three widths are odd so each box has a centre sample, and they are mixed to come closest
    // to the wanted variance. For sigma 7, ideal is about 14.04, so lower becomes 13 and upper 15;
    // mIdeal is 1.5 and m is 2, which gives radii 6, 6 and 7.
    constexpr int passes = 3;
    const qreal ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal mIdeal = (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    const int m = qRound(mIdeal);
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i)
        radii[i] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass over `count` samples spaced `stride` apart, from `source` into `target`.
void boxPass(const uchar* source, uchar* target, int count, int stride, int radius)
{
    // Keeps a running sum, so the cost per sample does not grow with the radius. Samples beyond
    // either end count as zero, which lets the shadow fade out at the image border. The source and
    // target must be different buffers, because source samples are still read after their position
    // has been written in the target.
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += (i >= 0 && i < count) ? source[i * stride] : 0;
    for (int i = 0; i < count; ++i) {
        // Adding half the window before dividing rounds to nearest; plain truncation would darken
        // or thin the mask a little in each of the passes.
        target[i * stride] = static_cast<uchar>((sum + window / 2) / window);
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        sum -= (leaving >= 0 && leaving < count) ? source[leaving * stride] : 0;
        sum += (entering < count) ? source[entering * stride] : 0;
    }
}

void blurAlpha(QImage& mask, qreal sigma)
{
    if (sigma <= 0)
        return;
    // Expects one byte per pixel. Each round blurs the rows into scratch and the columns back into
    // the mask, so the result ends in the mask whatever the number of rounds. Scratch copies the
    // mask's row length, padding included, so one stride serves both.
    const int width = mask.width();
    const int height = mask.height();
    const qsizetype rowBytes = mask.bytesPerLine();
    std::vector<uchar> scratch(static_cast<std::size_t>(rowBytes) * height);
    for (int radius : boxRadii(sigma)) {
        uchar* pixels = mask.bits();
        for (int y = 0; y < height; ++y)
            boxPass(pixels + y * rowBytes, scratch.data() + y * rowBytes, width, 1, radius);
        for (int x = 0; x < width; ++x)
            boxPass(scratch.data() + x, pixels + x, height, static_cast<int>(rowBytes), radius);
    }
}

QString shadowKey(const SurfaceShape& shape, QSizeF size, const QColor& colour, qreal blur, qreal ratio)
{
    // The radius is the one resolved for this size, so corner radii that are cut to the same half
    // side share an entry. The offset is absent because it moves the finished picture without
    // changing it; anything new that alters the pixels must be added here.
    return QStringLiteral("%1|%2|%3x%4|%5|%6|%7")
        .arg(shape.isCapsule())
        .arg(shape.radiusIn(QRectF(QPointF(), size)))
        .arg(size.width())
        .arg(size.height())
        .arg(colour.rgba())
        .arg(blur)
        .arg(ratio);
}

} // namespace

// The text token is opaque, so the resulting alpha is the opacity itself: 0.06 gives about 15 of
// 255. Changing that token recolours the shadows too.
QColor shadowColor(double opacity) { return ThemeSurface::withOpacity(ThemeSurface::primaryText(), opacity); }

qreal shadowReach(qreal blurRadius, QPointF offset)
{
    // The larger offset component is added on all sides, which keeps the reach symmetric. Blur 14
    // with offset (0, 4) gives 21 + 1 + 4 = 26. It must not fall below the margin used in
    // paintShadow plus the offset, or SurfaceEffect reports too small a bounding rectangle and the
    // shadow is cut off.
    return std::ceil(1.5 * blurRadius) + 1 + std::max(std::abs(offset.x()), std::abs(offset.y()));
}

QImage shadowImage(const SurfaceShape& shape, QSizeF size, const QColor& colour, qreal blurRadius, qreal devicePixelRatio)
{
    static QCache<QString, QImage> cache(64);
    const QString key = shadowKey(shape, size, colour, blurRadius, devicePixelRatio);
    if (const QImage* hit = cache.object(key))
        return *hit;
    // This margin must match the one in paintShadow, which uses it to place the picture. It also
    // has to hold the three box radii: for blur 14 it is 22, while the boxes spread 6 + 6 + 7 =
    // 19.
    const qreal margin = std::ceil(1.5 * blurRadius) + 1;
    const QSize pixels((QSizeF(size.width() + 2 * margin, size.height() + 2 * margin) * devicePixelRatio).toSize());
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before blurAlpha touches the mask's bytes directly.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillPath(shape.path(QRectF(QPointF(margin, margin), size)), Qt::black);
    }
    // Sigma is converted to device pixels because the mask is: blur 14 at ratio 2 gives 14.
    blurAlpha(mask, blurRadius / 2 * devicePixelRatio);
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(colour);
    {
        QPainter painter(&shadow);
        // Starts from a solid block of the colour and keeps it in proportion to the mask's alpha,
        // so the colour's own opacity is multiplied in as well.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, mask);
    }
    // Set after the mask is drawn, so that both images are still composed pixel for pixel.
    shadow.setDevicePixelRatio(devicePixelRatio);
    // The cost counts started blocks of 64 KiB against the limit of 64. A 444 by 344 picture takes
    // 610,944 bytes and costs 10, so six of them fit. QCache deletes an entry that costs more than
    // the limit, which is why the local image is returned and not the cached one.
    cache.insert(key, new QImage(shadow), static_cast<int>(shadow.sizeInBytes() / 1024 / 64) + 1);
    return shadow;
}

void paintShadow(QPainter& painter, const SurfaceShape& shape, const QRectF& rect, const QColor& colour,
                 qreal blurRadius, QPointF offset)
{
    if (colour.alpha() == 0 || rect.isEmpty())
        return;
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage shadow = shadowImage(shape, rect.size(), colour, blurRadius, ratio);
    const qreal margin = std::ceil(1.5 * blurRadius) + 1;
    // The picture carries its margin, so it starts that much before the shape. With the rectangle
    // at (10, 10), blur 14 and offset (0, 4), it is drawn at (-12, -8).
    painter.drawImage(rect.topLeft() + offset - QPointF(margin, margin), shadow);
}

void strokeInsideEdge(QPainter& painter, const SurfaceShape& shape, const QRectF& rect, const QBrush& brush, qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Without this, a brush left on the caller's painter would fill the shape over its contents.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(brush, width));
    painter.drawPath(shape.insideStrokePath(rect, width));
    painter.restore();
}

void paintGlassPanel(QPainter& painter, const QRectF& rect, const AccessibilitySettings& settings)
{
    const SurfaceShape shape = SurfaceShape::roundedRect(panelCornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape.path(rect), ThemeSurface::cardFill());
    painter.restore();
    const bool strong = settings.increaseContrast;
    strokeInsideEdge(painter, shape, rect, strong ? ThemeSurface::borderStrong() : ThemeSurface::border(), strong ? 1.5 : 1.0);
}

qreal chromeShadowRadius(const AccessibilitySettings& settings) { return settings.reduceTransparency ? 12 : 14; }

namespace {

// Widgets cannot blur what lies behind them; the ultra-thin material is drawn as its light tint.
constexpr double materialTintOpacity = 0.35;
constexpr double chromeWashOpacity = 0.45;

QBrush chromeBorderBrush(const QRectF& rect, bool increaseContrast)
{
    // Increased contrast drops the gradient, whose near-white start would hardly stand out on a
    // light background.
    if (increaseContrast)
        return ThemeSurface::borderStrong();
    QLinearGradient rim(rect.topLeft(), rect.bottomRight());
    rim.setColorAt(0, ThemeSurface::withOpacity(Qt::white, 0.95));
    rim.setColorAt(1, ThemeSurface::withOpacity(ThemeSurface::border(), 0.85));
    return rim;
}

} // namespace

void paintChrome(QPainter& painter, const QRectF& rect, const SurfaceShape& shape, const AccessibilitySettings& settings)
{
    const QPainterPath outline = shape.path(rect);
    const qreal width = settings.increaseContrast ? 1.5 : 1.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (settings.reduceTransparency) {
        painter.fillPath(outline, ThemeSurface::cardFill());
        painter.restore();
        strokeInsideEdge(painter, shape, rect, settings.increaseContrast ? ThemeSurface::borderStrong() : ThemeSurface::border(), width);
        return;
    }
    // The two white layers add up to 1 - 0.55 * 0.65, about 0.64 opacity, so roughly a third of
    // what lies behind stays visible.
    painter.fillPath(outline, ThemeSurface::withOpacity(Qt::white, chromeWashOpacity));
    painter.fillPath(outline, ThemeSurface::withOpacity(Qt::white, materialTintOpacity));
    painter.restore();
    strokeInsideEdge(painter, shape, rect, chromeBorderBrush(rect, settings.increaseContrast), width);
}

void paintCallout(QPainter& painter, const QRectF& rect, const QColor& tint, double fillOpacity, bool increaseContrast)
{
    const SurfaceShape shape = SurfaceShape::roundedRect(calloutCornerRadius);
    const QPainterPath outline = shape.path(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The opaque base keeps the tint's look independent of what was painted below.
    painter.fillPath(outline, ThemeSurface::cardFill());
    painter.fillPath(outline, ThemeSurface::withOpacity(tint, fillOpacity));
    painter.restore();
    strokeInsideEdge(painter, shape, rect, ThemeSurface::withOpacity(tint, increaseContrast ? 0.72 : 0.3), increaseContrast ? 1.5 : 1.0);
}

void paintBackdrop(QPainter& painter, const QRectF& rect, bool reduceTransparency)
{
    if (reduceTransparency) {
        painter.fillRect(rect, ThemeSurface::canvas());
        return;
    }
    QLinearGradient wash(rect.topLeft(), rect.bottomRight());
    wash.setColorAt(0, QColor(237, 243, 250));
    wash.setColorAt(0.5, ThemeSurface::canvas());
    wash.setColorAt(1, QColor(247, 249, 252));
    painter.fillRect(rect, wash);

    // Full strength holds from the centre to startRadius and then fades to nothing at endRadius;
    // past that the clear last stop continues, so filling the whole rectangle adds no edge. The
    // stop for 24 of 640 sits at 0.0375. Stops must lie within 0 to 1, so startRadius may not
    // exceed endRadius. The radii are fixed lengths and do not grow with the window.
    const auto glow = [&](QPointF centre, QColor colour, double opacity, qreal startRadius, qreal endRadius) {
        QRadialGradient gradient(centre, endRadius);
        gradient.setColorAt(startRadius / endRadius, ThemeSurface::withOpacity(colour, opacity));
        gradient.setColorAt(1, ThemeSurface::withOpacity(colour, 0));
        gradient.setColorAt(0, ThemeSurface::withOpacity(colour, opacity));
        painter.fillRect(rect, gradient);
    };
    glow(rect.topLeft(), QColor(219, 234, 254), 0.42, 24, 640);
    glow(rect.bottomRight(), QColor(224, 242, 254), 0.24, 40, 560);
}

} // namespace SurfacePainter
