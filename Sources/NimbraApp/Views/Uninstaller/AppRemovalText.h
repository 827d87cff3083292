#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Platform/Packages/DpkgLock.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

// The words the uninstaller uses for what removing an application does: a package, Flatpak or snap
// is removed by its package manager and cannot be put back from the Trash, and it takes its other
// launchers and its commands with it. Shared by the detail pane and the confirm step. Pure.
namespace AppRemovalText {

// How many commands a list names before it ends with "and N more".
inline constexpr int listedCommands = 12;

// "The package xterm (2.6 MB) will be removed by the package manager with administrator approval."
// (a Flatpak app or a snap in their words); empty for an application installed by hand. That the
// Trash cannot give it back is the confirmation's warning to say, once. With a plan apt told, the
// figure is its plan's of the package (AppRemovalPlan::removedBytes), as the packages that go with
// it are counted; else the application's.
[[nodiscard]] QString packageSentence(const InstalledAppRecord& app, const std::optional<AppRemovalPlan>& plan,
                                      AppLanguage language);
// What else the application's owner installed: "Other launchers: …" and "Commands: …", each only
// when there are any.
[[nodiscard]] QStringList alsoInstallsLines(const InstalledAppRecord& app, AppLanguage language);
// What goes with the application when its package is removed: "Launchers removed with it: …"
// (every launcher, its own first, but those a package of the base system installs, which stay)
// and "Commands removed with it: …"; empty for an application installed by hand.
[[nodiscard]] QStringList removedWithItLines(const InstalledAppRecord& app, AppLanguage language);
// The applications of the list that their package manager removes.
[[nodiscard]] std::vector<InstalledAppRecord> packageManaged(const std::vector<InstalledAppRecord>& apps);
// The names joined by ", ", the commands cut after listedCommands with "and N more".
[[nodiscard]] QString commandList(const QStringList& commands, AppLanguage language);

// The other applications the packages take with them (AppLeftoverItem::otherApplications), each
// once in the order named, joined by ", ".
[[nodiscard]] QString otherApplicationNames(const std::vector<AppLeftoverItem>& packages);
// Why a package of another application goes with this one: "Is LibreOffice Math" when it is that
// application's own package, else "Needed only by LibreOffice Math".
[[nodiscard]] QString otherApplicationsReason(const AppLeftoverItem& package, AppLanguage language);
// Why a package only the application needs goes by default: "Starts the app's program: qvlc" (its
// commands by name, AppLeftoverItem::commandsStartingProgram); empty for any other.
[[nodiscard]] QString startsProgramReason(const AppLeftoverItem& package, AppLanguage language);
// What the unchosen ones leave behind: "These commands stay and will not run, as they start the
// app's program, which goes: /usr/bin/qvlc (vlc-plugin-qt)."; empty when none is left.
[[nodiscard]] QString commandsLeftLine(const std::vector<AppLeftoverItem>& unchosen, AppLanguage language);
// "Also removes: LibreOffice Math, LibreOffice".
[[nodiscard]] QString alsoRemovesLine(const std::vector<AppLeftoverItem>& packages, AppLanguage language);
// What ticking packages of other applications does, naming them.
[[nodiscard]] QString otherApplicationsNote(const std::vector<AppLeftoverItem>& packages, AppLanguage language);

// What apt removes with an application of a Debian package (AppRemovalPlan::packages): "Also
// removed by the package manager (3 · 250 MB)"; empty when it removes nothing with it.
[[nodiscard]] QString packagesWithItTitle(const AppRemovalPlan& plan, AppLanguage language);
// Why they go and what the uninstall frees with them: "The package manager removes these packages
// with Foo: they depend on it, install its launchers or hold its program. Together with the app they take 313 MB;
// they can't be put back from the Trash."
[[nodiscard]] QString packagesWithItNote(const InstalledAppRecord& app, const AppRemovalPlan& plan, AppLanguage language);
// One line a package: "libfoo-editor (12 MB)", with " · its launcher foo.desktop" for one asked for
// by a launcher of the application, " · holds its program /usr/bin/foo" for one asked for by its
// program.
[[nodiscard]] QStringList packageWithItLines(const AppRemovalPlan& plan, AppLanguage language);
// The other applications of the list the run takes (AppRemovalPlan::goingApplications), one line
// each: "GVim goes with it: the package manager removes vim-gtk3, which holds its program; its
// launcher stays and starts nothing." or, where its own package goes, "Neovim-Qt goes with it: the
// package manager removes its package neovim-qt."
[[nodiscard]] QStringList goingApplicationsLines(const InstalledAppRecord& app, const AppRemovalPlan& plan,
                                                 AppLanguage language);
// The choice of a plan that offers the program (AppRemovalPlan::offersProgram): "Also remove its
// program: vlc-bin (/usr/bin/vlc · 1.1 MB)"; empty for a plan that offers none.
[[nodiscard]] QString removeProgramTitle(const AppRemovalPlan& plan, AppLanguage language);
// What of the program stays and why, one line each: the program the user keeps, and each package
// holding it that stays because another package needs it (or apt could not tell); with what is
// then not offered. Empty when the program goes.
[[nodiscard]] QStringList programStaysLines(const AppRemovalPlan& plan, AppLanguage language);
// A batch row's short form: "With it: a, b, c (250 MB)"; empty when nothing goes with it.
[[nodiscard]] QString packagesWithItSummary(const AppRemovalPlan& plan, AppLanguage language);
// Why apt could not tell what goes with it (AppRemovalPlan::packagesProblem) and what the run does
// then: it removes the package only if apt would take nothing else. Where apt would take packages
// of the base system along, that it would remove part of the system, naming them, so that it
// cannot be uninstalled; where it would take packages that may be other applications
// (AppRemovalPlan::applicationsTaken), that, naming each and why, so that it stays.
[[nodiscard]] QString packagesProblemLine(const AppRemovalPlan& plan, AppLanguage language);
// An application that cannot be uninstalled (AppRemovalPlan::cannotGo), in short: "Can't be
// uninstalled: it would remove part of the system." or "... it may take another app along."
[[nodiscard]] QString cannotGoNote(const AppRemovalPlan& plan, AppLanguage language);
// The packages only the application needs among `items` that stay locked as applications of their
// own (PackageApplicationCheck), one line each with why: "x: It installs the launcher of another
// app, so it stays: ...".
[[nodiscard]] QStringList packagesStayingLines(const std::vector<AppLeftoverItem>& items, AppLanguage language);
// Why a package may be an application of its own (PackageApplicationCheck::Refusal), as a clause:
// "it installs a launcher the menu shows".
[[nodiscard]] QString unnamedApplicationReason(PackageApplicationCheck::Refusal why, AppLanguage language);
// An application of a package apt has not finished with (InstalledAppRecord::unsettledPackageState):
// in short for its row, and in full, with dpkg's word for the state, for its detail.
[[nodiscard]] QString unsettledPackageNote(AppLanguage language);
[[nodiscard]] QString unsettledPackageLine(const InstalledAppRecord& app, AppLanguage language);
// Who holds dpkg's locks, as the waiting texts name it: " (apt-get, process 1234)", " (process
// 1234)", or empty when nothing is known.
[[nodiscard]] QString packageManagerHolderPart(const DpkgLock::Holder& holder, AppLanguage language);
// While another package manager holds dpkg's locks as the detail asks apt: "Waiting for another
// package manager to finish (apt-get, process 1234), then asking it what goes with the app…".
[[nodiscard]] QString waitingForPackageManagerLine(const DpkgLock::Holder& holder, AppLanguage language);
// While apt is asked: "Asking the package manager what goes with it…".
[[nodiscard]] QString askingPackageManagerLine(AppLanguage language);

// An application installed by hand with parts outside the home folder: its removal needs the
// administrator and deletes those parts for good, whichever way the Trash switch stands.
[[nodiscard]] bool needsAdministratorRemoval(const InstalledAppRecord& app);
[[nodiscard]] std::vector<InstalledAppRecord> administratorRemovals(const std::vector<InstalledAppRecord>& apps);
// "The app (22.8 MB) lies outside your home folder: removing it needs administrator approval and
// deletes it permanently. It can't be put back from the Trash."
[[nodiscard]] QString administratorSentence(std::int64_t bytes, AppLanguage language);
// The short form for a footer or a batch row: "Administrator approval · deleted permanently".
[[nodiscard]] QString administratorNote(AppLanguage language);

// Why an application's uninstall takes only its launcher (InstalledAppRecord::programUntold):
// "Korvane cannot tell which program this launcher starts: only the launcher will be removed.", or
// for a Windows program where in its Wine prefix it could not be told, or which file stays and why
// (keptProgramSentence), or for a folder in /opt that cannot go alone what else holds it
// (InstalledAppRecord::SharedFolder::ownStays); empty for any other.
[[nodiscard]] QString untoldProgramSentence(const InstalledAppRecord& app, AppLanguage language);
// That a launcher's program is gone (InstalledAppRecord::missingPrograms): "Its program gvim is no
// longer installed: the launcher starts nothing."; empty when nothing is missing.
[[nodiscard]] QString missingProgramSentence(const InstalledAppRecord& app, AppLanguage language);
// The short form for its row: "Program gone: gvim"; empty when nothing is missing.
[[nodiscard]] QString missingProgramNote(const InstalledAppRecord& app, AppLanguage language);
// "This launcher opens /home/ana/bin/backup.sh as a document, not as the app's program: the file
// stays, only the launcher will be removed.", and the like for a file it may not tell or a program
// out of place.
[[nodiscard]] QString keptProgramSentence(const InstalledAppRecord::KeptProgram& kept, AppLanguage language);
// That the program going with it is the user's own (InstalledAppRecord::usersOwnProgram): "Your own
// script /home/ana/bin/backup.sh goes with this launcher: it lies in your folder of programs, and
// nothing installed it."; empty for any other application.
[[nodiscard]] QString usersOwnProgramSentence(const InstalledAppRecord& app, AppLanguage language);
// For an application installed by hand whose installation holds the programs of other applications
// of the list (InstalledAppRecord::othersTaken): "Its installation also holds the program of Snake
// (/home/ana/Applications/Suite/snake): it goes with this app, and Snake's launcher stays."; empty
// for any other.
[[nodiscard]] QString othersTakenSentence(const InstalledAppRecord& app, AppLanguage language);
// Its row's caption: "Your own script".
[[nodiscard]] QString usersOwnProgramCaption(const InstalledAppRecord::UsersOwnProgram& own, AppLanguage language);
// The short form for a footer or a figure: "Launcher only".
[[nodiscard]] QString launcherOnlyNote(AppLanguage language);
// What the folder of a Windows program that goes with its launcher is: "Windows program in the Wine
// prefix /home/ana/.wine".
[[nodiscard]] QString wineFolderCaption(const FileURL& prefix, AppLanguage language);
// The confirmation's caution for it: what goes with the folder, and what of the prefix stays.
[[nodiscard]] QString wineFolderLine(const FileURL& prefix, AppLanguage language);

// Why a file of an application installed by hand stays when it is uninstalled (AppRemovalPlan):
// "Stays: another launcher runs it".
[[nodiscard]] QString staysNote(AppLanguage language);
// The confirmation's line for such a file: "Stays: /home/ana/Downloads/Tool.AppImage (5 MB), as
// another launcher runs it."
[[nodiscard]] QString staysLine(const FileURL& file, std::int64_t bytes, AppLanguage language);

// Why the folder of an application installed by hand stays (InstalledAppRecord::packagedFolder):
// "Stays: it holds files of the package mixed-data".
[[nodiscard]] QString packagedFolderNote(const QString& package, AppLanguage language);
// The confirmation's line for it: "Stays: /opt/Mixed, as it holds files of the package mixed-data,
// which only its package manager removes."
[[nodiscard]] QString packagedFolderLine(const InstalledAppRecord::PackagedFolder& packaged, AppLanguage language);

// What stays of a folder that holds what is not the application's (InstalledAppRecord::
// sharedFolder), each with why, for the detail's rows: the application's own folder where it stays
// too, "Stays: only a folder directly in /opt can be removed by the administrator"; each entry that
// is not the application's, "Stays: another program", "Stays: nothing of the app names it" ...;
// or, where that could not be told, the folder, "Stays: what else it holds could not be told".
[[nodiscard]] std::vector<std::pair<FileURL, QString>> sharedFolderParts(const InstalledAppRecord::SharedFolder& shared,
                                                                         AppLanguage language);
// The confirmation's line for it, where the application's folder goes: "Stays:
// /home/ana/Applications/Vendor, as it also holds what is not the app's: Tool2 (another
// program)."; empty where the application's folder stays too (untoldProgramSentence says why).
[[nodiscard]] QString sharedFolderLine(const InstalledAppRecord::SharedFolder& shared, AppLanguage language);

// What of an application of a Debian package stays with the system's own packages, one line each
// (AppRemovalTextStays.cpp): each launcher a package of the base system installs ("Its launcher
// vim.desktop stays: it belongs to vim-common, a package of the base system, which is never
// removed."), and each program its launchers reach only through the system's alternatives or a
// link of the administrator's whose package stays (AppRemovalPlan::linkedProgramsStaying), saying
// that the launcher may still start it where the launcher stays. Empty when nothing stays so.
[[nodiscard]] QStringList systemStaysLines(const InstalledAppRecord& app, const AppRemovalPlan& plan, AppLanguage language);

} // namespace AppRemovalText
