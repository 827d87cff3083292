/*
 * Turns symbol names into tinted icon images by way of a sorted table of SVG paths. paint() works
 * out the size and pixel ratio and asks image(), which looks the name up, renders the SVG onto a
 * transparent square, passes that through tinted() and keeps the result in a cache shared by all
 * callers. The lookup is a binary search, so the table's order is checked at compile time.
 */
#include "NimbraStatusKit/Drawing/SymbolCatalog.h"

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

#include <algorithm>
#include <array>

namespace {

// Sorted by name, so lookups are a binary search. Icons come from the 16-pixel monochrome sets
// where one exists, else from the 22-pixel or the symbolic set.
constexpr auto symbols = std::to_array<SymbolCatalog::Symbol>({
    {"app.dashed", "actions/16/select-rectangular.svg"},
    {"archivebox", "mimetypes/16/application-x-archive.svg"},
    {"arrow.clockwise", "actions/16/view-refresh.svg"},
    {"arrow.triangle.2.circlepath", "actions/16/media-playlist-repeat.svg"},
    {"arrow.up.arrow.down", "actions/16/view-sort.svg"},
    {"arrow.up.forward.square", "actions/16/document-export.svg"},
    {"battery.100percent.bolt", "status/16/battery-100-charging.svg"},
    {"battery.75percent", "status/16/battery-070.svg"},
    {"bolt.fill", "preferences/22/preferences-desktop-thunderbolt.svg"},
    {"chart.pie", "actions/16/office-chart-pie.svg"},
    {"checkmark", "actions/16/checkmark.svg"},
    {"checkmark.circle", "emblems/16/emblem-checked.svg"},
    {"checkmark.circle.fill", "emblems/16/emblem-success.svg"},
    {"checkmark.seal", "actions/16/approved.svg"},
    {"checkmark.shield", "status/22/security-high.svg"},
    {"checkmark.shield.fill", "status/22/security-high.svg"},
    {"chevron.down", "actions/16/arrow-down.svg"},
    {"chevron.right", "actions/16/arrow-right.svg"},
    {"chevron.up", "actions/16/arrow-up.svg"},
    {"circle", "status/16/task-process-0.svg"},
    {"cpu", "actions/16/speedometer.svg"},
    {"cube.box", "mimetypes/16/package-x-generic.svg"},
    {"doc.badge.clock", "actions/16/document-open-recent.svg"},
    {"doc.badge.gearshape", "actions/16/run-build-file.svg"},
    {"doc.on.doc", "actions/16/edit-copy.svg"},
    {"doc.text", "actions/16/view-pim-notes.svg"},
    {"exclamationmark.octagon.fill", "emblems/16/emblem-important.svg"},
    {"exclamationmark.triangle.fill", "emblems/16/emblem-warning.svg"},
    {"folder", "places/16/folder.svg"},
    {"folder.badge.gearshape", "places/16/folder-development.svg"},
    {"folder.badge.minus", "places/16/folder-temp.svg"},
    {"folder.fill", "places/16/folder-black.svg"},
    {"gamecontroller.fill", "devices/16/input-gamepad.svg"},
    {"gearshape", "emblems/symbolic/emblem-system-symbolic.svg"},
    {"gearshape.2", "places/16/folder-build.svg"},
    {"gearshape.2.fill", "places/16/folder-build.svg"},
    {"hammer", "actions/16/run-build.svg"},
    {"hammer.fill", "actions/16/run-build.svg"},
    {"info.circle", "actions/16/help-about.svg"},
    {"internaldrive", "devices/16/drive-harddisk.svg"},
    {"internaldrive.fill", "devices/16/drive-harddisk.svg"},
    {"line.3.horizontal.decrease.circle", "actions/16/view-filter.svg"},
    {"link", "actions/16/link.svg"},
    {"lock.fill", "actions/16/lock.svg"},
    {"lock.shield", "status/16/firewall-applet-shields_up.svg"},
    {"lock.shield.fill", "status/16/firewall-applet-shields_up.svg"},
    {"magnifyingglass", "actions/16/search.svg"},
    {"memorychip", "devices/16/media-flash-memory-stick.svg"},
    {"minus.circle", "actions/16/process-stop.svg"},
    {"minus.circle.fill", "emblems/16/emblem-remove.svg"},
    {"mug", "emotes/22/drink-beer.svg"},
    {"network", "actions/16/globe.svg"},
    {"opticaldiscdrive", "devices/16/drive-optical.svg"},
    {"play.fill", "actions/16/media-playback-start.svg"},
    {"plus", "actions/16/list-add.svg"},
    {"puzzlepiece.extension", "actions/16/plugins.svg"},
    {"questionmark.circle", "emblems/16/emblem-question.svg"},
    {"shippingbox", "actions/16/package.svg"},
    {"shippingbox.fill", "actions/16/package.svg"},
    {"slider.horizontal.3", "actions/16/configure.svg"},
    {"sparkles", "actions/symbolic/special-effects-symbolic.svg"},
    {"square.grid.2x2", "actions/16/view-list-icons.svg"},
    {"square.grid.3x3", "actions/symbolic/view-app-grid-symbolic.svg"},
    {"square.stack.3d.up", "actions/16/dialog-layers.svg"},
    {"stop.circle", "status/16/media-playback-stopped.svg"},
    {"stop.circle.fill", "actions/16/media-playback-stop.svg"},
    {"terminal", "places/16/folder-script.svg"},
    {"terminal.fill", "places/16/folder-script.svg"},
    {"thermometer.medium", "status/16/temperature-normal.svg"},
    {"trash", "places/16/user-trash.svg"},
    {"wrench.and.screwdriver", "actions/16/tools.svg"},
    {"wrench.and.screwdriver.fill", "actions/16/tools.svg"},
    {"xmark", "actions/16/edit-delete-remove.svg"},
    {"xmark.circle", "actions/16/dialog-close.svg"},
    {"xmark.circle.fill", "actions/16/window-close.svg"},
    {"xmark.octagon.fill", "emblems/16/emblem-error.svg"},
    {"xmark.shield.fill", "status/22/security-low.svg"},
});

} // namespace

namespace {

// Orders names by their bytes, as strcmp does, but usable at compile time. A name sorts before a
// longer one that begins with it: for "checkmark" and "checkmark.circle" the loop stops at the
// first one's end, and its zero byte is below the dot.
constexpr bool lessByName(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    // Compared as unsigned, so bytes above 127, which a Latin-1 key can hold, sort after ASCII
    // even where char is signed.
    return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

constexpr bool sortedByName()
{
    // Each name must be strictly below the next, so a repeated name fails as surely as a misplaced
    // one.
    for (std::size_t i = 1; i < symbols.size(); ++i)
        if (!lessByName(symbols[i - 1].name, symbols[i].name))
            return false;
    return true;
}
static_assert(sortedByName(), "symbol table must stay sorted by name, without repeats");

const SymbolCatalog::Symbol* find(const QString& name)
{
    // Held in a variable because the search reads the bytes through constData().
    const QByteArray key = name.toLatin1();
    const auto it = std::lower_bound(symbols.begin(), symbols.end(), key.constData(),
                                     [](const SymbolCatalog::Symbol& s, const char* k) { return lessByName(s.name, k); });
    // The search gives the first name not below the key, which for an unknown name is merely its
    // neighbour: "folder.open" lands on "gamecontroller.fill". Hence the test for equality.
    if (it == symbols.end() || key != it->name)
        return nullptr;
    // Points into the constant table, so it stays valid for the whole run.
    return &*it;
}

// A colour is taken for a white detail when all its channels are above this level; between it and
// pure white the coverage fades, which keeps anti-aliased edges smooth.
constexpr int whiteDetailFloor = 191;

// Joins all that changes the picture, the tint's alpha included: "trash" at 16 in opaque black at
// ratio 2 gives "trash|16|4278190080|2". The theme folder is left out because image() uses only
// the default one.
QString cacheKey(const QString& name, int side, const QColor& tint, qreal ratio)
{
    return QStringLiteral("%1|%2|%3|%4").arg(name).arg(side).arg(tint.rgba()).arg(ratio);
}

} // namespace

std::span<const SymbolCatalog::Symbol> SymbolCatalog::all() { return symbols; }

bool SymbolCatalog::contains(const QString& name) { return find(name) != nullptr; }

// Builds the path from the table without looking at the disk; a missing file shows only when
// image() tries to load it.
std::optional<QString> SymbolCatalog::iconFile(const QString& name, const QString& themeRoot)
{
    const Symbol* symbol = find(name);
    if (symbol == nullptr)
        return std::nullopt;
    return themeRoot + QLatin1Char('/') + QString::fromLatin1(symbol->iconPath);
}

QImage SymbolCatalog::tinted(const QImage& icon, const QColor& tint)
{
    // Undoes premultiplication, so the channels hold the true colours. In premultiplied form a
    // half-transparent white has channels near 128 and would not be recognised as white.
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    const QRgb tintRgb = tint.rgb();
    const double tintAlpha = tint.alphaF();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;
            // The lowest channel decides, so a strong colour such as pure yellow (255, 255, 0)
            // counts as not white at all and keeps its coverage.
            const int darkest = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            // Rises from 0 at the floor to 1 at pure white. A lowest channel of 223 gives 32 / 64
            // = 0.5, so a pixel of alpha 200 under an opaque tint ends at 100; at 255 it ends at
            // 0, a hole.
            const double whiteness = std::clamp((darkest - whiteDetailFloor) / double(255 - whiteDetailFloor), 0.0, 1.0);
            const int coverage = qRound(alpha * (1.0 - whiteness) * tintAlpha);
            line[x] = qRgba(qRed(tintRgb), qGreen(tintRgb), qBlue(tintRgb), coverage);
        }
    }
    out.setDevicePixelRatio(icon.devicePixelRatio());
    return out;
}

QImage SymbolCatalog::image(const QString& name, int side, const QColor& tint, qreal devicePixelRatio)
{
    // Holds up to 400 images, each counted as one whatever its size; beyond that the least
    // recently used go.
    static QCache<QString, QImage> cache(400);
    const QString key = cacheKey(name, side, tint, devicePixelRatio);
    if (const QImage* hit = cache.object(key))
        return *hit;
    const std::optional<QString> file = iconFile(name);
    // Failures return before the insert, so they are not cached and the next call tries again.
    if (!file || side <= 0)
        return {};
    QSvgRenderer renderer(*file);
    if (!renderer.isValid())
        return {};
    // Physical pixels: side 16 at ratio 1.25 gives 20, and never fewer than one.
    const int pixels = qMax(1, qRound(side * devicePixelRatio));
    QImage raw(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show wherever the icon draws nothing.
    raw.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read below.
        QPainter painter(&raw);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    QImage result = tinted(raw, tint);
    // Makes 32 pixels at ratio 2 count as 16 logical ones when drawn.
    result.setDevicePixelRatio(devicePixelRatio);
    // The cache owns this heap copy and may delete it later; callers get their own QImage sharing
    // the pixels.
    cache.insert(key, new QImage(result));
    return result;
}

void SymbolCatalog::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up, so a side of 15.4 is rendered at 16 and scaled down slightly, not enlarged.
    const QImage icon = image(name, qCeil(side), tint, ratio);
    if (icon.isNull())
        return;
    // A 40 by 20 rectangle at the origin gives a 20 by 20 square starting at x 10, y 0.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, icon);
}
