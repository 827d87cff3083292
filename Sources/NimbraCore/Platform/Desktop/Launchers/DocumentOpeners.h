#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"

#include <QString>

#include <memory>
#include <vector>

// What a program does with a file a launcher hands it, as the desktop's own words tell: runs it,
// opens it as a document, or the words cannot tell.
//  - The desktop's openers (xdg-open, gio open, exo-open, kde-open ...) hand whatever they are given
//    to the program set for its kind: they never run it as theirs.
//  - A terminal (a launcher of it says TerminalEmulator), an interpreter or a shell, Wine and the
//    tools that start a program in a sandbox, a unit or a tracer (systemd-run, firejail, strace ...)
//    run what they are handed, whatever kinds of file their launchers declare.
//  - Any other program opens a file as a document when one of its own launchers declares the
//    file's kind (MimeType, a parent kind counting: a shell script is also text/plain, and every
//    file application/octet-stream; "text/*" and "all/all" as they read). One whose launchers
//    declare other kinds only opens documents by their words: whether it runs this file they
//    cannot tell. One whose launchers declare no kind (a tool of the user's, one no launcher
//    starts) runs what it is handed, as the tools before it do.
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

    // What `handler` does with `file`, one of the words it is handed; `firstWord` is the first of
    // them ("open" of "gio open FILE"), empty when it is handed none.
    [[nodiscard]] Handling handling(const LauncherProgramResolver::Program& handler, const QString& firstWord,
                                    const FileURL& file) const;

    // Whether `handler` is one of the desktop's openers.
    [[nodiscard]] static bool isOpener(const LauncherProgramResolver::Program& handler, const QString& firstWord);

private:
    struct State;
    [[nodiscard]] bool runsWhatItIsHanded(const LauncherProgramResolver::Program& handler) const;

    std::shared_ptr<State> state_;
};
