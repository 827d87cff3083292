#include "NimbraApp/Shell/AppBrandIcon.h"

#include "NimbraApp/Shell/AppResources.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace {

std::optional<QIcon> readIcon(QImageReader& reader)
{
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return QIcon(QPixmap::fromImage(image));
}

// A copy installed where the user can write (a program folder in the home) is read only when it is
// a regular file: a FIFO named so would hold the window back.
std::optional<QIcon> readInstalledIcon(const QString& file)
{
    QFile device;
    if (!RegularFile::openInto(device, FileURL::fromPath(file), RegularFile::Links::followed))
        return std::nullopt;
    QImageReader reader(&device, "png");
    return readIcon(reader);
}

} // namespace

namespace AppBrandIcon {

std::optional<QIcon> find(const QString& executableFolder)
{
    const QString installed = QDir(executableFolder).filePath(QLatin1String(resourceBundleName) + QStringLiteral("/AppIcon.png"));
    if (auto icon = readInstalledIcon(installed))
        return icon;
    AppResources::load();
    QImageReader bundled(QStringLiteral(":/NimbraApp/AppIcon.svg"));
    return readIcon(bundled);
}

const std::optional<QIcon>& icon()
{
    static const std::optional<QIcon> found = find(QCoreApplication::applicationDirPath());
    return found;
}

} // namespace AppBrandIcon
