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
    QString what;
    QString remover;
    switch (owner.kind) {
    case Kind::debianPackage:
        what = language.text(QStringLiteral("The package %1"), QStringLiteral("Gói %1"));
        remover = language.text(QStringLiteral("the package manager"), QStringLiteral("trình quản lý gói"));
        break;
    case Kind::flatpak:
        what = language.text(QStringLiteral("The Flatpak app %1"), QStringLiteral("Ứng dụng Flatpak %1"));
        remover = QStringLiteral("Flatpak");
        break;
    case Kind::snap:
        what = language.text(QStringLiteral("The snap %1"), QStringLiteral("Snap %1"));
        remover = QStringLiteral("snap");
        break;
    case Kind::userInstall: return {};
    }
    const QString approval = owner.needsAdministrator
        ? language.text(QStringLiteral(" with administrator approval"), QStringLiteral(", cần quyền quản trị viên"))
        : QString();
    return language
        .text(QStringLiteral("%1 (%2) will be removed by %3%4. It can't be put back from the Trash."),
              QStringLiteral("%1 (%2) sẽ được %3 gỡ bỏ%4. Không thể khôi phục từ Thùng rác."))
        .arg(what.arg(owner.name), byteText(app.allocatedBytes, language), remover, approval);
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
