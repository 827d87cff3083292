#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// What a program does with a file a launcher hands it: runs it, opens it as a document, or cannot
// be told. A file runs only where the program it is handed to is known to run it; whatever else is
// handed a file leaves it where it is, so that a runner this reading misses costs a launcher-only
// uninstall, never a file.
//  - The desktop's openers (xdg-open, gio open, exo-open, kde-open ...) open whatever they are
//    given with the program set for its kind: never as theirs.
//  - A program found nowhere (not installed) runs nothing.
//  - The runners that start the command they are handed (systemd-run, firejail, flatpak-spawn,
//    strace, sudo but "sudo -e" ...) run it, as do an interpreter or a shell handed a file of its own kind (the
//    file's "#!" line names it, or the file is of its language: a Python interpreter and a ".py"
//    file), .NET handed an assembly (".dll", ".exe"), LÖVE a game (".love", or a folder holding
//    "main.lua"), Wine a Windows program, and a wrapper of CommandWrappers (env, nohup, setsid ...)
//    the command after its options, settings and operands ("pkexec env DISPLAY=:0 prog").
//  - A terminal (a launcher of it says TerminalEmulator, or it is one by name) runs only its
//    command: the file handed after "-e", "-x", "--" or "--command".
//  - A program one of whose own launchers declares the file's kind (MimeType, a parent kind
//    counting: a shell script is also text/plain, and every file application/octet-stream;
//    "text/*" and "all/all" as they read) opens it as a document.
//  - A shell script (a user's wrapper such as ~/bin/edit) runs the file where its lines, read as
//    its shell reads them with what it is handed as "$1" ..., run it; where they hand it to another
//    program, that program's handling holds ("exec geany \"$@\"" opens it).
//  - Anything else cannot tell: an editor or pager whose launchers declare other kinds or none, a
//    tool no launcher starts, a script that does not run what it is handed.
// A program's own launchers are those whose command line is for it: each program the line starts
// (LauncherProgramResolver), or past a tool that starts another, the last program on the way that
// may run ("firejail mousepad %U" is Mousepad's). It is found by its device and inode, or by its
// name where it is found nowhere; every launcher counts, shadowed, hidden or not shown, the
// user's too: a declared kind only ever keeps a file. A file's kinds are those of its name and of its first
// bytes (shared-mime-info through QMimeDatabase); a file that cannot be read has its name's only.
//
// The launchers' command lines are read once, when the first file is judged, not when it is made.
// Copies share that reading; any thread.
class DocumentOpeners {
public:
    enum class Handling { runs, opens, untold };

    // Knows no launcher: only the openers, terminals named so and runners by their names.
    DocumentOpeners();
    // `home` and `searchFolders` as the launchers' programs are found (LauncherProgramResolver).
    DocumentOpeners(const std::vector<DesktopLaunchers::Launcher>& launchers, FileURL home, std::vector<FileURL> searchFolders);

    // What `handler` does with the file `handed` names (handed.file, one of the words it is handed,
    // with the option before it); `firstWord` is the first of them ("open" of "gio open FILE"),
    // empty when it is handed none. Untold for a word that names no file.
    [[nodiscard]] Handling handling(const LauncherProgramResolver::Program& handler, const QString& firstWord,
                                    const LauncherProgramResolver::Program& handed) const;

    // Whether `handler` is one of the desktop's openers.
    [[nodiscard]] static bool isOpener(const LauncherProgramResolver::Program& handler, const QString& firstWord);
    // Whether `handler` is an interpreter this reading knows (a shell, Python, Wine ...): the script
    // of its language it runs need not be executable, and the words after that script are the
    // script's, not the interpreter's.
    [[nodiscard]] static bool isInterpreter(const LauncherProgramResolver::Program& handler);

private:
    struct State;
    [[nodiscard]] Handling handling(const LauncherProgramResolver::Program& handler, const QString& firstWord,
                                    const LauncherProgramResolver::Program& handed, int depth) const;
    // What the runners, interpreters, Wine and terminals do with it, known by their names; none
    // for any other program.
    [[nodiscard]] std::optional<Handling> runnerHandling(const LauncherProgramResolver::Program& handler,
                                                         const LauncherProgramResolver::Program& handed) const;
    // What a shell script handler does with it, as its lines tell; none for a handler that is no
    // shell script.
    [[nodiscard]] std::optional<Handling> scriptHandling(const LauncherProgramResolver::Program& handler,
                                                         const LauncherProgramResolver::Program& handed, int depth) const;

    std::shared_ptr<State> state_;
};
