#pragma once

#include "NimbraCore/Models/Files/FileKey.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// Which file a path names when a mount shows the files of another place under a device of its own.
// A bind mount of a kernel file system keeps each file's device and inode, so (device, inode) tells
// one file seen twice. A FUSE file system does not: bindfs shows the folder its mount-table entry
// names as its source under a device of its own, so the same file looks like a second one. Such a
// view's files are followed to the source's (the source's path, the root the mount shows and the
// path below the mount point). A mount whose source cannot be told (a FUSE file system whose
// source is no folder, such as sshfs's `host:path`, a cloud drive's or the desktop's portals, and
// an overlay) may show any file of this machine: its files are "untold", each possibly one of any
// file outside it.
//
// Built from one reading of the mount table and not changed afterwards: any thread, several at once.
class MountViews {
public:
    // What a path holds: the file that keeps the data, followed through every view, and, where a
    // mount on the way cannot be told, the id of that mount.
    struct Origin {
        FileKey key;
        std::optional<std::uint64_t> untold;
        friend bool operator==(const Origin&, const Origin&) = default;
    };

    // No mount shows another place: every file is its own origin.
    MountViews() = default;
    explicit MountViews(std::vector<MountBoundary::MountRecord> mounts);
    // This process's mount table; none read (no /proc) gives no views.
    [[nodiscard]] static MountViews live();

    // Whether some mount on `device` shows the files of another place (one told or untold).
    [[nodiscard]] bool showsOtherFiles(std::uint64_t device) const { return viewDevices_.contains(device); }

    // The origin of the file at `path` (absolute, as walked, no link on the way below the mount
    // point), whose lstat gave `seen`. A file on a device no view has is its own origin; one on a
    // view is looked up at the source, as that path's lstat names it; one whose source cannot be
    // looked up (gone, unreadable, more than eight views deep, or a path below no mount point of
    // the view's device) is untold.
    [[nodiscard]] Origin originOf(const std::string& path, FileKey seen) const;
    // The same from the path's own lstat; none when it cannot be examined.
    [[nodiscard]] std::optional<Origin> originOf(const FileURL& path) const;

    // Whether the path (on `device`, as its lstat says) lies in a mount that shows again a folder
    // another mount of its device shows too (a bind mount: its root lies at or below that one's,
    // and it came later), where the same file has a name of its own as well.
    [[nodiscard]] bool throughBind(const std::string& path, std::uint64_t device) const;

    // Whether two files may be one: the same origin, or one untold while the other lies outside
    // that very mount.
    [[nodiscard]] static bool mayBeOneFile(const Origin& a, const Origin& b);

    // Whether a mount of this type shows the files of another place (FUSE, but the block-device
    // FUSE of ntfs-3g and its kin, which holds a volume of its own; an overlay).
    [[nodiscard]] static bool isViewType(const std::string& type);

private:
    [[nodiscard]] Origin follow(const std::string& path, FileKey seen, int depth) const;
    [[nodiscard]] static const MountBoundary::MountRecord* deepestHolding(const std::vector<MountBoundary::MountRecord>& mounts,
                                                                           const std::string& path, std::uint64_t device);

    std::vector<MountBoundary::MountRecord> views_;
    std::unordered_set<std::uint64_t> viewDevices_;
    std::vector<MountBoundary::MountRecord> mounts_;
    std::vector<bool> showsAgain_; // of each of mounts_
};
