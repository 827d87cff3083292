#pragma once

#include "NimbraCore/Platform/Desktop/Shell/ShellStartupText.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// How programs with a prompt are told where to keep the history of what was typed at it, and the
// pure readers of the settings files that can say so. Any thread.
namespace HistorySettingsText {

enum class Role {
    historyFile,   // names the history file itself
    historyFolder, // names a folder of histories, one <command>_history per program (rlwrap)
    pythonStartup, // a Python file run before the first prompt, which may name the history
    psqlStartup,   // psql's startup file, which may `\set HISTFILE`
    irbStartup,    // irb's startup file, which may set IRB.conf[:HISTORY_FILE]
    gdbStartup,    // gdb's startup file, which may `set history filename`
    mycliSettings, // mycli's settings, whose history_file and audit_log keep the queries typed
    ipythonFolder, // IPython's folder: profile_<name>/history.sqlite in it
    juliaDepots,   // Julia's depots, separated by ':': logs/repl_history.jl in each
    fishSession,   // fish's session name: <data home>/fish/<name>_history
    screenSettings, // GNU screen's settings, whose logfile keeps what its windows showed
    xonshData,     // xonsh's data folder: its sessions' histories (history_json/*.json, xonsh-history.sqlite)
};

// Whether a variable's name says it names a history (it holds "hist" in any case: HISTFILE,
// LESSHISTFILE, NODE_REPL_HISTORY, a new program's FOO_HISTORY): one whose value is the absolute
// path of a file names the user's record, whatever program it is for. HISTSIZE, HISTCONTROL and
// their kin hold no path and so name nothing.
[[nodiscard]] bool namesHistory(QStringView variable);

struct SettingsVariable {
    const char* name;
    Role role;
};

// The variables that name no history themselves but a program's settings, folder or session, in
// which its history is found by the program's own rule (the role). The settings are read as the
// program reads them; a history a variable names outright is heard by its name (namesHistory).
inline constexpr SettingsVariable settingsVariables[] = {
    {"PYTHONSTARTUP", Role::pythonStartup},
    {"IPYTHONDIR", Role::ipythonFolder},
    {"PSQLRC", Role::psqlStartup},
    {"IRBRC", Role::irbStartup},
    {"JULIA_DEPOT_PATH", Role::juliaDepots},
    {"RLWRAP_HOME", Role::historyFolder},
    {"fish_history", Role::fishSession},
    {"SCREENRC", Role::screenSettings},
    {"SYSSCREENRC", Role::screenSettings},
    {"XONSH_DATA_DIR", Role::xonshData},
};

struct DefaultPlace {
    const char* word; // a Bourne shell word, expanded with the environment
    Role role;
};

// Where these programs keep their histories and settings when no variable moves them, where
// that place is the home or a base folder (a program that writes its history in the folder it was
// started from is counted at the home, where a terminal starts), and gdb's settings for every user.
inline constexpr DefaultPlace defaultPlaces[] = {
    {"~/.bash_history", Role::historyFile},
    {"~/.zsh_history", Role::historyFile},
    {"~/.histfile", Role::historyFile},  // zsh's first-run setup writes this name
    {"~/.sh_history", Role::historyFile}, // ksh
    {"~/.history", Role::historyFile},    // tcsh
    {"~/.lesshst", Role::historyFile},
    {"${XDG_STATE_HOME}/lesshst", Role::historyFile},
    {"~/.python_history", Role::historyFile},
    {"~/.node_repl_history", Role::historyFile},
    {"~/.ts_node_repl_history", Role::historyFile},
    {"~/.sqlite_history", Role::historyFile},
    {"~/.mysql_history", Role::historyFile},
    {"~/.mycli-history", Role::historyFile},
    {"~/.psql_history", Role::historyFile},
    {"~/.rediscli_history", Role::historyFile},
    {"~/.cassandra/cqlsh_history", Role::historyFile},
    {"~/.calc_history", Role::historyFile},
    {"~/.Rhistory", Role::historyFile},
    {"~/.gdb_history", Role::historyFile},
    {"~/.guile_history", Role::historyFile},
    {"~/.octave_hist", Role::historyFile},
    {"~/.irb_history", Role::historyFile},
    {"~/.units_history", Role::historyFile},
    {"~/.gnuplot_history", Role::historyFile},
    {"${XDG_STATE_HOME}/gnuplot_history", Role::historyFile},
    {"~/.ghc/ghci_history", Role::historyFile},
    {"${XDG_DATA_HOME}/ghc/ghci_history", Role::historyFile},
    {"~/.julia", Role::juliaDepots},
    {"fish", Role::fishSession},
    {"~/.ipython", Role::ipythonFolder},
    {"${XDG_CONFIG_HOME}/ipython", Role::ipythonFolder},
    {"~/.psqlrc", Role::psqlStartup},
    {"~/.irbrc", Role::irbStartup},
    {"${XDG_CONFIG_HOME}/irb/irbrc", Role::irbStartup},
    {"/etc/gdb/gdbinit", Role::gdbStartup},
    {"~/.gdbinit", Role::gdbStartup},
    {"${XDG_CONFIG_HOME}/gdb/gdbinit", Role::gdbStartup},
    {"~/.myclirc", Role::mycliSettings},
    {"~/.screenrc", Role::screenSettings},
    {"/etc/screenrc", Role::screenSettings},
    {"${XDG_DATA_HOME}/xonsh", Role::xonshData},
    {"${XDG_CONFIG_HOME}/mycli/myclirc", Role::mycliSettings},
};

// The paths a settings file of the role names as histories, expanded with `variables` (HOME and
// the rest of the environment); a path that needs what a reading cannot tell is left out, relative
// ones are given as written. Only the startup and settings roles are read this way.
//   pythonStartup  readline's write_history_file, append_history_file and read_history_file
//                  calls, and any variable whose name speaks of a history ("histfile",
//                  "HISTORY_PATH"), from strings, os.path, os.environ and pathlib expressions
//   irbStartup     IRB.conf[:HISTORY_FILE], from strings, ENV, File and Dir expressions
//   psqlStartup    \set HISTFILE
//   gdbStartup     set history filename
//   mycliSettings  history_file, audit_log
//   screenSettings logfile (its %-escapes any text)
[[nodiscard]] QStringList historiesNamedIn(QStringView text, Role role, const ShellStartupText::Variables& variables);

// The files gdb's settings read in (`source [-s] [-v] file`), expanded; a relative one is given as
// written.
[[nodiscard]] QStringList gdbSourcedFiles(QStringView text, const ShellStartupText::Variables& variables);

// The variables of fish's universal variables file (fish_variables: "SETUVAR [--export] NAME:VALUE"),
// their values unescaped; a list's items are left joined by spaces.
[[nodiscard]] std::vector<ShellStartupText::Assignment> fishUniversalVariables(QStringView text);

} // namespace HistorySettingsText
