#include "NimbraApp/Views/Uninstaller/AppIconCache.h"

#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/ThemeIconCandidates.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>

#include <cstdio>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace {

// A pixel fainter than this does not show on the row.
constexpr int visibleAlpha = 64;

QHash<QString, QPixmap>& cache()
{
    static QHash<QString, QPixmap> icons;
    return icons;
}

AppIconCache::Loader& loader()
{
    static AppIconCache::Loader current;
    return current;
}

// The icons asked to be made on a later turn, in the order asked, each with whom to hand it to.
struct PendingIcon {
    InstalledAppRecord app;
    std::vector<std::pair<QPointer<QObject>, std::function<void(const QPixmap&)>>> receivers;
};

std::deque<PendingIcon>& pendingIcons()
{
    static std::deque<PendingIcon> pending;
    return pending;
}

void makeNextPendingIcon();

// Takes the next icon's turn: a posted event of a priority below the repaints', so that a list
// whose rows have just been laid out is painted before its first icon is made (a zero timer would
// come first, and with it the first icon's theme lookup and reading).
class IconTurn : public QObject {
public:
    using QObject::QObject;

    static void post()
    {
        static QPointer<IconTurn> turn;
        if (!turn)
            turn = new IconTurn(QCoreApplication::instance());
        QCoreApplication::postEvent(turn, new QEvent(QEvent::User), Qt::LowEventPriority - 1);
    }

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            makeNextPendingIcon();
    }
};

// Makes the first pending icon and hands it out; the next waits for the next turn.
void makeNextPendingIcon()
{
    auto& pending = pendingIcons();
    if (pending.empty())
        return;
    PendingIcon next = std::move(pending.front());
    pending.pop_front();
    if (!pending.empty())
        IconTurn::post();
    const bool wanted = std::any_of(next.receivers.begin(), next.receivers.end(), [](const auto& receiver) { return !receiver.first.isNull(); });
    if (!wanted)
        return;
    const QPixmap made = AppIconCache::icon(next.app);
    for (const auto& [receiver, ready] : next.receivers) {
        if (!receiver.isNull())
            ready(made);
    }
}

// Qt's SVG renderer sizes text drawn under a scaling transform wrongly in some icons that
// applications install (xterm's mini.xterm.svg): every such text element makes QFont warn about a
// negative pixel size, the text is left out and the icon then paints next to nothing, so the
// generic icon stands in. The warning is about someone else's file and already handled, so only
// it is dropped, and only while an icon is rasterised; every other message goes on as before.
class IconTextSizeWarningsMuted {
public:
    IconTextSizeWarningsMuted() { previous() = qInstallMessageHandler(&filter); }
    ~IconTextSizeWarningsMuted() { qInstallMessageHandler(previous()); }
    IconTextSizeWarningsMuted(const IconTextSizeWarningsMuted&) = delete;
    IconTextSizeWarningsMuted& operator=(const IconTextSizeWarningsMuted&) = delete;

private:
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && message.startsWith(QLatin1String("QFont::setPixelSize: Pixel size <= 0")))
            return;
        if (previous())
            previous()(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
};

// The picture as the reader's format reads it; vector icons are rasterised at the cache's size
// rather than their nominal one.
QImage readWith(QImageReader& reader, const QString& file)
{
    if (reader.format() == "svg" || file.endsWith(QLatin1String(".svg")))
        reader.setScaledSize(QSize(AppIconCache::side, AppIconCache::side));
    return reader.read();
}

// An icon that paints nothing (an SVG whose drawing the renderer cannot show) counts as none. The
// file is read as the format its suffix names first: left to find the format itself, the reader
// asks every image plugin installed, which loads each of them (libjpeg with its own) for the
// program's first icon, even a PNG's. Only a file that its suffix does not let be read (none, or
// another format's) is told by its contents.
QImage readImage(const QString& file)
{
    // Only a regular file (a link to one is followed) is opened: a FIFO or device node named like an
    // icon never makes the window wait.
    QFile device;
    if (!RegularFile::openInto(device, FileURL::fromPath(file), RegularFile::Links::followed))
        return {};
    QImageReader bySuffix(&device, QFileInfo(file).suffix().toLower().toLatin1());
    bySuffix.setAutoDetectImageFormat(false);
    QImage image = readWith(bySuffix, file);
    if (image.isNull() && device.seek(0)) {
        QImageReader byContents(&device);
        image = readWith(byContents, file);
    }
    return AppIconCache::paintsNothing(image) ? QImage() : image;
}

// hicolor and the pixmaps folder of every XDG data folder, largest sizes first.
QImage fromDataFolders(const QString& name)
{
    static const QStringList sizes = {QStringLiteral("scalable"), QStringLiteral("256x256"), QStringLiteral("128x128"),
                                      QStringLiteral("64x64"),    QStringLiteral("48x48"),   QStringLiteral("32x32")};
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : folders) {
        for (const QString& size : sizes) {
            for (const char* extension : {".svg", ".png"}) {
                const QString file = folder + QStringLiteral("/icons/hicolor/") + size + QStringLiteral("/apps/") + name
                    + QLatin1String(extension);
                if (const QImage image = QFileInfo::exists(file) ? readImage(file) : QImage(); !image.isNull())
                    return image;
            }
        }
    }
    for (const QString& folder : folders + QStringList{QStringLiteral("/usr/share")}) {
        for (const char* extension : {".svg", ".png", ".xpm"}) {
            const QString file = folder + QStringLiteral("/pixmaps/") + name + QLatin1String(extension);
            if (const QImage image = QFileInfo::exists(file) ? readImage(file) : QImage(); !image.isNull())
                return image;
        }
    }
    return {};
}

// The theme's icon of that name, asked of Qt only when nothing its lookup may open where the user can
// write is other than a regular file: Qt opens what it finds with a plain open, which a FIFO holds.
QIcon themeIcon(const QString& name)
{
    if (!ThemeIconCandidates::onlyRegularFiles(name, QIcon::themeSearchPaths(), QIcon::fallbackSearchPaths()))
        return {};
    return QIcon::fromTheme(name);
}

QImage fromIconKey(const QString& key)
{
    if (key.isEmpty())
        return {};
    if (QDir::isAbsolutePath(key))
        return QFileInfo(key).isFile() ? readImage(key) : QImage();
    // A name never carries a folder; one that does is not looked up.
    if (key.contains(QLatin1Char('/')))
        return {};
    const QIcon themed = themeIcon(key);
    if (!themed.isNull()) {
        const QImage image = themed.pixmap(AppIconCache::side, AppIconCache::side).toImage();
        if (!AppIconCache::paintsNothing(image))
            return image;
    }
    return fromDataFolders(key);
}

QPixmap sized(const QImage& image)
{
    return QPixmap::fromImage(image.scaled(AppIconCache::side, AppIconCache::side, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation));
}

} // namespace

QImage AppIconCache::loadFromDesktopEntry(const InstalledAppRecord& app)
{
    const std::optional<DesktopEntry> entry = DesktopEntry::read(app.bundleURL);
    if (!entry)
        return {};
    const IconTextSizeWarningsMuted muted;
    return fromIconKey(entry->value(QStringLiteral("Icon")).value_or(QString()).trimmed());
}

QPixmap AppIconCache::genericIcon()
{
    static const QPixmap generic = [] {
        const QIcon themed = themeIcon(QStringLiteral("application-x-executable"));
        if (!themed.isNull())
            return themed.pixmap(side, side);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(4, 4, side - 8, side - 8);
        painter.fillPath(SurfaceShape::roundedRect(12).path(tile), ThemeSurface::rowHover());
        SymbolCatalog::paint(painter, tile.adjusted(12, 12, -12, -12), QStringLiteral("app.dashed"),
                             ThemeSurface::secondaryText());
        painter.end();
        return QPixmap::fromImage(image);
    }();
    return generic;
}

QPixmap AppIconCache::icon(const InstalledAppRecord& app)
{
    auto found = cache().constFind(app.pathKey);
    if (found != cache().constEnd())
        return *found;
    const QImage image = loader() ? loader()(app) : loadFromDesktopEntry(app);
    const QPixmap made = paintsNothing(image) ? genericIcon() : sized(image);
    cache().insert(app.pathKey, made);
    return made;
}

bool AppIconCache::paintsNothing(const QImage& image)
{
    if (image.isNull())
        return true;
    if (!image.hasAlphaChannel())
        return false;
    // The thinnest real icon (an outline) covers several percent of its square; an SVG whose text
    // the renderer fails to size leaves a few stray pixels of its strokes.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const qint64 needed = std::max<qint64>(1, qint64(pixels.width()) * pixels.height() / 100);
    qint64 visible = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) >= visibleAlpha && ++visible >= needed)
                return false;
        }
    }
    return true;
}

std::optional<QPixmap> AppIconCache::madeIcon(const InstalledAppRecord& app)
{
    const auto found = cache().constFind(app.pathKey);
    return found == cache().constEnd() ? std::nullopt : std::optional(*found);
}

void AppIconCache::makeLater(const InstalledAppRecord& app, QObject* receiver, std::function<void(const QPixmap&)> ready)
{
    auto& pending = pendingIcons();
    const auto same = std::find_if(pending.begin(), pending.end(), [&](const PendingIcon& icon) { return icon.app.pathKey == app.pathKey; });
    if (same != pending.end()) {
        same->receivers.emplace_back(receiver, std::move(ready));
        return;
    }
    if (pending.empty())
        IconTurn::post();
    pending.push_back({app, {{receiver, std::move(ready)}}});
}

void AppIconCache::removeAll()
{
    cache().clear();
    pendingIcons().clear();
}

qsizetype AppIconCache::count() { return cache().size(); }

void AppIconCache::setLoader(Loader replacement)
{
    loader() = std::move(replacement);
    removeAll();
}
