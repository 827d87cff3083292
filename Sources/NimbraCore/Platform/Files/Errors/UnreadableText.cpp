#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"

#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"

#include <QStringList>

namespace UnreadableText {

QString cannotRead(const FileURL& url, int error)
{
    return QStringLiteral("Cannot read %1: %2").arg(url.path(), SystemErrorText::describe(error));
}

bool isUnreadableWarning(const QString& warning)
{
    return warning.startsWith(QLatin1String("Cannot read "));
}

std::optional<QString> sizeUnknownNote(const std::vector<UnreadableFolder>& folders)
{
    if (folders.empty())
        return std::nullopt;
    QStringList paths;
    for (const UnreadableFolder& folder : folders)
        paths.append(folder.url.path());
    return QLatin1String(sizeUnknownOpening) + paths.join(QStringLiteral(", "));
}

} // namespace UnreadableText
