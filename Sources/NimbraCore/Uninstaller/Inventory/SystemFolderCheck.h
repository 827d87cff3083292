#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArray>

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Whether a folder directly in /opt is one application's whole, told only from what the
// administrator alone can change: the administrator helper asks it before such a folder goes, and
// the user side asks it before it promises one, so that a detail never promises what the helper
// refuses. A vendor may keep the programs of several applications in one folder ("/opt/Vendor/App1/
// app1" beside "/opt/Vendor/Tool2/tool2", linked as /usr/local/bin/tool2), or the administrator may
// keep notes and backups beside an application.
//
// What names a program inside it: every system launcher (in AdministratorPlaces::
// packageLauncherFolders, down to deepestLauncherFolders), read as the user side reads one
// (LauncherProgramResolver: past env and the other wrappers, a shell's command line, a program
// relative to its Path=, with the system's own search path), each program and what it is handed,
// and through a wrapper script root alone can change (RootOwnedPath) the programs its lines start
// (WrapperScript); and where the links of the system's program folders lead. A launcher whose
// words, or whose wrapper's lines, name a path inside the folder yet whose program inside it cannot
// be told so refuses the folder, and so do the programs of two launchers inside it.
//
// The folder goes where the application's program (the one its launchers start inside it, else a
// command link's target there, else one of the shallowest program files it holds) climbs to it
// whole as the user side climbs (AppFolderClimb, with the installation's evidence read only from
// files root alone can change): every entry in it is the application's, the other launchers'
// files there none. Reads only the system's own folders, reached from "/" without following a
// link, launchers and scripts of 64 KiB at most; the launchers once for every folder asked about.
// Blocking; any thread.
class SystemFolderCheck {
public:
    SystemFolderCheck(FileURL systemRoot, std::uint32_t trustedOwner);

    // Why the entry at `path` (absolute, below the system root) may not go; none for one that may,
    // and for anything but a folder directly in /opt.
    [[nodiscard]] std::optional<std::string> refusal(const std::string& path) const;

private:
    struct Named {
        // What each launcher naming something inside the folder reaches there (link-free): its
        // program first where one of them may be a program.
        std::vector<std::vector<std::string>> launchers;
        std::vector<std::string> links;    // where the program folders' links lead (link-free)
        std::optional<std::string> untold; // a launcher naming the folder whose program is not told
    };
    struct ReachedFile {
        std::string written;             // as the launcher or its script names it
        std::optional<std::string> real; // where it leads; none when nowhere
        bool started = false;            // started, not only named (TryExec, another absolute path)
    };
    struct LauncherReading {
        std::string path;
        QString words; // its words, Path=, TryExec and its scripts' lines
        std::vector<ReachedFile> reached;
    };
    struct Read;
    // Every system launcher and program link, read once for every folder the check is asked about.
    [[nodiscard]] const std::vector<LauncherReading>& launchers() const;
    void readLauncher(const QByteArray& text, const std::string& launcher) const;
    [[nodiscard]] Named namedPrograms(const std::string& folder, const std::string& spelled) const;
    // Why no climb from `starts` takes the folder whole; none when one does.
    [[nodiscard]] std::optional<std::string> climbRefusal(const std::string& folder, const std::vector<std::string>& starts,
                                                          const Named& named) const;

    FileURL systemRoot_;
    std::vector<std::string> rootPieces_;
    std::uint32_t trustedOwner_;
    std::shared_ptr<Read> read_; // filled on first ask; copies share it
};
