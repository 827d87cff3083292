/*
 * Turns an app's record and its removal plan into the English or Vietnamese texts that tell a user
 * what an uninstall takes, what stays and why. The functions hold no shared state and can be
 * called in any order. Where a text may not apply, the function mostly answers with an empty
 * string or list, which the caller has to test before showing it. Helpers at the top join names
 * and explain staying entries, so that long sentences, short notes and per-path captions of one
 * case agree. A few functions select instead of word: they pick the apps that go by administrator
 * approval or by a package manager.
 */
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <algorithm>
#include <iterator>

namespace AppRemovalText {

namespace {

using Kind = AppInstallOwner::Kind;

// Where goingOnly, a launcher a package of the base system installs is left out: it stays.
QString launcherNames(const InstalledAppRecord& app, bool withOwn, bool goingOnly = false)
{
    // With goingOnly false this answers false for any launcher, so stayingLaunchers matters only
    // to callers that name what goes. The match is on the launcher's URL and not on its name,
    // since two launchers can show the same name.
    const auto stays = [&](const FileURL& launcher) {
        return goingOnly && std::any_of(app.stayingLaunchers.begin(), app.stayingLaunchers.end(),
                                        [&](const InstalledAppRecord::StayingLauncher& staying) { return staying.launcher == launcher; });
    };
    QStringList names;
    // The app's own launcher comes first, under entryName or, where that is empty, under
    // displayName. In the comparison with the staying launchers, bundleURL stands for that own
    // launcher.
    if (withOwn && !stays(app.bundleURL))
        names << (app.entryName.isEmpty() ? app.displayName : app.entryName);
    for (const AppLauncher& launcher : app.otherLaunchers) {
        if (!stays(launcher.url))
            names << launcher.displayName;
    }
    // When no launcher passes the tests, the join yields an empty string. removedWithItLines
    // relies on that to leave its launcher line out.
    return names.join(QStringLiteral(", "));
}

// Lists a display name once, at the place where it first appears. Two different applications with
// the same name therefore merge into one, unlike in otherApplicationNames, which tells them apart
// by path key.
QString namesOf(const std::vector<ExclusivePackage::Application>& applications)
{
    QStringList names;
    for (const ExclusivePackage::Application& application : applications) {
        if (!names.contains(application.displayName))
            names << application.displayName;
    }
    return names.join(QStringLiteral(", "));
}

// The same list narrowed to one relation: with itsPackage true, the applications whose own package
// this is, and with false, the others. Given A with isItsPackage set and B without it, true yields
// "A" and false yields "B". An empty result means that no application has that relation, which
// otherApplicationsReason uses to choose its wording.
QString namesOf(const std::vector<ExclusivePackage::Application>& applications, bool itsPackage)
{
    QStringList names;
    for (const ExclusivePackage::Application& application : applications) {
        if (application.isItsPackage == itsPackage && !names.contains(application.displayName))
            names << application.displayName;
    }
    return names.join(QStringLiteral(", "));
}

using Staying = InstalledAppRecord::StayingEntry;

// Why an entry of a folder that stays is not the application's, in a few words.
QString stayingReason(Staying::Reason reason, AppLanguage language)
{
    // There is no default branch, so that a compiler that checks switches over enumerations can
    // point here when a reason is added. The texts are fragments without a capital or a full stop,
    // as they end up in brackets or after a colon.
    switch (reason) {
    case Staying::Reason::program: return language.text(QStringLiteral("another program"), QStringLiteral("chương trình khác"));
    case Staying::Reason::launched:
        return language.text(QStringLiteral("another app's program"), QStringLiteral("chương trình của ứng dụng khác"));
    case Staying::Reason::command:
        return language.text(QStringLiteral("a command's program"), QStringLiteral("chương trình của một lệnh"));
    case Staying::Reason::unnamed:
        return language.text(QStringLiteral("nothing of the app names it"), QStringLiteral("ứng dụng không nhắc tới nó"));
    case Staying::Reason::folder:
        return language.text(QStringLiteral("holds what is not the app's"), QStringLiteral("chứa thứ không thuộc ứng dụng"));
    case Staying::Reason::link: return language.text(QStringLiteral("a link elsewhere"), QStringLiteral("liên kết ra ngoài"));
    case Staying::Reason::untold: return language.text(QStringLiteral("could not be told"), QStringLiteral("không thể biết"));
    }
    // Reached only by a value outside the cases above; it keeps the function from ending without a
    // result.
    return {};
}

// The entries that stay with why: "Tool2 (another program), notes.txt (nothing of the app names it)".
QString stayingEntries(const std::vector<Staying>& entries, AppLanguage language)
{
    QStringList names;
    // The last path component is enough here, because the sentences that embed this list name the
    // containing folder by its full path.
    for (const Staying& entry : entries)
        names << entry.entry.lastComponent() + QStringLiteral(" (") + stayingReason(entry.reason, language) + u')';
    return names.join(QStringLiteral(", "));
}

// Whether nothing of what the folder holds could be told: it alone stays, untold.
bool holdsUntold(const InstalledAppRecord::SharedFolder& shared)
{
    // Two forms count as untold: no entries at all, or one entry that is the folder itself with
    // the reason untold. For a folder /opt/vendor, the single entry /opt/vendor marked untold
    // gives true, while /opt/vendor/data marked untold gives false and is listed by name. Callers
    // test this before they print the entries, or they would show empty brackets or the folder as
    // part of its own contents.
    return shared.others.empty()
        || (shared.others.size() == 1 && shared.others.front().entry == shared.folder && shared.others.front().reason == Staying::Reason::untold);
}

// Why the folder of an application in /opt stays, with only its launcher going.
QString sharedFolderSentence(const InstalledAppRecord::SharedFolder& shared, AppLanguage language)
{
    // The helper's refusal is tested first, as it explains the outcome whatever else lies in the
    // folder. sharedFolderParts keeps the same order, so the sentence and the captions on the
    // paths give the same reason.
    if (!shared.refusal.isEmpty())
        return language
            .text(QStringLiteral("Only the launcher will be removed: the administrator helper would refuse the app's folder %1: %2"),
                  QStringLiteral("Chỉ trình khởi chạy sẽ bị xóa: trình trợ giúp quản trị sẽ từ chối thư mục %1 của ứng dụng: %2"))
            .arg(shared.own.path(), shared.refusal);
    // Has to come before the two sentences below, since both print shared.others and here there is
    // nothing in it worth naming.
    if (holdsUntold(shared))
        return language
            .text(QStringLiteral("Only the launcher will be removed: the administrator removes only a folder directly in /opt, "
                                 "and what else %1 holds could not be told, so the app's folder %2 stays."),
                  QStringLiteral("Chỉ trình khởi chạy sẽ bị xóa: quản trị viên chỉ gỡ được thư mục nằm ngay trong /opt, mà "
                                 "không thể biết %1 còn chứa gì khác, nên thư mục của ứng dụng %2 được giữ lại."))
            .arg(shared.folder.path(), shared.own.path());
    // In this case own is the app's program lying directly beside foreign entries, and not a
    // folder of the app's, so the wording speaks of a program.
    if (shared.programAlone)
        return language
            .text(QStringLiteral("Only the launcher will be removed: the administrator removes only a folder directly in /opt, "
                                 "and the app's program %1 lies in %2 beside what is not the app's (%3), so it stays."),
                  QStringLiteral("Chỉ trình khởi chạy sẽ bị xóa: quản trị viên chỉ gỡ được thư mục nằm ngay trong /opt, mà "
                                 "chương trình %1 của ứng dụng nằm trong %2 cùng thứ không thuộc ứng dụng (%3), nên nó được giữ lại."))
            .arg(shared.own.path(), shared.folder.path(), stayingEntries(shared.others, language));
    // The general case: the app has a folder of its own inside one that also holds foreign
    // entries. The order of the arguments differs from the sentence above: %1 is the outer folder
    // here and %3 the app's own one.
    return language
        .text(QStringLiteral("Only the launcher will be removed: the administrator removes only a folder directly in /opt, "
                             "and %1 also holds what is not the app's (%2), so the app's folder %3 stays."),
              QStringLiteral("Chỉ trình khởi chạy sẽ bị xóa: quản trị viên chỉ gỡ được thư mục nằm ngay trong /opt, mà %1 "
                             "còn chứa thứ không thuộc ứng dụng (%2), nên thư mục của ứng dụng %3 được giữ lại."))
        .arg(shared.folder.path(), stayingEntries(shared.others, language), shared.own.path());
}

} // namespace

// Builds the sentence from four parts: what is removed, its size, who removes it, and whether
// approval is needed. A Debian package named foo that needs approval reads "The package foo (size)
// will be removed by the package manager with administrator approval."
QString packageSentence(const InstalledAppRecord& app, const std::optional<AppRemovalPlan>& plan, AppLanguage language)
{
    const AppInstallOwner& owner = app.owner;
    QString what;
    QString remover;
    // Each package kind sets both what and remover. The text in what keeps its own %1 open, which
    // is filled with the owner's name only when the sentence is put together.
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
    // A user install has no package manager to name, so there is no sentence.
    // administratorSentence has the wording for such an app when it needs approval.
    case Kind::userInstall: return {};
    }
    // The fragment brings its own leading space or comma, because the template sets %4 right
    // behind %3. Without approval it is empty and the sentence closes directly after the remover.
    const QString approval = owner.needsAdministrator
        ? language.text(QStringLiteral(" with administrator approval"), QStringLiteral(", cần quyền quản trị viên"))
        : QString();
    // The plan's size counts only when there is a plan and the package manager's answer had no
    // problem; otherwise the size measured for the app is shown. All four values go into one arg()
    // call, which replaces the markers in a single pass, so a percent sign in a package name is
    // not taken for a marker. Chained calls would not give that.
    return language
        .text(QStringLiteral("%1 (%2) will be removed by %3%4."), QStringLiteral("%1 (%2) sẽ được %3 gỡ bỏ%4."))
        .arg(what.arg(owner.name),
             byteText(plan && plan->packagesProblem.isEmpty() ? plan->removedBytes : app.allocatedBytes, language), remover,
             approval);
}

// Joins the commands with commas and cuts the list after listedCommands entries, so that a package
// with many commands does not flood the window. Two commands over the limit end the list with "and
// 2 more".
QString commandList(const QStringList& commands, AppLanguage language)
{
    // A list of exactly listedCommands entries is still shown whole, so the tail below counts at
    // least one command.
    if (commands.size() <= listedCommands)
        return commands.join(QStringLiteral(", "));
    const QString more = QString::number(commands.size() - listedCommands);
    // The arg() call binds to the tail alone and not to the joined names, so a command with a
    // percent sign in its name comes through unchanged.
    return commands.mid(0, listedCommands).join(QStringLiteral(", "))
        + language.text(QStringLiteral(" and %1 more"), QStringLiteral(" và %1 lệnh khác")).arg(more);
}

// Describes what the installation holds, whoever removes it. So it neither asks for the owner nor
// drops staying launchers, and it leaves out the app's own launcher, which the heading "Other
// launchers" would not fit. Yields no, one or two lines.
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

// The counterpart of alsoInstallsLines for the removal itself: here the own launcher is included
// and launchers that stay are left out.
QStringList removedWithItLines(const InstalledAppRecord& app, AppLanguage language)
{
    // These lines promise that the launchers and commands go along with the package, which holds
    // only where a package manager does the removal.
    if (!app.owner.removedByPackageManager())
        return {};
    QStringList lines;
    // The finished text is tested and not the launcher list: an app can have launchers that all
    // stay, and then the heading would stand with nothing behind it.
    if (const QString going = launcherNames(app, true, true); !going.isEmpty())
        lines << language.text(QStringLiteral("Launchers removed with it: "), QStringLiteral("Trình khởi chạy bị gỡ cùng: ")) + going;
    if (!app.programs.isEmpty())
        lines << language.text(QStringLiteral("Commands removed with it: "), QStringLiteral("Lệnh bị gỡ cùng: "))
                + commandList(app.programs, language);
    return lines;
}

// Collects the other applications of several packages into one list, in the order they are first
// met. With one package naming A and a second naming A and B, the result is "A, B".
QString otherApplicationNames(const std::vector<AppLeftoverItem>& packages)
{
    QStringList keys;
    QStringList names;
    for (const AppLeftoverItem& package : packages) {
        for (const ExclusivePackage::Application& application : package.otherApplications) {
            // The path key identifies an application, so one that several packages name appears
            // once, while two applications that share a display name are both listed.
            if (keys.contains(application.pathKey))
                continue;
            keys << application.pathKey;
            names << application.displayName;
        }
    }
    return names.join(QStringLiteral(", "));
}

// Says how the package relates to the other applications. If it is the package of at least one of
// them, only those are named ("Is X"), since removing it uninstalls them outright; that weighs
// more than being needed by another.
QString otherApplicationsReason(const AppLeftoverItem& package, AppLanguage language)
{
    if (const QString own = namesOf(package.otherApplications, true); !own.isEmpty())
        return language.text(QStringLiteral("Is %1"), QStringLiteral("Là %1")).arg(own);
    // Reached when the package belongs to none of them. The caller should have at least one other
    // application here, or the sentence would end without a name.
    return language.text(QStringLiteral("Needed only by %1"), QStringLiteral("Chỉ %1 cần đến"))
        .arg(namesOf(package.otherApplications, false));
}

// Explains why a package is listed by way of its commands. Empty when none of its commands starts
// the app's program.
QString startsProgramReason(const AppLeftoverItem& package, AppLanguage language)
{
    if (package.commandsStartingProgram.isEmpty())
        return {};
    QStringList names;
    // Section -1 takes what follows the last slash: "/usr/bin/tool" becomes "tool", and an entry
    // without a slash stays whole.
    for (const QString& command : package.commandsStartingProgram)
        names << command.section(u'/', -1);
    return language.text(QStringLiteral("Starts the app's program: %1"), QStringLiteral("Khởi động chương trình của ứng dụng: %1"))
        .arg(names.join(QStringLiteral(", ")));
}

// Warns about packages that were not chosen although their commands depend on the program that
// goes. Packages without such commands are skipped, and with none left there is no warning. A
// package Foo with two commands reads "/usr/bin/a, /usr/bin/b (Foo)".
QString commandsLeftLine(const std::vector<AppLeftoverItem>& unchosen, AppLanguage language)
{
    QStringList commands;
    for (const AppLeftoverItem& package : unchosen) {
        // The commands are shown as they are stored, not cut to the last component as in
        // startsProgramReason, so the user can find the ones that stop working.
        if (!package.commandsStartingProgram.isEmpty())
            commands << package.commandsStartingProgram.join(QStringLiteral(", ")) + QStringLiteral(" (") + package.displayName + u')';
    }
    if (commands.isEmpty())
        return {};
    return language
        .text(QStringLiteral("These commands stay and will not run, as they start the app's program, which goes: %1."),
              QStringLiteral("Các lệnh này vẫn còn nhưng sẽ không chạy được, vì chúng khởi động chương trình của ứng dụng, "
                             "thứ bị gỡ cùng: %1."))
        .arg(commands.join(QStringLiteral(", ")));
}

// Does not test for an empty list: call it only with packages that name other applications, or the
// heading stands alone.
QString alsoRemovesLine(const std::vector<AppLeftoverItem>& packages, AppLanguage language)
{
    return language.text(QStringLiteral("Also removes: "), QStringLiteral("Cũng sẽ gỡ: ")) + otherApplicationNames(packages);
}

// Needs packages that name other applications, like alsoRemovesLine, because their names are the
// object of the sentence.
QString otherApplicationsNote(const std::vector<AppLeftoverItem>& packages, AppLanguage language)
{
    return language
        .text(QStringLiteral("Ticking them uninstalls %1 as well. The package manager removes them in the same run as this "
                             "app; they can't be put back from the Trash."),
              QStringLiteral("Chọn chúng sẽ gỡ luôn cả %1. Trình quản lý gói gỡ chúng trong cùng lượt với ứng dụng này; "
                             "không thể khôi phục chúng từ Thùng rác."))
        .arg(otherApplicationNames(packages));
}

// Heading with the count and the total size of the packages that go along. It is empty when there
// are none, so the section can be left out.
QString packagesWithItTitle(const AppRemovalPlan& plan, AppLanguage language)
{
    if (plan.packages.empty())
        return {};
    // The count is turned into a string first, so that both values fit the arg() overload that
    // takes strings and fills the markers in one pass.
    return language
        .text(QStringLiteral("Also removed by the package manager (%1 · %2)"), QStringLiteral("Trình quản lý gói gỡ cùng (%1 · %2)"))
        .arg(QString::number(plan.packages.size()), byteText(plan.packageBytes(), language));
}

// The size shown is the app and the packages together: removedBytes of 300 MB and packageBytes()
// of 70 MB are reported as 370 MB. packagesWithItTitle, in contrast, gives the packages' share
// alone.
QString packagesWithItNote(const InstalledAppRecord& app, const AppRemovalPlan& plan, AppLanguage language)
{
    return language
        .text(QStringLiteral("The package manager removes these packages with %1: they depend on it, install its launchers or hold its program. "
                             "Together with the app they take %2; they can't be put back from the Trash."),
              QStringLiteral("Trình quản lý gói gỡ các gói này cùng %1: chúng phụ thuộc vào ứng dụng, cài trình khởi "
                             "chạy của nó hoặc chứa chương trình của nó. Cộng với ứng dụng, chúng chiếm %2; không thể khôi phục chúng từ Thùng rác."))
        .arg(app.displayName, byteText(plan.removedBytes + plan.packageBytes(), language));
}

// One line for each planned package, in the plan's order: name and size, then what ties it to the
// app, then the applications that go with it. For example "foo-menu (size) · its launcher
// foo.desktop · Bar goes with it".
QStringList packageWithItLines(const AppRemovalPlan& plan, AppLanguage language)
{
    QStringList lines;
    for (const PlannedPackage& package : plan.packages) {
        QString line = package.name + QStringLiteral(" (") + byteText(package.bytes, language) + u')';
        // Only one tie is shown. A package that has both a launcher and a program of the app is
        // described by its launcher, and one that has neither gets no such part.
        if (package.launcher)
            line += language.text(QStringLiteral(" · its launcher "), QStringLiteral(" · trình khởi chạy ")) + package.launcher->lastComponent();
        else if (package.program)
            line += language.text(QStringLiteral(" · holds its program %1"), QStringLiteral(" · chứa chương trình %1"))
                        .arg(package.program->path());
        // Independent of the branch above, so the applications are named after either tie or
        // directly after the size.
        if (const QString others = namesOf(package.applications); !others.isEmpty())
            line += QStringLiteral(" · ") + language.text(QStringLiteral("%1 goes with it"), QStringLiteral("%1 bị gỡ theo")).arg(others);
        lines << line;
    }
    return lines;
}

// One line for each other application the removal affects, with the packages responsible. The
// app's own package name is passed on to the plan, which works out the list.
QStringList goingApplicationsLines(const InstalledAppRecord& app, const AppRemovalPlan& plan, AppLanguage language)
{
    QStringList lines;
    for (const AppRemovalPlan::GoingApplication& going : plan.goingApplications(app.owner.name)) {
        const QString packages = going.packages.join(QStringLiteral(", "));
        const QString name = going.application.displayName;
        const QString goes = language.text(QStringLiteral("%1 goes with it"), QStringLiteral("%1 bị gỡ theo")).arg(name);
        // The two endings mean different outcomes. Where the package is the application's own, the
        // application is uninstalled. Otherwise only the package holding its program goes, and its
        // launcher is left behind and starts nothing.
        lines << goes
                + (going.application.isItsPackage
                       ? language.text(QStringLiteral(": the package manager removes its package %1."),
                                       QStringLiteral(": trình quản lý gói gỡ gói %1 của nó."))
                             .arg(packages)
                       : language.text(QStringLiteral(": the package manager removes %1, which holds its program; its launcher "
                                                      "stays and starts nothing."),
                                       QStringLiteral(": trình quản lý gói gỡ %1, gói chứa chương trình của nó; trình khởi chạy "
                                                      "của nó vẫn còn nhưng không chạy được gì."))
                             .arg(packages));
    }
    return lines;
}

// Label for the choice to remove the app's program as well. Names, paths and sizes are gathered
// over all program packages: two packages of 10 MB and 5 MB give one label with both names, both
// paths and 15 MB.
QString removeProgramTitle(const AppRemovalPlan& plan, AppLanguage language)
{
    QStringList names;
    QStringList programs;
    std::int64_t bytes = 0;
    for (const PlannedPackage& package : plan.programPackages()) {
        names << package.name;
        // The program is read without a test, so programPackages() has to yield only packages that
        // have one. programStaysLines depends on the same rule.
        programs << package.program->path();
        bytes += package.bytes;
    }
    // With no program package there is nothing to offer, and the empty title tells the caller so.
    if (names.isEmpty())
        return {};
    return language.text(QStringLiteral("Also remove its program: %1 (%2 · %3)"),
                         QStringLiteral("Gỡ luôn chương trình của ứng dụng: %1 (%2 · %3)"))
        .arg(names.join(QStringLiteral(", ")), programs.join(QStringLiteral(", ")), byteText(bytes, language));
}

// Covers two different reasons for a program to stay. The first part speaks of a program that
// could be removed but is kept in this plan; the loop after it speaks of programs that cannot be
// offered, each with its cause.
QStringList programStaysLines(const AppRemovalPlan& plan, AppLanguage language)
{
    QStringList lines;
    // Both conditions are needed: keepsProgram alone would yield a sentence with no program or
    // package in it when the plan has none to offer.
    if (plan.keepsProgram && plan.offersProgram()) {
        QStringList names;
        QStringList programs;
        for (const PlannedPackage& package : plan.programPackages()) {
            names << package.name;
            programs << package.program->path();
        }
        lines << language
                     .text(QStringLiteral("The program %1 stays installed (package %2): its folders in your home folder and "
                                          "the packages only it uses are not offered."),
                           QStringLiteral("Chương trình %1 vẫn được giữ lại (gói %2): các thư mục của nó trong thư mục nhà và "
                                          "các gói chỉ nó dùng sẽ không được đề xuất gỡ."))
                     .arg(programs.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
    }
    for (const AppRemovalPlan::StayingProgram& staying : plan.programStays) {
        // The causes are tried in order: the package may be an app of its own, then other packages
        // need it, and last the package manager gave no answer. The problem text is used only when
        // neededBy is empty, and it is translated because it comes as a message of the core.
        const QString why = staying.application
            ? language.text(QStringLiteral("%1 may be an app of its own (%2)"), QStringLiteral("%1 có thể là một ứng dụng riêng (%2)"))
                  .arg(staying.application->name, unnamedApplicationReason(staying.application->why, language))
            : staying.neededBy.isEmpty()
            ? language
                  .text(QStringLiteral("the package manager could not tell what removing it takes (%1)"),
                        QStringLiteral("trình quản lý gói không cho biết gỡ nó sẽ kéo theo những gì (%1)"))
                  .arg(CoreMessageLocalizer::translateNote(staying.problem, language))
            : language.text(QStringLiteral("%1 needs it"), QStringLiteral("%1 cần đến nó")).arg(staying.neededBy.join(QStringLiteral(", ")));
        // The cause is placed inside the sentence as %3, which is why its variants are written
        // without a capital or a full stop of their own.
        lines << language
                     .text(QStringLiteral("The package %1 stays installed with the program %2: %3. Its folders in your home "
                                          "folder are not offered."),
                           QStringLiteral("Gói %1 vẫn được giữ lại cùng chương trình %2: %3. Các thư mục của nó trong thư mục "
                                          "nhà sẽ không được đề xuất gỡ."))
                     .arg(staying.name, staying.program.path(), why);
    }
    return lines;
}

// A single line for places with no room for packageWithItLines: names only, a shortened list and
// the total size.
QString packagesWithItSummary(const AppRemovalPlan& plan, AppLanguage language)
{
    if (plan.packages.empty())
        return {};
    // At most six names are written out. With eight packages the line shows the first six and "and
    // 2 more"; with six it shows them all and no tail.
    constexpr qsizetype listed = 6;
    QStringList names;
    for (const PlannedPackage& package : plan.packages)
        names << package.name;
    // mid() stops at the end of the list, so fewer than six names need no case of their own.
    QString list = names.mid(0, listed).join(QStringLiteral(", "));
    if (names.size() > listed)
        list += language.text(QStringLiteral(" and %1 more"), QStringLiteral(" và %1 gói khác")).arg(names.size() - listed);
    // The size covers all packages of the plan, including those that the shortened list only
    // counts.
    return language.text(QStringLiteral("With it: %1 (%2)"), QStringLiteral("Gỡ cùng: %1 (%2)"))
        .arg(list, byteText(plan.packageBytes(), language));
}

// Says why the plan's packages are a problem, the gravest cause first. Parts of the base system
// come before other apps, and both come before a missing answer, because the first two rule the
// removal out while the last one still lets the package go if nothing else goes with it. Call it
// only for a plan that has one of these problems.
QString packagesProblemLine(const AppRemovalPlan& plan, AppLanguage language)
{
    if (!plan.baseSystemTaken.isEmpty())
        return language
            .text(QStringLiteral("Removing it would also remove part of the system: %1. Packages of the base system are "
                                 "never removed, so Korvane can't uninstall it."),
                  QStringLiteral("Gỡ ứng dụng này sẽ xóa luôn một phần của hệ thống: %1. Các gói của hệ thống nền không "
                                 "bao giờ bị gỡ, nên Korvane không thể gỡ ứng dụng này."))
            .arg(plan.baseSystemTaken.join(QStringLiteral(", ")));
    if (!plan.applicationsTaken.empty()) {
        // Each package is followed by its reason in brackets, and semicolons separate them, so
        // that a reason is not read as the start of the next package.
        QStringList packages;
        for (const AppRemovalPlan::UnnamedApplication& taken : plan.applicationsTaken)
            packages << QStringLiteral("%1 (%2)").arg(taken.name, unnamedApplicationReason(taken.why, language));
        return language
            .text(QStringLiteral("Removing it would also remove packages that may be apps of their own: %1. Korvane removes "
                                 "another app only when it can name it, so it can't uninstall this one: it stays, with "
                                 "all its files."),
                  QStringLiteral("Gỡ ứng dụng này sẽ gỡ luôn các gói có thể là ứng dụng riêng: %1. Korvane chỉ gỡ một ứng "
                                 "dụng khác khi nêu được tên nó, nên không thể gỡ ứng dụng này: ứng dụng vẫn được giữ lại "
                                 "cùng mọi tệp của nó."))
            .arg(packages.join(QStringLiteral("; ")));
    }
    // Neither list has an entry, so what remains is that the package manager gave no usable
    // answer. packagesProblem holds its message and is translated before it is inserted.
    return language
        .text(QStringLiteral("The package manager could not tell what it removes with it (%1). The package goes only if "
                             "nothing else would go with it."),
              QStringLiteral("Trình quản lý gói không cho biết sẽ gỡ những gì cùng ứng dụng (%1). Gói chỉ bị gỡ nếu "
                             "không có gì khác bị gỡ theo."))
        .arg(CoreMessageLocalizer::translateNote(plan.packagesProblem, language));
}

// The short form of the first two cases of packagesProblemLine, with the same precedence: if both
// the base system and other apps would be taken, the system is named. It presumes that at least
// one of the two lists has entries, as the system wording is also the fallback.
QString cannotGoNote(const AppRemovalPlan& plan, AppLanguage language)
{
    if (plan.baseSystemTaken.isEmpty() && !plan.applicationsTaken.empty())
        return language.text(QStringLiteral("Can't be uninstalled: it may take another app along."),
                             QStringLiteral("Không thể gỡ: việc gỡ có thể kéo theo một ứng dụng khác."));
    return language.text(QStringLiteral("Can't be uninstalled: it would remove part of the system."),
                         QStringLiteral("Không thể gỡ: việc gỡ sẽ xóa luôn một phần của hệ thống."));
}

QString unsettledPackageNote(AppLanguage language)
{
    return language.text(QStringLiteral("Install or update not finished"), QStringLiteral("Chưa cài đặt hoặc cập nhật xong"));
}

// The long form of unsettledPackageNote. The state is inserted as the record holds it and is not
// translated, so it can be compared with what dpkg reports.
QString unsettledPackageLine(const InstalledAppRecord& app, AppLanguage language)
{
    return language.text(QStringLiteral("apt has not finished installing or updating its package (dpkg: %1). It can be "
                                        "uninstalled once apt is done."),
                         QStringLiteral("apt chưa cài đặt hoặc cập nhật xong gói của nó (dpkg: %1). Có thể gỡ ứng dụng khi "
                                        "apt đã xong."))
        .arg(app.unsettledPackageState);
}

// Names the packages that belong to the app's removal but are locked against it, each with the
// note that says why.
QStringList packagesStayingLines(const std::vector<AppLeftoverItem>& items, AppLanguage language)
{
    QStringList lines;
    for (const AppLeftoverItem& item : items) {
        // All three tests count: other kinds of leftovers are not packages, unlocked ones can
        // still be chosen, and the note is dereferenced on the next line, so it must be present.
        if (item.isExclusivePackage() && item.isSharedLocked && item.note)
            lines << item.displayName + QStringLiteral(": ") + CoreMessageLocalizer::translateNote(*item.note, language);
    }
    return lines;
}

// Gives the reason as a fragment without a full stop, because packagesProblemLine and
// programStaysLines set it in brackets behind a package's name.
QString unnamedApplicationReason(PackageApplicationCheck::Refusal why, AppLanguage language)
{
    using enum PackageApplicationCheck::Refusal;
    switch (why) {
    case showsLauncher:
        return language.text(QStringLiteral("it installs a launcher the menu shows"),
                             QStringLiteral("gói này cài một trình khởi chạy hiện trong menu"));
    case listsLauncher:
        return language.text(QStringLiteral("it installs a launcher"), QStringLiteral("gói này cài một trình khởi chạy"));
    case scriptsLauncher:
        return language.text(QStringLiteral("its package scripts may install a launcher"),
                             QStringLiteral("các tập lệnh của gói có thể cài một trình khởi chạy"));
    case unnamedApplication:
        return language.text(QStringLiteral("it also installs the launcher of an app that isn't listed"),
                             QStringLiteral("gói này còn cài trình khởi chạy của một ứng dụng không có trong danh sách"));
    case unknownApplication:
        return language.text(QStringLiteral("Korvane can't tell which app its launcher belongs to"),
                             QStringLiteral("Korvane không xác định được trình khởi chạy của gói thuộc ứng dụng nào"));
    // Leaves the switch for the return below, which so serves both this case and a value outside
    // the enumeration. A new enumerator without a case of its own would read as "can't read what
    // it installs".
    case untold: break;
    }
    return language.text(QStringLiteral("Korvane can't read what it installs"),
                         QStringLiteral("Korvane không đọc được những gì gói này cài đặt"));
}

// Describes who holds the package manager's lock, as far as that is known: program and process,
// the process alone, or nothing. A program name without a process number is not shown.
QString packageManagerHolderPart(const DpkgLock::Holder& holder, AppLanguage language)
{
    const QString program = QString::fromStdString(holder.program);
    const QString pid = QString::number(holder.pid);
    // The text starts with a space since waitingForPackageManagerLine puts it straight after a
    // word; an empty result then leaves no gap before the comma.
    if (holder.pid > 0 && !program.isEmpty())
        return language.text(QStringLiteral(" (%1, process %2)"), QStringLiteral(" (%1, tiến trình %2)")).arg(program, pid);
    if (holder.pid > 0)
        return language.text(QStringLiteral(" (process %1)"), QStringLiteral(" (tiến trình %1)")).arg(pid);
    return {};
}

// With apt as process 4312 it reads "Waiting for another package manager to finish (apt, process
// 4312), then asking it what goes with the app…". With an unknown holder the brackets are missing
// and the sentence still holds.
QString waitingForPackageManagerLine(const DpkgLock::Holder& holder, AppLanguage language)
{
    return language.text(QStringLiteral("Waiting for another package manager to finish%1, then asking it what goes with the app…"),
                         QStringLiteral("Đang chờ một trình quản lý gói khác làm xong%1, rồi hỏi nó những gì bị gỡ cùng ứng dụng…"))
        .arg(packageManagerHolderPart(holder, language));
}

QString askingPackageManagerLine(AppLanguage language)
{
    return language.text(QStringLiteral("Asking the package manager what goes with it…"),
                         QStringLiteral("Đang hỏi trình quản lý gói những gì bị gỡ cùng…"));
}

// True for apps whose files are deleted directly with administrator rights. A package may need
// approval too, but its package manager removes it, so any kind other than userInstall is ruled
// out; protected apps are as well.
bool needsAdministratorRemoval(const InstalledAppRecord& app)
{
    return !app.isProtected && app.owner.kind == Kind::userInstall && app.owner.needsAdministrator;
}

// Copies the matching records in their given order and leaves the input as it is. The test is the
// same function that answers for a single app, so a list and a single app cannot disagree.
std::vector<InstalledAppRecord> administratorRemovals(const std::vector<InstalledAppRecord>& apps)
{
    std::vector<InstalledAppRecord> found;
    std::copy_if(apps.begin(), apps.end(), std::back_inserter(found), needsAdministratorRemoval);
    return found;
}

// The long warning for an app that needsAdministratorRemoval() accepts: such a removal is
// permanent and does not pass through the Trash. The caller supplies the size; administratorNote
// is the short form.
QString administratorSentence(std::int64_t bytes, AppLanguage language)
{
    return language
        .text(QStringLiteral("The app (%1) lies outside your home folder: removing it needs administrator approval and "
                             "deletes it permanently. It can't be put back from the Trash."),
              QStringLiteral("Ứng dụng (%1) nằm ngoài thư mục nhà của bạn: gỡ nó cần quyền quản trị viên và sẽ xóa "
                             "vĩnh viễn. Không thể khôi phục nó từ Thùng rác."))
        .arg(byteText(bytes, language));
}

QString administratorNote(AppLanguage language)
{
    return language.text(QStringLiteral("Administrator approval · deleted permanently"),
                         QStringLiteral("Cần quyền quản trị · xóa vĩnh viễn"));
}

// Explains why the file a launcher opens or starts is kept while the launcher goes. The three
// reasons differ in how much is known: it is a document, it cannot be told, or it is a program in
// a place that uninstalling leaves alone.
QString keptProgramSentence(const InstalledAppRecord::KeptProgram& kept, AppLanguage language)
{
    using Reason = InstalledAppRecord::KeptProgram::Reason;
    // Pairs the two languages of one sentence, so that a reason picks both at once and they cannot
    // get mixed up. Plain character pointers allow the table to be constexpr.
    struct Sentence {
        const char* english;
        const char* vietnamese;
    };
    static constexpr Sentence document{
        "This launcher opens %1 as a document, not as the app's program: the file stays, only the launcher will be removed.",
        "Trình khởi chạy này mở %1 như một tài liệu, không phải chương trình của ứng dụng: tệp được giữ lại, chỉ trình "
        "khởi chạy sẽ bị xóa."};
    static constexpr Sentence untold{
        "Korvane cannot tell whether %1 is this launcher's program or a file it opens: the file stays, only the launcher "
        "will be removed.",
        "Korvane không thể biết %1 là chương trình của trình khởi chạy này hay một tệp mà nó mở: tệp được giữ lại, chỉ "
        "trình khởi chạy sẽ bị xóa."};
    static constexpr Sentence outOfPlace{
        "The program this launcher starts, %1, lies outside the places an uninstall removes programs from: it stays, only "
        "the launcher will be removed.",
        "Chương trình mà trình khởi chạy này chạy, %1, nằm ngoài những nơi việc gỡ cài đặt xóa chương trình: nó được giữ "
        "lại, chỉ trình khởi chạy sẽ bị xóa."};
    // outOfPlace serves as the last branch, so any reason other than document and untold gets its
    // wording. A new reason needs a branch of its own here.
    const Sentence& sentence = kept.reason == Reason::document ? document : kept.reason == Reason::untold ? untold : outOfPlace;
    // The literals hold Vietnamese letters outside ASCII, so they have to be decoded as UTF-8
    // before the path is inserted.
    return language.text(QString::fromUtf8(sentence.english), QString::fromUtf8(sentence.vietnamese)).arg(kept.file.path());
}

// Warns that the removal also takes a program or script that no installation put in place, and for
// which there may be no installer to bring it back. Empty when the record has no such file.
QString usersOwnProgramSentence(const InstalledAppRecord& app, AppLanguage language)
{
    if (!app.usersOwnProgram)
        return {};
    const InstalledAppRecord::UsersOwnProgram& own = *app.usersOwnProgram;
    // The folder is derived from the file's path and not stored apart: for /home/user/bin/tool the
    // sentence names /home/user/bin.
    const QString folder = own.file.deletingLastComponent().path();
    // The brackets around the conditional make arg() apply to whichever sentence is chosen. Both
    // therefore have to use %1 for the file and %2 for its folder.
    return (own.script ? language.text(QStringLiteral("Your own script %1 goes with this launcher: it lies in your folder of "
                                                      "programs %2, and no installation put it there."),
                                       QStringLiteral("Tập lệnh của riêng bạn %1 bị xóa cùng trình khởi chạy này: nó nằm trong thư "
                                                      "mục chương trình %2 của bạn, và không trình cài đặt nào đặt nó ở đó."))
                       : language.text(QStringLiteral("Your own program %1 goes with this launcher: it lies in your folder of "
                                                      "programs %2, and no installation put it there."),
                                       QStringLiteral("Chương trình của riêng bạn %1 bị xóa cùng trình khởi chạy này: nó nằm trong "
                                                      "thư mục chương trình %2 của bạn, và không trình cài đặt nào đặt nó ở đó.")))
        .arg(own.file.path(), folder);
}

// The short counterpart of usersOwnProgramSentence. It takes the value itself and not the
// optional, so the caller has to check first that the app has one.
QString usersOwnProgramCaption(const InstalledAppRecord::UsersOwnProgram& own, AppLanguage language)
{
    return own.script ? language.text(QStringLiteral("Your own script"), QStringLiteral("Tập lệnh của riêng bạn"))
                      : language.text(QStringLiteral("Your own program"), QStringLiteral("Chương trình của riêng bạn"));
}

// Tells that programs of other launchers lie inside this app's installation and are lost with it,
// while those launchers remain. Empty when there are none.
QString othersTakenSentence(const InstalledAppRecord& app, AppLanguage language)
{
    if (app.othersTaken.empty())
        return {};
    // One program gets a sentence in the singular. Its template uses %1 twice, and arg() fills
    // both places with the same name.
    if (app.othersTaken.size() == 1) {
        const InstalledAppRecord::OtherProgram& other = app.othersTaken.front();
        return language
            .text(QStringLiteral("Its installation also holds the program of %1 (%2): it goes with this app, and %1's launcher stays."),
                  QStringLiteral("Bản cài đặt của nó còn chứa chương trình của %1 (%2): chương trình đó bị xóa cùng ứng dụng này, "
                                 "còn trình khởi chạy của %1 được giữ lại."))
            .arg(other.displayName, other.program.path());
    }
    // With several programs, each name carries its own path in brackets, for example "A
    // (/opt/x/a), B (/opt/x/b)", so the path cannot be read as belonging to another app.
    QStringList others;
    for (const InstalledAppRecord::OtherProgram& other : app.othersTaken)
        others << other.displayName + QStringLiteral(" (") + other.program.path() + u')';
    return language
        .text(QStringLiteral("Its installation also holds the programs of %1: they go with this app, and their launchers stay."),
              QStringLiteral("Bản cài đặt của nó còn chứa các chương trình của %1: chúng bị xóa cùng ứng dụng này, còn trình khởi "
                             "chạy của chúng được giữ lại."))
        .arg(others.join(QStringLiteral(", ")));
}

// Explains why only the launcher will be removed. The most specific cause the record holds is used
// and the rest are not mentioned; without programUntold there is no sentence, even if one of the
// other fields is set.
QString untoldProgramSentence(const InstalledAppRecord& app, AppLanguage language)
{
    if (!app.programUntold)
        return {};
    // A shared folder explains this only where the app's own part of it stays. If that part goes,
    // sharedFolderLine reports the remaining folder instead.
    if (app.sharedFolder && app.sharedFolder->ownStays)
        return sharedFolderSentence(*app.sharedFolder, language);
    // Tested before keptProgram: for a Windows program the Wine prefix is the place the user can
    // look in, while the program's position inside it is unknown.
    if (app.winePrefix)
        return language
            .text(QStringLiteral("Korvane cannot tell where the Windows program of this launcher lies in the Wine prefix %1: "
                                 "the program stays, only the launcher will be removed."),
                  QStringLiteral("Korvane không thể biết chương trình Windows của trình khởi chạy này nằm ở đâu trong Wine "
                                 "prefix %1: chương trình được giữ lại, chỉ trình khởi chạy sẽ bị xóa."))
            .arg(app.winePrefix->path());
    if (app.keptProgram)
        return keptProgramSentence(*app.keptProgram, language);
    // Nothing in the record points to a place, so the sentence names no path.
    return language.text(QStringLiteral("Korvane cannot tell which program this launcher starts: only the launcher will be removed."),
                         QStringLiteral("Korvane không thể biết trình khởi chạy này chạy chương trình nào: chỉ trình khởi chạy sẽ "
                                        "bị xóa."));
}

// The launcher's programs are gone already, and the sentence says that it starts nothing. An empty
// list means that no program is known to be missing; missingProgramNote tests the same list for
// the short form.
QString missingProgramSentence(const InstalledAppRecord& app, AppLanguage language)
{
    if (app.missingPrograms.isEmpty())
        return {};
    return language.text(QStringLiteral("Its program %1 is no longer installed: the launcher starts nothing."),
                         QStringLiteral("Chương trình %1 của nó không còn được cài: trình khởi chạy không chạy được gì."))
        .arg(app.missingPrograms.join(QStringLiteral(", ")));
}

QString missingProgramNote(const InstalledAppRecord& app, AppLanguage language)
{
    if (app.missingPrograms.isEmpty())
        return {};
    return language.text(QStringLiteral("Program gone: %1"), QStringLiteral("Mất chương trình: %1"))
        .arg(app.missingPrograms.join(QStringLiteral(", ")));
}

QString launcherOnlyNote(AppLanguage language)
{
    return language.text(QStringLiteral("Launcher only"), QStringLiteral("Chỉ trình khởi chạy"));
}

QString wineFolderCaption(const FileURL& prefix, AppLanguage language)
{
    return language.text(QStringLiteral("Windows program in the Wine prefix %1"),
                         QStringLiteral("Chương trình Windows trong Wine prefix %1"))
        .arg(prefix.path());
}

// The long form of wineFolderCaption. It states the boundary of the removal: the program's folder
// goes with all it contains, including what the program saved there, but the prefix around it and
// the other programs in it stay.
QString wineFolderLine(const FileURL& prefix, AppLanguage language)
{
    return language
        .text(QStringLiteral("The Windows program's folder in the Wine prefix %1 goes with it, with whatever the program "
                             "kept there; the prefix and its other programs stay."),
              QStringLiteral("Thư mục của chương trình Windows trong Wine prefix %1 bị xóa cùng, kèm mọi thứ chương trình "
                             "lưu trong đó; prefix và các chương trình khác trong đó được giữ lại."))
        .arg(prefix.path());
}

QString staysNote(AppLanguage language)
{
    return language.text(QStringLiteral("Stays: another launcher runs it"),
                         QStringLiteral("Được giữ lại: một trình khởi chạy khác vẫn chạy nó"));
}

// The long form of staysNote, with path and size, for a file that is kept because a second
// launcher still runs it.
QString staysLine(const FileURL& file, std::int64_t bytes, AppLanguage language)
{
    return language
        .text(QStringLiteral("Stays: %1 (%2), as another launcher runs it."),
              QStringLiteral("Được giữ lại: %1 (%2), vì một trình khởi chạy khác vẫn chạy nó."))
        .arg(file.path(), byteText(bytes, language));
}

QString packagedFolderNote(const QString& package, AppLanguage language)
{
    return language.text(QStringLiteral("Stays: it holds files of the package %1"), QStringLiteral("Được giữ lại: chứa tệp của gói %1"))
        .arg(package);
}

// Names both the folder and the package, as the folder stays for the sake of files that only that
// package's manager may remove. packagedFolderNote is the short form for a place where the folder
// is already shown.
QString packagedFolderLine(const InstalledAppRecord::PackagedFolder& packaged, AppLanguage language)
{
    return language
        .text(QStringLiteral("Stays: %1, as it holds files of the package %2, which only its package manager removes."),
              QStringLiteral("Được giữ lại: %1, vì nó chứa tệp của gói %2, thứ chỉ trình quản lý gói của nó mới gỡ được."))
        .arg(packaged.folder.path(), packaged.package);
}

// Pairs each path that stays with a caption, for a view that lists paths one by one. It follows
// the same cases as sharedFolderSentence and sharedFolderLine, so a change to the cases in one of
// them belongs in all three.
std::vector<std::pair<FileURL, QString>> sharedFolderParts(const InstalledAppRecord::SharedFolder& shared, AppLanguage language)
{
    std::vector<std::pair<FileURL, QString>> parts;
    // A refusal concerns the app's own folder alone, so that is the single path reported and the
    // folder's other contents are not listed.
    if (!shared.refusal.isEmpty()) {
        parts.emplace_back(shared.own, language.text(QStringLiteral("Stays: the administrator helper would refuse it"),
                                                     QStringLiteral("Được giữ lại: trình trợ giúp quản trị sẽ từ chối nó")));
        return parts;
    }
    // Not a final answer: the app's own part stays because of the rule about /opt, and what lies
    // beside it follows with reasons of its own.
    if (shared.ownStays)
        parts.emplace_back(shared.own, language.text(QStringLiteral("Stays: only a folder directly in /opt can be removed by the administrator"),
                                                     QStringLiteral("Được giữ lại: quản trị viên chỉ gỡ được thư mục nằm ngay trong /opt")));
    // Here the outer folder gets the caption in place of its entries. Without this step an empty
    // list of others would leave the folder without any explanation.
    if (holdsUntold(shared)) {
        parts.emplace_back(shared.folder, language.text(QStringLiteral("Stays: what else it holds could not be told"),
                                                        QStringLiteral("Được giữ lại: không thể biết nó còn chứa gì khác")));
        return parts;
    }
    for (const Staying& other : shared.others)
        parts.emplace_back(other.entry, language.text(QStringLiteral("Stays: %1"), QStringLiteral("Được giữ lại: %1"))
                                            .arg(stayingReason(other.reason, language)));
    return parts;
}

// Reports the outer folder that stays when the app's own part of it is removed.
QString sharedFolderLine(const InstalledAppRecord::SharedFolder& shared, AppLanguage language)
{
    // If the app's own part stays too, sharedFolderSentence already covers both by way of
    // untoldProgramSentence, and a line here would tell the same thing twice.
    if (shared.ownStays)
        return {};
    // Comes before the general line because that one prints the entries, and in this case they
    // hold nothing to name.
    if (holdsUntold(shared))
        return language
            .text(QStringLiteral("Stays: %1, as what else it holds could not be told."),
                  QStringLiteral("Được giữ lại: %1, vì không thể biết nó còn chứa gì khác."))
            .arg(shared.folder.path());
    return language
        .text(QStringLiteral("Stays: %1, as it also holds what is not the app's: %2."),
              QStringLiteral("Được giữ lại: %1, vì nó còn chứa thứ không thuộc ứng dụng: %2."))
        .arg(shared.folder.path(), stayingEntries(shared.others, language));
}

// Picks the apps whose removal a package manager carries out, as copies in the given order. It
// uses the same question to the owner as removedWithItLines, so the apps chosen here are those for
// which that function can give lines.
std::vector<InstalledAppRecord> packageManaged(const std::vector<InstalledAppRecord>& apps)
{
    std::vector<InstalledAppRecord> managed;
    std::copy_if(apps.begin(), apps.end(), std::back_inserter(managed),
                 [](const InstalledAppRecord& app) { return app.owner.removedByPackageManager(); });
    return managed;
}

} // namespace AppRemovalText
