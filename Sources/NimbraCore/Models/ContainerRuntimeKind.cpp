#include "NimbraCore/Models/ContainerRuntimeKind.h"

#include "NimbraCore/Models/AppLanguage.h"

QString ContainerRuntimeKind::contextName() const
{
    switch (case_) {
    case Case::dockerDesktop: return QStringLiteral("desktop-linux");
    case Case::orbStack: return QStringLiteral("orbstack");
    case Case::colima: return isDefaultColima() ? QStringLiteral("colima") : QStringLiteral("colima-") + profile_;
    }
    return {};
}

QString ContainerRuntimeKind::runtimeTitle() const
{
    switch (case_) {
    case Case::dockerDesktop: return QStringLiteral("Docker Desktop");
    case Case::orbStack: return QStringLiteral("OrbStack");
    case Case::colima:
        return isDefaultColima() ? QStringLiteral("Colima") : QStringLiteral("Colima (") + profile_ + QLatin1Char(')');
    }
    return {};
}

QString ContainerRuntimeKind::displayName() const
{
    return runtimeTitle() + QStringLiteral(" disk image");
}

QString ContainerRuntimeKind::displayName(AppLanguage language) const
{
    return language.text(displayName(), QStringLiteral("Ảnh đĩa ") + runtimeTitle());
}
