/*
 * Builds the volume's display name from mount data and words its tag in the chosen language.
 */
#include "NimbraApp/Platform/VolumeIdentity.h"

VolumeIdentity VolumeIdentity::fromMount(const QString& label, const QString& mountPoint, const QString& fileSystemType)
{
    // A label made only of spaces counts as none.
    QString name = label.trimmed();
    if (name.isEmpty())
        name = mountPoint;
    if (name.isEmpty())
        name = QStringLiteral("/");
    return {name, fileSystemType.trimmed()};
}

QString VolumeIdentity::localTag(AppLanguage language) const
{
    if (fileSystemType.isEmpty())
        return language.text(QStringLiteral("Local"), QStringLiteral("Nội bộ"));
    // Vietnamese puts the type first, hence the separate branch.
    if (language == AppLanguage::vietnamese)
        return fileSystemType + QStringLiteral(" nội bộ");
    return QStringLiteral("Local ") + fileSystemType;
}
