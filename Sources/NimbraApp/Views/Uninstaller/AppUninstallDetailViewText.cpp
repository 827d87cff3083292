#include "NimbraApp/Views/Uninstaller/AppUninstallDetailView.h"

#include "NimbraApp/Views/Category/CandidateDateText.h"

namespace {

const QString separator = QStringLiteral(" · ");

QString containingFolder(const InstalledAppRecord& app) { return app.bundleURL.deletingLastComponent().path(); }

} // namespace

QString AppUninstallDetailView::rowMetaLine(const InstalledAppRecord& app, AppLanguage language)
{
    QStringList parts;
    if (!app.version.isEmpty())
        parts << QStringLiteral("v") + app.version;
    if (app.installedAt)
        parts << CandidateDateText::abbreviatedDay(*app.installedAt, language);
    return parts.isEmpty() ? containingFolder(app) : parts.join(separator);
}

QString AppUninstallDetailView::metaLine(const InstalledAppRecord& app, AppLanguage language)
{
    QStringList parts;
    if (!app.version.isEmpty())
        parts << language.text(QStringLiteral("Version "), QStringLiteral("Phiên bản ")) + app.version;
    if (app.installedAt)
        parts << language.text(QStringLiteral("Installed "), QStringLiteral("Cài đặt "))
                + CandidateDateText::abbreviatedDay(*app.installedAt, language);
    parts << containingFolder(app);
    return parts.join(separator);
}

QString AppUninstallDetailView::ownerLine(const InstalledAppRecord& app, AppLanguage language)
{
    using Kind = AppInstallOwner::Kind;
    const AppInstallOwner& owner = app.owner;
    QString line;
    switch (owner.kind) {
    case Kind::debianPackage:
        line = language.text(QStringLiteral("Debian package "), QStringLiteral("Gói Debian ")) + owner.name;
        break;
    case Kind::flatpak: line = QStringLiteral("Flatpak ") + owner.name; break;
    case Kind::snap: line = QStringLiteral("Snap ") + owner.name; break;
    case Kind::userInstall:
        line = language.text(QStringLiteral("Installed by you"), QStringLiteral("Do bạn tự cài đặt"));
        break;
    }
    if (owner.origin && !owner.origin->isEmpty())
        line += separator + *owner.origin;
    return line;
}
