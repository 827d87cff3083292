#pragma once

#include "NimbraCore/Infrastructure/Safety/RootOwnedPath.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"

#include <QByteArray>

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The program an application's launcher starts, as the root side tells it from what only the
// administrator can change. The launcher is read as its package put it: reached from the system
// root without following a link, every folder on the way and the entry itself belonging to the
// helper's own user (root) and writable by nobody else. Its Exec line is read as the user side
// reads a launcher's (LauncherProgramResolver: past wrappers, shells and interpreters), with no
// home folder and the system's own search path (PlatformLocations::systemProgramFolders), from the
// launcher's Path when it names one. The program found is then followed through its links
// (Debian's alternatives) while each link, and every folder on the way, is root's in the same way.
// Nothing of any user's counts: not their search path, their files, nor their links.
//
// Paths are named as the system names them ("/usr/bin/vlc"), without the system root. Only reads;
// any thread.
class PrivilegedLauncherProgram {
public:
    // Where a path leads, followed as the kernel follows it (RootOwnedPath).
    using Reached = RootOwnedPath::Reached;
    struct Found {
        // The program: where the launcher's words or the search path find it, then what its links
        // lead to, the file last.
        std::vector<std::string> chain;
        // The files that exist among what the program is handed (LauncherProgramResolver::
        // Program::handed, and what those are handed in turn).
        std::vector<Reached> handed;
    };

    PrivilegedLauncherProgram(FileURL systemRoot, std::uint32_t trustedOwner);

    // The program the launcher (a system path) starts. None when the launcher cannot be read as
    // above or is no application's desktop entry, when it names no program (LauncherProgramResolver
    // names none), or when the program is no regular file or not reached through root's own
    // folders and links only.
    [[nodiscard]] std::optional<Found> of(const std::string& launcher) const;
    // The launcher's desktop entry (a system path), read as above; none when it cannot be read so
    // or does not parse.
    [[nodiscard]] std::optional<DesktopEntry> entryOf(const std::string& launcher) const;
    // Where a path (as the system names it) leads; none when nothing is there.
    [[nodiscard]] std::optional<Reached> reach(const std::string& systemPath) const;

private:
    // The launcher's text, read only as described above; none otherwise.
    [[nodiscard]] std::optional<QByteArray> launcherText(const std::string& launcher) const;
    // A path the resolver found, as the system names it: without the system root when it lies
    // below it, else as written; none for a path that is not absolute.
    [[nodiscard]] std::optional<std::string> systemPathOf(const FileURL& file) const;

    FileURL systemRoot_;
    std::string rootPrefix_; // the system root's path without its final "/": empty for "/"
    std::uint32_t trustedOwner_;
};
