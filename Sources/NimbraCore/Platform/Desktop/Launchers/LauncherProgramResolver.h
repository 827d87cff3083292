#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a launcher's command line runs, found as a shell would find it, without running anything.
//
// The Exec line's arguments (as DesktopEntry::execArguments unquotes them) are read past what only
// starts the real program: the wrappers of CommandWrappers ("env", "nohup", "nice -n 10",
// "timeout 1h", "flock FILE", "exec" ...) with their own options and operands (env's settings too;
// "env -C" and "unshare -w" change the folder; "flock FILE -c LINE" hands its shell a line), an
// interpreter with its options ("python3 tool.py" runs tool.py), a shell's script, Flatpak's
// "--command=". A shell given a command line ("sh -c", "bash -lc") has that line read as the shell
// reads it: quotes and backslashes, "~", $HOME, the positional parameters the launcher hands it
// ("$0", "$@") and the variables the line itself sets; commands joined by ";", "&&", "||", "|", "&"
// or new lines, each past the shell's keywords and then as at the top of the line; "cd" changes the
// folder a relative path is taken from; redirections and comments are no programs. A command
// substitution that only names a place is read as its command would print it ("$(dirname "$0")",
// "$(readlink -f ...)", "$(realpath ...)", "$(cd DIR && pwd)", "${0%/*}", "${BASH_SOURCE[0]}"); a
// word whose value only the running shell knows (any other "$(...)", an unknown variable) names none.
//
// A program written without "/" is looked for in the search folders in order, as a shell looks
// for it: the first folder holding a regular file of that name that may be run (a link to one
// counts, and the link is what is found), else the first holding any such file. A relative path is
// taken from the working folder (the launcher's Path, else the home folder) or the one "cd" went
// to. Only reads the file system; any thread.
//
// A runtime names its program as it runs it: Java its class path's first archive or folder
// ("java -cp a.jar:b.jar Main", handed the others) or its "-jar" archive, whatever options come
// first; Python a module's file in the folder it starts in ("python3 -m app": "app/__main__.py" or
// "app.py"); "dotnet [exec] App.dll" the assembly; Godot the project or pack its options name
// ("--path", "--main-pack"). An interpreter handed its program inline ("python3 -c CODE",
// "perl -e CODE", "node --eval CODE") or a module found nowhere runs no script file: that command
// names no program, nor does Flatpak's "--command=" without a value. A launcher is read in time and memory in proportion to
// its length, whatever it holds: one that passes over more than 32 wrappers (a wrapper, env's -S,
// an interpreter, a shell ...) or whose expansions ("$@", variables) grow far
// beyond its own length is taken as naming no program at all.
class LauncherProgramResolver {
public:
    struct Program {
        QString written;             // as the command line names it, quotes undone, "~" and $HOME expanded
        std::optional<FileURL> file; // where a shell finds it; none when nowhere or inside a sandbox
        // What a program that is neither a wrapper of the table, a shell nor an interpreter is
        // handed that it may run in turn (systemd-run, firejail, strace ... and tools no table
        // names), and what the script a shell or an interpreter runs is handed after it
        // ("sh ~/bin/start.sh ~/.local/opt/A/prog"): each of its words that is no option and no
        // setting, found as a program is found
        // (a bare name on the search path, a path from the working folder); a word holding blanks
        // is read as a shell's command line, and gives the programs that line starts. Whether the
        // program runs one of them, or reads it as a document, its words do not tell: the caller's
        // rule decides (the hand-installed program an uninstall takes). At most 16 words of a
        // command are looked at, and 64 bare names of a launcher looked for.
        std::vector<Program> handed;
        // The option word directly before it on the command line that hands it on ("-e" of
        // "xterm -e prog", "--" of "gnome-terminal -- prog"); empty for the line's own program and
        // for a word after no option.
        QString option = {};
        // The words it is handed, as the shell hands them (a word only the running shell knows
        // stands empty), at most 32: what a script it names reads as "$1", "$2" ...
        QStringList arguments = {};

        friend bool operator==(const Program&, const Program&) = default;
    };

    // `home` stands for "~" and $HOME (an empty one leaves them as written); `searchFolders` are
    // looked through in order for a program without "/".
    LauncherProgramResolver(FileURL home, std::vector<FileURL> searchFolders);

    // Every program the command line starts, in order; the first is the one the launcher is for.
    // Empty for a launcher too tangled to read (see above).
    [[nodiscard]] std::vector<Program> programs(const QStringList& execArguments,
                                                const std::optional<FileURL>& workingFolder = std::nullopt) const;
    // The first of programs(), or none.
    [[nodiscard]] std::optional<Program> mainProgram(const QStringList& execArguments,
                                                     const std::optional<FileURL>& workingFolder = std::nullopt) const;
    // Where a shell in `folder` finds the program as written; none when nowhere.
    [[nodiscard]] std::optional<FileURL> locate(const QString& written, const FileURL& folder) const;

    // The program the launcher is for, as written, without looking for it and without a home
    // folder ("~" stays); empty when there is none.
    [[nodiscard]] static QString writtenProgram(const QStringList& execArguments);
    // Whether a program of that name (the last part of its path) is a shell or an interpreter that
    // this reading passes to the script it runs ("sh", "bash", "python3", "perl", "wine" ...).
    [[nodiscard]] static bool isInterpreterOrShell(const QString& programName);
    // Whether a program of that name is a shell ("sh", "bash", "dash", "zsh" ...).
    [[nodiscard]] static bool isShellName(const QString& programName);

private:
    FileURL home_;
    std::vector<FileURL> searchFolders_;
};
