#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"

#include "NimbraCore/Models/ByteCountFormatter.h"

namespace AppRemovalText {

namespace {

using Kind = AppInstallOwner::Kind;

QString launcherNames(const InstalledAppRecord& app, bool withOwn)
{
    QStringList names;
    if (withOwn)
        names << app.displayName;
    for (const AppLauncher& launcher : app.otherLaunchers)
        names << launcher.displayName;
    return names.join(QStringLiteral(", "));
}

} // namespace

QString packageSentence(const InstalledAppRecord& app, AppLanguage language)
{
    const AppInstallOwner& owner = app.owner;
    if (!owner.removedByPackageManager())
        return {};
    const QString size = byteText(app.allocatedBytes);
    const bool asks = owner.needsAdministrator;
    QString english;
    QString vietnamese;
    switch (owner.kind) {
    case Kind::debianPackage:
        english = asks ? QStringLiteral("The package %1 (%2) will be removed by the package manager with administrator approval.")
                       : QStringLiteral("The package %1 (%2) will be removed by the package manager.");
        vietnamese = asks ? QStringLiteral("Gói %1 (%2) sẽ được trình quản lý gói gỡ bỏ, cần quyền quản trị viên.")
                          : QStringLiteral("Gói %1 (%2) sẽ được trình quản lý gói gỡ bỏ.");
        break;
    case Kind::flatpak:
        english = asks ? QStringLiteral("The Flatpak app %1 (%2) will be removed by Flatpak with administrator approval.")
                       : QStringLiteral("The Flatpak app %1 (%2) will be removed by Flatpak.");
        vietnamese = asks ? QStringLiteral("Ứng dụng Flatpak %1 (%2) sẽ được Flatpak gỡ bỏ, cần quyền quản trị viên.")
                          : QStringLiteral("Ứng dụng Flatpak %1 (%2) sẽ được Flatpak gỡ bỏ.");
        break;
    case Kind::snap:
        english = asks ? QStringLiteral("The snap %1 (%2) will be removed by snap with administrator approval.")
                       : QStringLiteral("The snap %1 (%2) will be removed by snap.");
        vietnamese = asks ? QStringLiteral("Snap %1 (%2) sẽ được snap gỡ bỏ, cần quyền quản trị viên.")
                          : QStringLiteral("Snap %1 (%2) sẽ được snap gỡ bỏ.");
        break;
    case Kind::userInstall: return {};
    }
    return language.text(english, vietnamese).arg(owner.name, size)
        + language.text(QStringLiteral(" It can't be put back from the Trash."),
                        QStringLiteral(" Không thể khôi phục từ Thùng rác."));
}

QString commandList(const QStringList& commands, AppLanguage language)
{
    if (commands.size() <= listedCommands)
        return commands.join(QStringLiteral(", "));
    const QString more = QString::number(commands.size() - listedCommands);
    return commands.mid(0, listedCommands).join(QStringLiteral(", "))
        + language.text(QStringLiteral(" and %1 more"), QStringLiteral(" và %1 lệnh khác")).arg(more);
}

QStringList alsoInstallsLines(const InstalledAppRecord& app, AppLanguage language)
{
    QStringList lines;
    if (!app.otherLaunchers.empty())
        lines << language.text(QStringLiteral("Other launchers: "), QStringLiteral("Trình khởi chạy khác: "))
                + launcherNames(app, false);
    if (!app.programs.isEmpty())
        lines << language.text(QStringLiteral("Commands: "), QStringLiteral("Lệnh: ")) + commandList(app.programs, language);
    return lines;
}

QStringList removedWithItLines(const InstalledAppRecord& app, AppLanguage language)
{
    if (!app.owner.removedByPackageManager())
        return {};
    QStringList lines{language.text(QStringLiteral("Launchers removed with it: "), QStringLiteral("Trình khởi chạy bị gỡ cùng: "))
                      + launcherNames(app, true)};
    if (!app.programs.isEmpty())
        lines << language.text(QStringLiteral("Commands removed with it: "), QStringLiteral("Lệnh bị gỡ cùng: "))
                + commandList(app.programs, language);
    return lines;
}

std::vector<InstalledAppRecord> packageManaged(const std::vector<InstalledAppRecord>& apps)
{
    std::vector<InstalledAppRecord> managed;
    std::copy_if(apps.begin(), apps.end(), std::back_inserter(managed),
                 [](const InstalledAppRecord& app) { return app.owner.removedByPackageManager(); });
    return managed;
}

} // namespace AppRemovalText
