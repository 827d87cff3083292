#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Whether anything of an installed Debian package may be an application, told from dpkg's records.
// apt may take a package that no line of an uninstall names a launcher for (one apt removes along
// with the application, one only the application needs, the package holding its program) only
// where nothing of it is an application: the administrator helper refuses a plan that would let one
// through, and the user side asks the same questions of the same records before it offers the
// package, so that the detail and the confirmation never promise what the helper refuses.
//
// A package may be an application where dpkg lists a desktop entry of it at any depth of a folder
// named "applications" (GLib's menus find a launcher at any depth) that the menu shows
// (Type=Application, neither NoDisplay nor Hidden), or where one of its maintainer scripts names
// such a folder or a tool that writes launchers there: it may write a launcher no list names. What
// cannot be read counts as an application: its list, a script, or a listed entry that is there but
// cannot be read as the caller trusts it (one that is gone shows nothing). Only reads; any thread.
namespace PackageApplicationCheck {

// What of a package may be an application, read once for every question below.
struct Evidence {
    bool listRead = false; // its file list was read
    // The desktop entries it lists at any depth of a folder of launchers, as the system names them.
    std::vector<std::string> listed;
    // Those the menu shows; none when one of them is there but cannot be read.
    std::optional<std::vector<std::string>> shown;
    // A maintainer script names a folder of launchers or a tool that writes there; none when one
    // cannot be read.
    std::optional<bool> scripted;
};

// Why the package may not go without the launcher of an application named for it.
enum class Refusal {
    showsLauncher,      // it installs the launcher of an application the menu shows
    listsLauncher,      // it installs a desktop entry in a folder of launchers, shown or not
    scriptsLauncher,    // a maintainer script of it may write one
    untold,             // its list, a script or one of its launchers cannot be read
    unknownApplication, // which application one of its launchers is cannot be told
    unnamedApplication, // one of its launchers is of an application no line names
};

// A launcher's desktop entry (a system path) as the caller trusts it: the entry, or none with
// `present` set to whether something is there all the same (then it cannot be read so).
using ReadEntry = std::function<std::optional<DesktopEntry>(const std::string& systemPath, bool& present)>;

// A path (as a list names it) of a desktop entry at any depth of a folder named "applications".
[[nodiscard]] bool isApplicationsEntry(std::string_view path);
// Whether a script's text names a folder of launchers ("/usr/share/applications",
// "$DATA/applications/...") or runs a tool that writes launchers there (xdg-desktop-menu,
// desktop-file-install).
[[nodiscard]] bool namesLauncherFolder(QByteArrayView script);
// Whether a maintainer script (preinst, postinst, prerm, postrm, config) in dpkg's database of the
// package of that list name (DpkgPackage::listName) names a folder of launchers; none when one
// cannot be read.
// `present`: the maintainer scripts of info/ as a listing of it found them, where the caller holds
// one; a script of a plain ASCII name it does not hold is not opened.
[[nodiscard]] std::optional<bool> scriptsNameLauncherFolder(const FileURL& dpkgDatabase, const QString& listName,
                                                            const std::unordered_set<std::string>* present = nullptr);
// Whether a file name of info/ is that of a maintainer script ("vim.postinst").
[[nodiscard]] bool isMaintainerScript(std::string_view fileName);
// The desktop-file id the menu gives a launcher in a folder of the packages' launchers (a system
// path): its folders below that folder and its name joined by "-", without ".desktop".
[[nodiscard]] std::optional<QString> desktopFileID(const std::string& systemPath);

// The evidence of a package's files (none when its list cannot be read) and scripts.
[[nodiscard]] Evidence evidence(const std::vector<std::string>* files, std::optional<bool> scripted, const ReadEntry& read);
// The evidence as the user side reads it of the package of that list name: dpkg's database below
// the root (a package without a list has no files), each launcher read there as a regular file.
[[nodiscard]] Evidence read(const FileURL& systemRoot, const QString& listName);
// The same of a list already read: the desktop entries it names in folders of launchers
// (isApplicationsEntry), none where it could not be read.
[[nodiscard]] Evidence read(const FileURL& systemRoot, const QString& listName, const std::vector<std::string>* applicationsEntries,
                            const std::unordered_set<std::string>* presentScripts = nullptr);

// Why a package may not go on a line that names no launcher (a package apt takes along, one only
// the application needs): it shows a launcher, a script may write one, or that cannot be told.
[[nodiscard]] std::optional<Refusal> unnamedRefusal(const Evidence& evidence);
// Why a package may not go as the holder of the application's program: it installs a desktop entry
// of its own, shown or not, a script may write one, or that cannot be told.
[[nodiscard]] std::optional<Refusal> programRefusal(const Evidence& evidence);
// Why a package named by another application's launcher may not go: one of the launchers it shows
// is of an application no line names (isNamed tells, none when it cannot), a script may write one,
// or that cannot be told.
[[nodiscard]] std::optional<Refusal> otherApplicationRefusal(const Evidence& evidence,
                                                             const std::function<std::optional<bool>(const std::string&)>& isNamed);

// Why a package only an application needs stays, as its leftover says it (English; the translation
// tables use it as the key).
[[nodiscard]] QString stayingNote(Refusal refusal);
inline constexpr const char* launcherNote = "It installs the launcher of another app, so it stays: uninstall that app on its own.";
inline constexpr const char* scriptNote = "Its package scripts may install the launcher of another app, so it stays.";
inline constexpr const char* untoldNote = "Korvane can't tell whether it installs the launcher of another app, so it stays.";

} // namespace PackageApplicationCheck
