#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// The files that the desktop's launchers run. For each launcher the menu reads (DesktopLaunchers:
// the user's own folder first, then those of $XDG_DATA_DIRS; regular files and links, shadowed
// ones too), every program its Exec line starts, found as a shell finds it
// (LauncherProgramResolver: past env and interpreters, through a shell's "-c" command line, a bare
// name looked for in the program folders, ~/.local/bin and ~/bin first) with what each is handed
// (LauncherProgramResolver::Program::handed), every other absolute path among Exec's arguments (a
// sandbox or runner handed the real program), its TryExec, and the Windows program and shortcut of
// a launcher Wine wrote (WineLauncher).
// Each file is known by its path, as named and with its links resolved, and by its device and
// inode, so a link to it or another spelling of its path still names it. The Flatpak and Snap
// exports are left out: they start their own sandboxes, never a file of the home folder. Hidden
// and NoDisplay entries count: they still run their program.
//
// An immutable value, safe to share between threads. read() lists the folders and reads each
// launcher once (64 KiB at most; a link is resolved first, to a regular file); LauncherTargetTable
// keeps what each launcher runs, to leave out different launchers without reading them again.
class LauncherTargets {
public:
    // `leftOut` names launchers (by where they lie in their application folder) whose programs do
    // not count, such as those of an application about to be uninstalled.
    [[nodiscard]] static LauncherTargets read(const PlatformLocations& locations, const FileURL& systemRoot,
                                              const std::vector<FileURL>& leftOut = {});

    // The programs a launcher names besides those its Exec line starts, as written: the absolute
    // paths among Exec's arguments (also each word of an argument that a shell is given as one
    // command line), then TryExec.
    [[nodiscard]] static QStringList namedPrograms(const DesktopEntry& entry);

    // Whether a launcher runs this file (by path, or by device and inode once links are followed).
    [[nodiscard]] bool runs(const FileURL& file) const;
    // Whether a launcher runs this file, or a file inside this folder (by path, as named or with
    // links resolved).
    [[nodiscard]] bool runsAtOrBelow(const FileURL& fileOrFolder) const;
    // The paths of what the launchers run strictly inside the folder (a link-free path), as named
    // and with links resolved, in no order.
    [[nodiscard]] std::vector<std::string> pathsWithin(const std::string& linkFreeFolder) const;

private:
    friend class LauncherTargetTable;
    // What one file adds, worked out once however many launchers name it.
    struct Target {
        QString cleaned;
        std::optional<QString> resolved;
        std::optional<std::pair<dev_t, ino_t>> identity;
    };
    using Seen = QHash<QString, Target>;

    void add(const FileURL& file, Seen& seen);
    void addWithHanded(const LauncherProgramResolver::Program& program, Seen& seen);
    // What the launcher runs added (see the class comment).
    void addLauncher(const DesktopEntry& entry, const LauncherProgramResolver& resolver, const FileURL& home, Seen& seen);
    void unite(const LauncherTargets& other);

    QSet<QString> paths_;
    std::set<std::pair<dev_t, ino_t>> files_;
};
