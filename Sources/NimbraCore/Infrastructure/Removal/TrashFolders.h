#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A freedesktop Trash folder of the user: the folder that holds files/ and info/.
struct TrashFolder {
    FileURL folder;
    // The folder a relative Path of its descriptions is taken from: the data folder that holds the
    // home Trash, the mount point for a volume's.
    FileURL topDirectory;
    // The mount point of the volume whose Trash it is; none for the home Trash.
    std::optional<FileURL> volume;

    [[nodiscard]] FileURL files() const { return folder.appendingNative("files"); }
    friend bool operator==(const TrashFolder&, const TrashFolder&) = default;
};

// Where the user's trashed items are: the home Trash, and on every mounted volume the Trash folders
// of the freedesktop Trash layout: $topdir/.Trash/$uid, only where $topdir/.Trash is a
// folder with the sticky bit and no link, and $topdir/.Trash-$uid. A volume's folder counts only as
// a folder (no link) of the user's own, with a files/ folder in it; one reached again through
// another mount (a bind mount) is listed once, at its first mount point. Mounts of the kernel's
// own file systems are not looked into, nor an automounter's, which looking would mount. Blocking;
// any thread; no state.
namespace TrashFolders {

struct Sources {
    FileURL homeTrash;
    // The mount table as mountinfo text (MountBoundary::mounts); empty, or none: no volume is
    // looked at.
    std::function<std::optional<std::string>()> mountTable;
    uid_t uid = 0;
};

// The Trash of `home` (BasePlaceRule's places), this process's mount table and real user id. The
// volumes' Trash folders belong to the account: they are looked for only beside the Trash of the
// account's own home (the password database's); for any other home the engines are built for
// (a fixture, a generated home) the home Trash stands alone.
[[nodiscard]] Sources live(const FileURL& home);

// The home Trash first (whether or not it exists yet), then the volumes' in mount-table order.
[[nodiscard]] std::vector<TrashFolder> find(const Sources& sources);

// The folder of `folders` whose files/ folder holds the item directly; none for any other path.
[[nodiscard]] std::optional<TrashFolder> holding(const std::vector<TrashFolder>& folders, const FileURL& item);

} // namespace TrashFolders
