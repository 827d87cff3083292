#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <functional>
#include <optional>
#include <string_view>

#include <sys/types.h>

// Whether a process runs in a terminal the user types in, and which process shows that terminal,
// read from <pid>/stat of a proc tree (the real "/proc", or a fixture tree of stat files).
//
// A process runs in a terminal when its controlling terminal is a pseudo-terminal: that of a
// terminal emulator, of tmux or screen, of an ssh login. What runs there (an editor, a shell's
// job) is the user's to end where they typed it: a signal would take its unsaved work. A process
// with no controlling terminal (one the desktop or a service manager started, a daemon) runs in
// none, and so does one whose terminal is the console's or a serial line's (a session started
// from a text console hands it to every program of the desktop).
//
// Only reads; any thread.
namespace ProcessTerminal {

// What <pid>/stat says of the process's state and place among the others.
struct Stat {
    char state = 'R'; // "R", "S", ... "Z" for one that exited and was not reaped yet
    pid_t parent = 0;
    pid_t session = 0; // its session leader's process
    bool pseudoTerminal = false; // its controlling terminal is a pseudo-terminal
};

// None where the process is gone or its stat cannot be read.
[[nodiscard]] std::optional<Stat> stat(pid_t pid, const FileURL& procRoot = FileURL::fromNative("/proc"));
// The same from the text of a <pid>/stat; none where it is not in the kernel's layout. A line that
// ends after the parent (a fixture's) tells no session and no terminal.
[[nodiscard]] std::optional<Stat> parseStat(std::string_view text);

struct Terminal {
    // The process that shows the terminal's window, where one can be told: the first process up
    // from the process, else up from its session leader (the shell the terminal started), for
    // which `showsWindows` holds. None for a terminal with no window (tmux's server, an ssh login).
    std::optional<pid_t> shownBy;
};

// None where the process runs in no terminal, or cannot be read (then it is most likely gone).
[[nodiscard]] std::optional<Terminal> of(pid_t pid, const std::function<bool(pid_t)>& showsWindows,
                                         const FileURL& procRoot = FileURL::fromNative("/proc"));

} // namespace ProcessTerminal
