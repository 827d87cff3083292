#include "NimbraCore/Models/Cleanup/ContainerRuntimeKind.h"

#include "NimbraCore/Models/Text/AppLanguage.h"

QString ContainerRuntimeKind::contextName() const
{
    switch (case_) {
    case Case::dockerDesktop: return QStringLiteral("desktop-linux");
    case Case::colima: return isDefaultColima() ? QStringLiteral("colima") : QStringLiteral("colima-") + profile_;
    case Case::dockerEngine: return QStringLiteral("default");
    }
    return {};
}

QString ContainerRuntimeKind::runtimeTitle() const
{
    switch (case_) {
    case Case::dockerDesktop: return QStringLiteral("Docker Desktop");
    case Case::colima:
        return isDefaultColima() ? QStringLiteral("Colima") : QStringLiteral("Colima (") + profile_ + QLatin1Char(')');
    case Case::dockerEngine: return QStringLiteral("Docker Engine");
    }
    return {};
}

// The native engine has no disk image of its own: its finding is the data the daemon keeps.
QString ContainerRuntimeKind::displayName() const
{
    if (case_ == Case::dockerEngine)
        return runtimeTitle() + QStringLiteral(" data");
    return runtimeTitle() + QStringLiteral(" disk image");
}

QString ContainerRuntimeKind::displayName(AppLanguage language) const
{
    if (case_ == Case::dockerEngine)
        return language.text(displayName(), QStringLiteral("Dữ liệu ") + runtimeTitle());
    return language.text(displayName(), QStringLiteral("Ảnh đĩa ") + runtimeTitle());
}
