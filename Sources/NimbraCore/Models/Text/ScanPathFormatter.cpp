#include "NimbraCore/Models/Text/ScanPathFormatter.h"

QString ScanPathFormatter::compact(const FileURL& item, const FileURL& home)
{
    const QString itemPath = item.path();
    QString homePath = home.path();
    if (homePath == QLatin1String("/"))
        return itemPath;
    if (homePath.endsWith(QLatin1Char('/')))
        homePath.chop(1);
    if (homePath.isEmpty())
        return itemPath;
    if (itemPath == homePath)
        return QStringLiteral("~");
    if (itemPath.startsWith(homePath + QLatin1Char('/')))
        return QLatin1Char('~') + itemPath.mid(homePath.size());
    return itemPath;
}
