/*
 * Turns an installed-application record, together with the outcome of a quit or a planned removal,
 * into the short English or Vietnamese lines that describe it. The member functions here are
 * static and take what they need as arguments, so they read no widget and no store. The two
 * summaries share the version and folder helpers, the owner line gets its by-hand wording from
 * another helper, and the footer status reuses the quit-failure sentence. Where an application can
 * meet several conditions at once, the order of the checks decides which text wins.
 */
#include "NimbraApp/Views/Uninstaller/AppUninstallDetailView.h"

#include "NimbraApp/Views/Design/CandidateDateText.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"

namespace {

// The footer's administrator notes spell this same dot inside their own literals, so a change here
// has to be repeated there to keep the lines uniform.
const QString separator = QStringLiteral(" · ");

// Drops the last path component: an entry at /usr/share/applications/foo.desktop gives
// /usr/share/applications.
QString containingFolder(const InstalledAppRecord& app) { return app.bundleURL.deletingLastComponent().path(); }

// A Debian version's epoch ("1:" of "1:43.0.1-2") only orders versions for dpkg; people do not
// read it as part of the version.
QString shownVersion(const InstalledAppRecord& app)
{
    // Only Debian versions carry an epoch; for other owners a colon is part of the version and
    // stays.
    if (app.owner.kind != AppInstallOwner::Kind::debianPackage)
        return app.version;
    // indexOf gives -1 without a colon, so requiring a position above 0 rules out both a missing
    // colon and a leading one.
    const qsizetype colon = app.version.indexOf(QLatin1Char(':'));
    bool numeric = colon > 0;
    // The loop stops at the first character that is not a digit, so a prefix such as "a1:" is not
    // taken for an epoch.
    for (qsizetype i = 0; numeric && i < colon; ++i)
        numeric = app.version.at(i).isDigit();
    // For "1:43.0.1-2" the colon is at 1 and mid(2) gives "43.0.1-2"; "43.0.1-2" has no colon and
    // comes back whole.
    return numeric ? app.version.mid(colon + 1) : app.version;
}

// Who installed an application by hand, as the owner of its files tells; an application whose
// files could not be examined was at least not installed by a package manager.
QString installerText(const std::optional<InstalledAppRecord::Installer>& installer, AppLanguage language)
{
    using Kind = InstalledAppRecord::Installer::Kind;
    if (!installer)
        return language.text(QStringLiteral("Installed by hand"), QStringLiteral("Cài đặt thủ công"));
    switch (installer->kind) {
    case Kind::you: return language.text(QStringLiteral("Installed by you"), QStringLiteral("Do bạn tự cài đặt"));
    case Kind::administrator:
        return language.text(QStringLiteral("Installed by the administrator"), QStringLiteral("Do quản trị viên cài đặt"));
    case Kind::otherAccount:
        // The account name is filled in after the language is chosen, so both translations must
        // keep the %1 placeholder.
        return language.text(QStringLiteral("Installed by %1"), QStringLiteral("Do %1 cài đặt")).arg(installer->account);
    }
    // Each enumerator returns above; this only gives a value outside them an empty text.
    return {};
}

} // namespace

QString AppUninstallDetailView::rowMetaLine(const InstalledAppRecord& app, AppLanguage language)
{
    QStringList parts;
    if (!app.version.isEmpty())
        parts << QStringLiteral("v") + shownVersion(app);
    if (app.installedAt)
        parts << CandidateDateText::abbreviatedDay(*app.installedAt, language);
    // The folder stands in only when both version and day are missing, so the row does not lose
    // its second line.
    return parts.isEmpty() ? containingFolder(app) : parts.join(separator);
}

QString AppUninstallDetailView::metaLine(const InstalledAppRecord& app, AppLanguage language)
{
    QStringList parts;
    if (!app.version.isEmpty())
        parts << language.text(QStringLiteral("Version "), QStringLiteral("Phiên bản ")) + shownVersion(app);
    if (app.installedAt)
        parts << language.text(QStringLiteral("Installed "), QStringLiteral("Cài đặt "))
                + CandidateDateText::abbreviatedDay(*app.installedAt, language);
    // Added without a condition, unlike the row's summary, so the list is never empty here.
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
    case Kind::userInstall: line = installerText(app.installedBy, language); break;
    }
    // The origin can be absent or present but empty; testing both avoids a line that ends in a
    // bare separator. This applies to every kind of owner, after the switch has set the line.
    if (owner.origin && !owner.origin->isEmpty())
        line += separator + *owner.origin;
    return line;
}

QString AppUninstallDetailView::quitFailureText(const QString& name, const AppQuitFailure& failure, AppLanguage language)
{
    // The name is joined by concatenation rather than through arg(), so a percent sign in it is
    // shown as it is.
    switch (failure.result) {
    case AppQuitResult::asking:
        return language.text(name + QStringLiteral(" is asking something in its window. Answer it, then quit it to uninstall."),
                             name + QStringLiteral(" đang hỏi trong cửa sổ của ứng dụng. Hãy trả lời, rồi thoát ứng dụng để gỡ cài đặt."));
    case AppQuitResult::stillOpen:
        return language.text(name + QStringLiteral(" is still open. Quit it from its own menu to uninstall."),
                             name + QStringLiteral(" vẫn đang mở. Hãy thoát từ menu của ứng dụng để gỡ cài đặt."));
    case AppQuitResult::inTerminal:
        // Without a known terminal name the sentence leaves out the parentheses, which would
        // otherwise be empty.
        if (failure.terminalName.isEmpty())
            return language.text(name + QStringLiteral(" runs in a terminal. Quit it in its terminal to uninstall."),
                                 name + QStringLiteral(" đang chạy trong một cửa sổ dòng lệnh. Hãy thoát nó trong đó để gỡ cài đặt."));
        return language.text(name + QStringLiteral(" runs in a terminal (") + failure.terminalName
                                 + QStringLiteral("). Quit it in its terminal to uninstall."),
                             name + QStringLiteral(" đang chạy trong cửa sổ dòng lệnh (") + failure.terminalName
                                 + QStringLiteral("). Hãy thoát nó trong đó để gỡ cài đặt."));
    case AppQuitResult::quitByHand:
        return language.text(QStringLiteral("Korvane can't ask ") + name
                                 + QStringLiteral(" to quit on this desktop. Quit it yourself to uninstall."),
                             QStringLiteral("Korvane không thể yêu cầu ") + name
                                 + QStringLiteral(" thoát trên màn hình này. Hãy tự thoát ứng dụng để gỡ cài đặt."));
    // These two share the general sentence after the switch. Listing them instead of using a
    // default lets a compiler that checks enum switches point out a newly added result.
    case AppQuitResult::quit:
    case AppQuitResult::notQuit:
        break;
    }
    return language.text(QStringLiteral("Couldn't quit ") + name + QStringLiteral(". Close it manually to uninstall."),
                         QStringLiteral("Không thể thoát ") + name + QStringLiteral(". Hãy đóng thủ công trước khi gỡ."));
}

std::optional<AppUninstallDetailView::FooterStatus> AppUninstallDetailView::footerStatus(
    const InstalledAppRecord& app, bool running, std::optional<AppQuitFailure> quitFailure, bool ready,
    std::int64_t reclaimableBytes, int adminItems, AppLanguage language, const AppRemovalPlan* refusing)
{
    // Comes before every other rule, so an unsettled package state is reported even for a
    // protected or running application.
    if (!app.unsettledPackageState.isEmpty())
        return FooterStatus{AppRemovalText::unsettledPackageLine(app, language), ThemeSurface::cautionText()};
    // Checked before the refusing plan, so a system application keeps this plain wording in the
    // secondary colour even when a plan is passed too.
    if (app.isProtected)
        return FooterStatus{language.text(QStringLiteral("System apps can't be uninstalled."),
                                          QStringLiteral("Không thể gỡ ứng dụng hệ thống.")),
                            ThemeSurface::secondaryText()};
    // Nothing looks like a system application here, so it is said in the caution's colour.
    if (refusing)
        return FooterStatus{AppRemovalText::cannotGoNote(*refusing, language), ThemeSurface::cautionText()};
    // A failure counts only while the application still runs: once it has exited, an old failure
    // is ignored. It must precede the plain running case, which would otherwise hide the reason.
    if (running && quitFailure)
        return FooterStatus{quitFailureText(app.displayName, *quitFailure, language), ThemeSurface::cautionText()};
    if (running)
        return FooterStatus{language.text(QStringLiteral("Quit ") + app.displayName + QStringLiteral(" before uninstalling."),
                                          QStringLiteral("Hãy thoát ") + app.displayName + QStringLiteral(" trước khi gỡ cài đặt.")),
                            ThemeSurface::cautionText()};
    // No status at all until the caller reports ready; the size and the item count are not read
    // before this point.
    if (!ready)
        return std::nullopt;
    QString text = language.text(QStringLiteral("Frees "), QStringLiteral("Giải phóng ")) + UninstallerLook::sizeText(reclaimableBytes, language);
    // The launcher's size is no application's: what goes is said with it.
    if (app.programUntold)
        text += separator + AppRemovalText::launcherOnlyNote(language);
    // At most one administrator note is added, the most specific first. With adminItems at 1 the
    // text ends in "for 1 system item", with 3 in "for 3 system items"; the Vietnamese wording is
    // the same for both.
    if (adminItems > 0) {
        const QString count = QString::number(adminItems);
        text += language.text(QStringLiteral(" · Admin password required for ") + count
                                  + (adminItems == 1 ? QStringLiteral(" system item") : QStringLiteral(" system items")),
                              QStringLiteral(" · Cần mật khẩu quản trị cho ") + count + QStringLiteral(" mục hệ thống"));
    } else if (app.owner.removedByPackageManager() && app.owner.needsAdministrator) {
        // Reached only with no counted items: the package manager's own removal needs approval, so
        // the note names no number.
        text += language.text(QStringLiteral(" · Admin password required"), QStringLiteral(" · Cần mật khẩu quản trị"));
    } else if (AppRemovalText::needsAdministratorRemoval(app)) {
        text += separator + AppRemovalText::administratorNote(language);
    }
    return FooterStatus{text, ThemeSurface::primaryText()};
}
