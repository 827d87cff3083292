#include "NimbraCore/Models/Applications/AppInstallOwner.h"

QString rawValue(AppInstallOwner::Kind kind)
{
    switch (kind) {
    case AppInstallOwner::Kind::debianPackage: return QStringLiteral("debianPackage");
    case AppInstallOwner::Kind::flatpak: return QStringLiteral("flatpak");
    case AppInstallOwner::Kind::snap: return QStringLiteral("snap");
    case AppInstallOwner::Kind::userInstall: return QStringLiteral("userInstall");
    }
    return {};
}
