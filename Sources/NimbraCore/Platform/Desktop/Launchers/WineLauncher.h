#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a launcher of a Windows program that Wine runs starts, read as Wine writes its launchers,
// without running anything: "env WINEPREFIX=<prefix> wine <Windows path>" (wine, wine64,
// wine-stable, wine64-development ... by any path; without WINEPREFIX the prefix is ~/.wine), the
// Windows path naming the program itself or a shortcut to it ("*.lnk", read by ShellLinkFile), also
// handed to Wine's start program ("start.exe /Unix <path>"), and the launcher's working folder
// (Path=, which Wine sets to the program's folder) where the shortcut does not tell.
//
// A Windows path is taken inside the prefix's C: drive only (drive_c, however dosdevices names
// it), each of its parts matched as Wine matches it, without regard to letter case; nothing
// outside the drive is ever taken for the program, nor anything reached through a link from
// drive_c on (drive_c itself a link to the home, "C:\Documents" a link): there no program, shortcut
// or folder is told. Wine's own links in dosdevices lead to the drive as they are. Only reads;
// any thread.
class WineLauncher {
public:
    struct Program {
        FileURL prefix;
        // The Windows program in the prefix's drive_c; none when it could not be found there.
        std::optional<FileURL> file;
        // The shortcut the launcher starts, when it starts one found in the prefix's drive_c: a
        // regular file that reads as a Shell Link (ShellLinkFile), never one only named "*.lnk".
        std::optional<FileURL> shortcut;
        // The program's own folder (ownFolder); none when it cannot be told.
        std::optional<FileURL> folder;
        // The folder the program lies in (the launcher's working folder where only that tells),
        // at or below `folder`; set whenever `folder` is. The application's folder is climbed from
        // it toward `folder` (AppFolderClimb).
        std::optional<FileURL> start;

        friend bool operator==(const Program&, const Program&) = default;
    };

    // None for a launcher that starts no Windows program through Wine. `home` stands for the
    // home folder of ~/.wine.
    [[nodiscard]] static std::optional<Program> read(const DesktopEntry& entry, const FileURL& home);

    // Whether the Windows path lies on the prefix's own C: drive: its drive letter names drive_c
    // in the prefix's dosdevices (or is C: where there are none).
    [[nodiscard]] static bool isOnPrefixDrive(const QString& windowsPath, const FileURL& prefix);

    // Where the Windows path ("C:\Program Files\App\app.exe", also with "/" between its parts)
    // lies in the prefix's drive_c, spelled below "<prefix>/drive_c"; none when its drive is not
    // the prefix's drive_c, a part is missing, or drive_c or a part on the way is a link.
    [[nodiscard]] static std::optional<FileURL> unixPath(const QString& windowsPath, const FileURL& prefix);

    // The folder a Windows program (or, with `isFolder`, a folder it runs in) installed into the
    // prefix keeps as its own at the widest: the folder directly below "Program Files" or
    // "Program Files (x86)" that holds it (never one that lies in a "Common Files", at any depth),
    // a folder of its own directly in drive_c that holds it directly ("C:\Games" of
    // "C:\Games\game.exe"), the folder directly below another folder of drive_c that holds it
    // deeper ("C:\GOG Games\Game" of "C:\GOG Games\Game\bin\game.exe"), or a user's own install
    // ("C:\users\<name>\AppData\Local\Programs\<App>"); never the prefix, drive_c, "Program Files"
    // itself, "windows", "users" otherwise or "ProgramData". None when it is none of those, or no folder.
    [[nodiscard]] static std::optional<FileURL> ownFolder(const FileURL& fileOrFolder, bool isFolder, const FileURL& prefix);
};
