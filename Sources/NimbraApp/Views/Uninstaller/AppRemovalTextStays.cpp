// The part of AppRemovalText that says what of an application stays with the system's own
// packages: no uninstall takes a package of the base system, nor a program the system chose for
// the launcher.
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"

#include <algorithm>

namespace AppRemovalText {

// Builds the lines in two passes over separate sources: launcher lines from the app record, then
// program lines from the plan, which is queried with that same app. The passes meet in one flag,
// so that a program line can mention the launcher when that stays too. With both sources empty,
// the returned list is empty.
QStringList systemStaysLines(const InstalledAppRecord& app, const AppRemovalPlan& plan, AppLanguage language)
{
    // Launcher lines go in first, in the record's order. The two-argument arg() fills %1 and %2 in
    // a single pass, so a file name that itself contains "%2" is shown as it is; two chained arg()
    // calls would substitute inside it.
    QStringList lines;
    for (const InstalledAppRecord::StayingLauncher& staying : app.stayingLaunchers)
        lines << language
                     .text(QStringLiteral("Its launcher %1 stays: it belongs to %2, a package of the base system, which is never "
                                          "removed."),
                           QStringLiteral("Trình khởi chạy %1 vẫn còn: nó thuộc gói %2 của hệ thống nền, vốn không bao giờ bị gỡ."))
                     .arg(staying.launcher.lastComponent(), staying.listName);
    // Only the app's own launcher, the one at bundleURL, counts here. If just a secondary launcher
    // stays, it still gets its line above, but this is false.
    const bool launcherStays = std::any_of(app.stayingLaunchers.begin(), app.stayingLaunchers.end(),
                                           [&](const InstalledAppRecord::StayingLauncher& staying) { return staying.launcher == app.bundleURL; });
    for (const AppRemovalPlan::LinkedProgram& linked : plan.linkedProgramsStaying(app)) {
        // Picks the English verb: one package "a" gives "a stays installed", while "a" and "b"
        // give "a, b stay installed". The Vietnamese sentence serves both cases.
        const bool several = linked.packages.size() > 1;
        QString line = language
                           .text(several ? QStringLiteral("%1 stays: the launcher reaches it through the system's alternatives or a link of "
                                                          "the administrator's, not as the app's own program, and %2 stay installed.")
                                         : QStringLiteral("%1 stays: the launcher reaches it through the system's alternatives or a link of "
                                                          "the administrator's, not as the app's own program, and %2 stays installed."),
                                 QStringLiteral("%1 vẫn còn: trình khởi chạy đến được nó qua cơ chế thay thế (alternatives) của hệ "
                                                "thống hoặc một liên kết do quản trị viên tạo, không phải chương trình riêng của ứng "
                                                "dụng, và %2 vẫn được giữ lại."))
                           .arg(linked.program, linked.packages.join(QStringLiteral(", ")));
        // Appended after arg() has run, so this sentence takes no part in the substitution. Its
        // leading space separates it from the full stop before it, keeping one line for each
        // program.
        if (launcherStays)
            line += language.text(QStringLiteral(" The launcher may still start it."),
                                  QStringLiteral(" Trình khởi chạy vẫn có thể khởi động nó."));
        lines << line;
    }
    return lines;
}

} // namespace AppRemovalText
