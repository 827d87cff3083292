#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <optional>
#include <vector>

// The rule that tells the program a launcher installed by hand starts, whatever tool starts it. A
// program installed by hand is an executable file (ExecutableFile: its mode lets it run, and it is
// an ELF file, an AppImage among them, or a "#!" script) that no package owns, inside a folder of
// applications installed by hand (~/Applications, ~/.local/opt, /opt) or in one of the home's own
// program folders (~/.local/bin, ~/bin, not reached through a link); a link of the home folder
// stands for the file it leads to there, any other link for nothing. Where the program a launcher's
// line runs is no such file, the first such file among what it is handed
// (LauncherProgramResolver::Program::handed: systemd-run --user, firejail, strace -f, tools no
// table names) is the program, and the tool before it names nothing of the application. An
// option's value, a document or a folder reached only by "cd" is never such a file.
//
// Only reads; any thread. Holds references to what it is given, which must outlive it.
class HandInstalledProgram {
public:
    HandInstalledProgram(const PlatformLocations& locations, const FileURL& systemRoot, const InstalledOwnerTable& owners);

    [[nodiscard]] bool isOwnProgram(const FileURL& file) const;
    // The first program `program` is handed that is a program installed by hand, looked for
    // through what those are handed in turn, in order; none when `program` is one itself, or when
    // none is.
    [[nodiscard]] std::optional<FileURL> handedProgram(const LauncherProgramResolver::Program& program) const;
    // Whether the file (as named) lies in one of the home's own program folders.
    [[nodiscard]] bool isInHomeProgramFolder(const FileURL& file) const;

private:
    [[nodiscard]] std::optional<FileURL> firstOwnProgram(const std::vector<LauncherProgramResolver::Program>& programs) const;
    [[nodiscard]] bool isPackaged(const FileURL& file) const;

    const PlatformLocations& locations_;
    const FileURL& systemRoot_;
    const InstalledOwnerTable& owners_;
    std::vector<FileURL> homeProgramFolders_;
};
