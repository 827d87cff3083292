#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// Where one launcher (a desktop entry file) lies and what is read for it.
struct LauncherLocation {
    FileURL url;  // where it lies in its application folder; for a link, the link itself
    FileURL file; // what is read: url itself, or the regular file a link leads to
    QString id;   // the desktop-file id, without ".desktop"
    PlatformLocations::ApplicationSource source = PlatformLocations::ApplicationSource::system;
    QString flatpakAppID; // for a Flatpak export
    std::string dpkgPath; // for a system folder: url's path as dpkg records it
    bool isLink = false;
};

// The launchers of this system, read as the desktop's menu reads them: the application folders of
// PlatformLocations::applicationFolders in their order (the user's own, then those of
// $XDG_DATA_DIRS), each once even when two paths name it, each in text order with its subfolders
// down to depth 3 ("<sub>-<name>" ids; not in the Flatpak exports). A launcher is a "*.desktop"
// regular file or a symbolic link to one, wherever the file lies; a link in the Flatpak exports
// counts only when it leads into that installation's own app folder (FlatpakInstallation). Links
// to anything else, broken links, hidden names and other entries are no launchers. The first
// launcher of an id is the one in effect; the later ones of that id are shadowed.
//
// What the menu does with Hidden and NoDisplay, and which question here follows it:
//  - Hidden=true in the launcher in effect deletes its id for this user: the menu shows neither it
//    nor a shadowed launcher of that id. The installed-application list follows (hiddenIDs()).
//  - NoDisplay=true keeps a program installed but out of the menus: it is no row of the
//    installed-application list, and it still names an installed program.
//  - Every launcher file, shadowed, hidden or not shown, still says which program it runs and what
//    kind of program that is: the questions that protect a file (whether a launcher runs an
//    AppImage, whether a program keeps conversations) read them all.
//  - A question that lets a file go on a launcher's word (whether a launcher vouches for a
//    program's logs) reads only the package manager's launchers whose id the menu shows: in effect
//    or under the user's copy, neither of them hidden or NoDisplay.
//
// Only reads. Launcher files are read whole up to 64 KiB, never through a link of their own: a
// link is resolved first and the file it leads to must be a regular file. Immutable; any thread.
class DesktopLaunchers {
public:
    struct Launcher {
        LauncherLocation location;
        std::optional<DesktopEntry> entry; // none when it cannot be read or is no desktop entry
        int readError = 0;                 // the errno of a failed read; 0 when the file was read
        bool inEffect = false;             // the first launcher of its id
    };

    DesktopLaunchers(PlatformLocations locations, FileURL systemRoot);

    // Every launcher, most preferred folder first. A folder that exists but cannot be listed adds
    // "Cannot read <folder>: <reason>".
    [[nodiscard]] std::vector<LauncherLocation> locate(QStringList& warnings) const;
    // locate(), each launcher read and parsed (keeping the keys asked for: DesktopEntry::parse),
    // the one in effect of each id marked.
    [[nodiscard]] std::vector<Launcher> read(QStringList& warnings, DesktopEntry::Keys keys = DesktopEntry::Keys::all,
                                             const QString& translatedInto = {}) const;

    // Marks the first launcher of each id (in the order given) in effect, the others not.
    static void markInEffect(std::vector<Launcher>& launchers);
    // The ids whose launcher in effect says Hidden=true.
    [[nodiscard]] static QSet<QString> hiddenIDs(const std::vector<Launcher>& launchers);
    // Hidden=true; NoDisplay=true (the value "true" exactly, blanks around it aside).
    [[nodiscard]] static bool isHidden(const DesktopEntry& entry);
    [[nodiscard]] static bool isNoDisplay(const DesktopEntry& entry);

private:
    void collectFolder(const PlatformLocations::ApplicationFolder& folder, const FileURL& url, const QString& idPrefix,
                       int depth, std::vector<LauncherLocation>& found, QStringList& warnings) const;
    [[nodiscard]] std::optional<LauncherLocation> linkedLauncher(const PlatformLocations::ApplicationFolder& folder,
                                                                 LauncherLocation launcher) const;

    PlatformLocations locations_;
    FileURL systemRoot_;
};
