#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <array>
#include <optional>
#include <string_view>

// Where administrator-approved removal may act on this system, and the programs the root side runs.
// Only a direct child of one of these folders is ever removed (in a folder of launchers, also one in
// its subfolders, as the menu reads them), and only when its name and type fit the folder; the
// root-side helper checks every target against this table itself. Folders are
// relative to the system root: "/" on a live system, a fixture tree in tests.
namespace AdministratorPlaces {

enum class EntryShape {
    unitFile,     // a systemd unit file (.service, .socket, .timer, .path), never a folder
    desktopEntry, // a .desktop file, never a folder
    anyFile,      // any entry but a folder
    anyEntry,     // a file, or a folder with everything in it
};

struct Place {
    const char* folder;
    EntryShape shape;
    // How many subfolders (none hidden) a target may lie in below the folder.
    int deepest = 0;
};

// The menu reads launchers in the subfolders of a folder of launchers too; Korvane reads and removes
// them down to four folders below it: Wine files a Windows program's launcher after its Start Menu
// folders, "wine/Programs/<App>.desktop" (desktop-file id "wine-Programs-<App>.desktop") or, for
// one an installer put in a folder of its own, "wine/Programs/<Vendor>/<Product>/<App>.desktop".
inline constexpr int deepestLauncherFolders = 4;

// System services, the user services every user gets, login items of every user, launchers of
// hand-installed programs (also one an installer put among the packages' launchers: no package
// lists it, which the helper checks as for every target, and it must be an application's launcher),
// their commands, and hand-installed program folders.
inline constexpr const char* systemUnitFolder = "etc/systemd/system";
inline constexpr const char* userUnitFolder = "etc/systemd/user";
inline constexpr const char* systemLauncherFolder = "usr/share/applications";
inline constexpr std::array<Place, 7> removalPlaces = {{
    {systemUnitFolder, EntryShape::unitFile},
    {userUnitFolder, EntryShape::unitFile},
    {"etc/xdg/autostart", EntryShape::desktopEntry},
    {"usr/local/share/applications", EntryShape::desktopEntry, deepestLauncherFolders},
    {systemLauncherFolder, EntryShape::desktopEntry, deepestLauncherFolders},
    {"usr/local/bin", EntryShape::anyFile},
    {"opt", EntryShape::anyEntry},
}};

// Where Debian packages install their launchers (desktop entries, down to two folders deeper): a
// package is removed only for the launcher of the application the user chose, found here. Login
// items (etc/xdg/autostart) are not launchers.
inline constexpr std::array<const char*, 2> packageLauncherFolders = {systemLauncherFolder,
                                                                      "usr/local/share/applications"};
// Snap's launchers ("<snap>_<app>.desktop") and the folder every installed snap is mounted in.
inline constexpr const char* snapDesktopEntries = "var/lib/snapd/desktop/applications";
inline constexpr const char* snapMounts = "snap";

// The programs, by fixed path.
inline constexpr const char* pkexec = "/usr/bin/pkexec";
inline constexpr const char* systemctl = "/usr/bin/systemctl";
inline constexpr const char* runuser = "/usr/sbin/runuser";
inline constexpr const char* dpkg = "/usr/bin/dpkg";
inline constexpr const char* aptGet = "/usr/bin/apt-get";
inline constexpr const char* snap = "/usr/bin/snap";
// The helper that pkexec runs, installed beside the main program.
inline constexpr const char* helperName = "korvane-privileged-helper";
// The user's runtime folder, where the user's service manager listens ("/run/user/<uid>").
inline constexpr const char* userRuntimeFolderPrefix = "/run/user/";

// A systemd unit name: letters, digits and ":_.@-\", not starting with "." or "-", at most 255
// bytes, ending in one of the unit suffixes of unitFile.
[[nodiscard]] bool isUnitFileName(std::string_view name);
// Whether an entry of this name (a folder or not) may be removed from a place of this shape.
[[nodiscard]] bool fitsShape(EntryShape shape, std::string_view name, bool isFolder);

enum class UnitScope { system, user };
// For a unit file directly in the system-root's unit folders: system for the system services,
// user for the user services every user gets; none for anything else.
[[nodiscard]] std::optional<UnitScope> unitScope(const FileURL& url, const FileURL& systemRoot);

} // namespace AdministratorPlaces
