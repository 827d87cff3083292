#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DocumentOpeners.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <optional>
#include <vector>

// The rule that tells the program a launcher installed by hand starts, whatever tool starts it. A
// program installed by hand is an executable file (ExecutableFile: its mode lets it run, and it is
// an ELF file, an AppImage among them, or a "#!" script) that no package owns, inside a folder of
// applications installed by hand (PlatformLocations::applicationInstallFolders: ~/Applications,
// ~/Games, ~/opt, the places games' and IDEs' own installers use, /opt) or directly in one of the
// home's own program folders (~/.local/bin, ~/bin, not reached through a link: what the safety
// rules let an uninstall take there); a link of the home folder stands for the file it leads to
// there, any other link for nothing.
//
// Where the program a launcher's line runs is no such file, the first such file among what it is
// handed (LauncherProgramResolver::Program::handed: systemd-run --user, firejail, a terminal's
// command) that the program it is handed to is known to run is the program, and the tool before it
// names nothing of the application. Where the line's program is such a file directly in ~/bin or
// ~/.local/bin, it is the user's own tool, which stays: the program of a folder of applications
// that its own lines start (read as its shell reads them, WrapperScript), or that it is handed and
// its lines run, is the application; one it is handed that its lines cannot be told to run leaves
// only the launcher to go. A handed file is the program only where the program it is handed to
// runs it (DocumentOpeners): what an opener, an editor, a pager, a program not installed or one
// not known to run programs is handed stays; the words after a program the tool hands on are that
// program's. An option's value, a document or a folder reached only by "cd" is never such a file.
//
// Only reads; any thread. Holds references to what it is given, which must outlive it.
class HandInstalledProgram {
public:
    // What a launcher's program is handed that decides its application.
    struct Handed {
        // The program installed by hand the launcher is for, past the tool or the user's own
        // wrapper that starts it; none when the line's program is that itself, or when none is.
        std::optional<FileURL> program;
        // Where `program` is none: the first file of the line that looks like a program
        // (ExecutableFile, no package's) yet may not be taken for the application's: named in the
        // home folder outside its program places (a link there leading out of it too), or a program
        // installed by hand that the program it is handed to opens as a document or may not run
        // (DocumentOpeners). None when there is none.
        std::optional<InstalledAppRecord::KeptProgram> kept;
        // The line's program is the user's own wrapper in ~/bin or ~/.local/bin that is handed a
        // program of an install folder (`kept`) it may not be told to run: nothing but the launcher
        // goes, the wrapper neither.
        bool launcherOnly = false;
    };

    // Knows no launcher's declared kinds of file (DocumentOpeners()).
    HandInstalledProgram(const PlatformLocations& locations, const FileURL& systemRoot, const InstalledOwnerTable& owners);
    HandInstalledProgram(const PlatformLocations& locations, const FileURL& systemRoot, const InstalledOwnerTable& owners,
                         const DocumentOpeners& openers);

    [[nodiscard]] bool isOwnProgram(const FileURL& file) const;
    // What `program` (the program a launcher's line runs) hands on that decides the application.
    [[nodiscard]] Handed handed(const LauncherProgramResolver::Program& program) const;
    // handed().program.
    [[nodiscard]] std::optional<FileURL> handedProgram(const LauncherProgramResolver::Program& program) const;
    // Whether the file (as named) lies directly in one of the home's own program folders.
    [[nodiscard]] bool isInHomeProgramFolder(const FileURL& file) const;

private:
    struct Walk;
    void walk(const LauncherProgramResolver::Program& handler, const std::vector<LauncherProgramResolver::Program>& words,
              Walk& state) const;
    void walkScript(const LauncherProgramResolver::Program& wrapper, Walk& state) const;
    [[nodiscard]] bool judge(const LauncherProgramResolver::Program& handler, const QString& firstWord,
                             const LauncherProgramResolver::Program& word, Walk& state) const;
    // The file isOwnProgram judges for `named`: what a link of the home folder leads to there, else
    // the file itself; none for a link that leads elsewhere or nowhere.
    [[nodiscard]] std::optional<FileURL> ownFileOf(const FileURL& named) const;
    [[nodiscard]] bool isInInstallFolder(const FileURL& file) const;
    // A file of the home folder, as named (a link there counts), that looks like a program of no
    // package's.
    [[nodiscard]] bool looksLikeProgramAtHome(const FileURL& file) const;
    [[nodiscard]] bool isPackaged(const FileURL& file) const;

    const PlatformLocations& locations_;
    const FileURL& systemRoot_;
    const InstalledOwnerTable& owners_;
    const DocumentOpeners& openers_;
    LauncherProgramResolver scriptReader_; // reads a wrapper script's lines
    std::vector<FileURL> homeProgramFolders_;
};
