#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <string>

// The root side's check of the launcher a "remove package" line names, made before the package
// manager is asked for anything: the package is removed only for the application the user chose,
// so the launcher must be there, be a desktop entry of an application in a folder of launchers,
// and (for a snap) be that snap's own export. Whether a Debian package lists the launcher is asked
// of dpkg afterwards. Folders on the way are opened from the system root without following a
// link; the entry itself must be a regular file. Blocking; any thread.
class PrivilegedLauncherCheck {
public:
    enum class Verdict { launcher, missing, notALauncher, otherSnap };

    explicit PrivilegedLauncherCheck(FileURL systemRoot);

    // A desktop entry of an application in AdministratorPlaces::packageLauncherFolders (at most
    // deepestLauncherFolders folders below one). systemPath, on launcher, receives the path as
    // the system sees it ("/usr/share/applications/x.desktop").
    [[nodiscard]] Verdict debianLauncher(const std::string& launcher, std::string& systemPath) const;
    // "<snap>_<app>.desktop" directly in AdministratorPlaces::snapDesktopEntries, a desktop entry
    // of an application whose X-SnapInstanceName, when it has one, is the snap.
    [[nodiscard]] Verdict snapLauncher(const std::string& snap, const std::string& launcher) const;

    // The result text of a line refused for this verdict (never for launcher).
    [[nodiscard]] static const char* refusal(Verdict verdict);

private:
    [[nodiscard]] Verdict examine(const std::vector<std::string>& relative, const std::string& snap) const;

    FileURL systemRoot_;
    std::vector<std::string> rootPieces_;
};
