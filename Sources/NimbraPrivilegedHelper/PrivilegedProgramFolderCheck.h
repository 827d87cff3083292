#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraPrivilegedHelper/PrivilegedLauncherProgram.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The root side's own look at a folder directly in /opt before it goes: a vendor may keep the
// programs of several applications in one folder ("/opt/Vendor/App1/app1" beside
// "/opt/Vendor/Tool2/tool2", linked as /usr/local/bin/tool2), and the user side names such a folder
// only when all it holds is one application's.
//
// What names a program inside it: every system launcher (in AdministratorPlaces::
// packageLauncherFolders, down to deepestLauncherFolders), read as the user side reads one
// (LauncherProgramResolver: past env and the other wrappers, a shell's command line, a program
// relative to its Path=, with the system's own search path), each program and what it is handed,
// and through a wrapper script root alone can change (PrivilegedLauncherProgram::reach) the
// programs its lines start (WrapperScript); and where the links of the system's program folders
// lead. A launcher whose words, or whose wrapper's lines, name a path inside the folder yet whose
// program inside it cannot be told so refuses the folder.
//
// The folder goes only where its programs are one application's: the files named inside it lie in
// the folder of one of the programs named there (a file that may be a program by its bytes or its
// name; a document a launcher hands on is none) or below it, and the climb from that program's folder up to the
// folder (AppFolderClimb::climbFrom, as the user side climbs) meets no other product on the way,
// counting every file that may be a program by its bytes. Where nothing names a program inside it,
// the climb starts from the shallowest program files it holds, and one of them must reach the
// folder so. Reads only the system's own folders, reached from "/" without following a link,
// launchers and scripts of 64 KiB at most. Blocking; any thread.
class PrivilegedProgramFolderCheck {
public:
    PrivilegedProgramFolderCheck(FileURL systemRoot, std::uint32_t trustedOwner);

    // Why the entry at `path` (absolute, below the system root) may not go: the program of another
    // application it holds, or a launcher naming it whose program cannot be told. None for one that
    // may, and for anything but a folder directly in /opt.
    [[nodiscard]] std::optional<std::string> refusal(const std::string& path) const;

private:
    struct Named {
        std::vector<std::string> programs; // link-free paths
        std::optional<std::string> untold; // a launcher naming the folder whose program is not told
    };
    // What the system's launchers and program links name, with respect to `folder` (link-free;
    // `spelled` as the plan names it).
    [[nodiscard]] Named namedPrograms(const std::string& folder, const std::string& spelled) const;
    void addLauncher(const QByteArray& text, const std::string& launcher, const std::string& folder, const std::string& spelled,
                     Named& named) const;
    // Why the climb from the programs `starts` inside `folder` does not take it whole; none when one
    // of them does.
    [[nodiscard]] std::optional<std::string> climbRefusal(const std::string& folder, const std::vector<std::string>& starts,
                                                          const std::vector<std::string>& named) const;

    FileURL systemRoot_;
    std::vector<std::string> rootPieces_;
    PrivilegedLauncherProgram programs_;
};
