#include "NimbraApp/Shell/AppBrandIcon.h"

#include "NimbraApp/Shell/AppResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QPixmap>

namespace {

std::optional<QIcon> readIcon(const QString& file)
{
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

namespace AppBrandIcon {

std::optional<QIcon> find(const QString& executableFolder)
{
    const QString installed = QDir(executableFolder).filePath(QLatin1String(resourceBundleName) + QStringLiteral("/AppIcon.png"));
    if (auto icon = readIcon(installed))
        return icon;
    AppResources::load();
    return readIcon(QStringLiteral(":/NimbraApp/AppIcon.svg"));
}

const std::optional<QIcon>& icon()
{
    static const std::optional<QIcon> found = find(QCoreApplication::applicationDirPath());
    return found;
}

} // namespace AppBrandIcon
