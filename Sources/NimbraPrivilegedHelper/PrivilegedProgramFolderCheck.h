#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <optional>
#include <string>
#include <vector>

// The root side's own look at a folder directly in /opt before it goes: a vendor may keep the
// programs of several applications in one folder ("/opt/Vendor/App1/app1" beside
// "/opt/Vendor/Tool2/tool2", linked as /usr/local/bin/tool2), and the user side names such a folder
// only when all it holds is one application's. The programs inside it that the system's launchers
// name by path (in AdministratorPlaces::packageLauncherFolders, down to deepestLauncherFolders) and
// those the links of the system's program folders (PlatformLocations::systemProgramFolders) lead
// to must all lie in the folder of one of them or below it; otherwise the folder holds another
// application's program and is refused, whichever launcher the manifest removes with it. Reads
// only the system's own folders, reached from "/" without following a link, and launchers of 64
// KiB at most. Blocking; any thread.
class PrivilegedProgramFolderCheck {
public:
    explicit PrivilegedProgramFolderCheck(FileURL systemRoot);

    // Why the entry at `path` (absolute, below the system root) may not go: the program of another
    // application it holds. None for one that may, and for anything but a folder directly in /opt.
    [[nodiscard]] std::optional<std::string> refusal(const std::string& path) const;

private:
    // Where the system's launchers and program links lead, every link on the way followed.
    [[nodiscard]] std::vector<std::string> namedPrograms() const;

    FileURL systemRoot_;
    std::vector<std::string> rootPieces_;
};
