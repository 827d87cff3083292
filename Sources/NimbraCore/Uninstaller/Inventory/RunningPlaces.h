#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DocumentOpeners.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"

#include <optional>
#include <vector>

// What the processes of a packaged application run, told from the program its launcher starts as
// the uninstall finds it (LauncherProgramResolver), so that running is told by the program file,
// never by a name another copy of the program also bears:
//  - past a tool that runs the program it is handed (a terminal's "-e", firejail: DocumentOpeners),
//    the program it is handed;
//  - the file that runs: the system's links followed, Debian's alternatives among them
//    (/usr/bin/vim through /etc/alternatives/vim to /usr/bin/vim.basic, whichever choice is set);
//  - for a wrapper shell script, also each program its lines hand the script's own arguments to
//    ("exec /usr/lib/foo/foo \"$@\""), in turn; and, for a script in a folder of its own (not one of
//    the search path's, the system's library or data folders, nor a "bin"), that folder: a script
//    there finds the program beside it in ways no reading follows ("$(dirname "$0")/prog",
//    LibreOffice's soffice starting soffice.bin).
// A process whose executable, or the script an interpreter runs, is one of the files or lies in one
// of the folders is the application running. Only reads; any thread.
namespace RunningPlaces {

// The files and folders, in the order found, each once; empty when the program is found nowhere.
// `programFolders` are the search path's folders (PlatformLocations::programFolders).
[[nodiscard]] std::vector<FileURL> of(const LauncherProgramResolver::Program& program, const LauncherProgramResolver& resolver,
                                      const DocumentOpeners& openers, const FileURL& systemRoot,
                                      const std::vector<FileURL>& programFolders);

// The file that runs when `file` (below `systemRoot`) is started: the links of its last component
// followed, a link's absolute target taken below the root, then, below the real root, every link on
// its way; none when it leads nowhere or out of the root.
[[nodiscard]] std::optional<FileURL> runningFile(const FileURL& file, const FileURL& systemRoot);

} // namespace RunningPlaces
