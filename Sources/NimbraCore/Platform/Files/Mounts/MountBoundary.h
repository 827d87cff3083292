#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where one mount ends and another begins. Removal and the Trash use it so that they never reach
// into a folder mounted inside what they act on, bind mounts of the same file system included:
// those share the device number of the folder around them, so comparing devices cannot see them.
// Stateless; any thread.
namespace MountBoundary {

// The means the kernel may offer to tell where a mount begins, each of which a machine may lack:
// openat2 (kernels before 5.6, or a sandbox that answers ENOSYS or EPERM for it), statx's
// mount-root attribute (kernels before 5.8) and the mount ids of /proc/self/fdinfo (no /proc).
// Every one is used where it works; tests switch them off to take the ways a machine without
// them takes.
struct Means {
    bool openat2 = true;
    bool statxMountRoot = true;
    bool fdinfoMountIDs = true;
};

// Opens the entry `name` of the open folder `dir` with `flags` (O_NOFOLLOW and O_CLOEXEC are
// always added) without following a link and without entering another mount. Answers the new
// descriptor, or -1 with errno: EXDEV when the entry is the root of a mount, ENOTSUP when no means
// is left to tell whether it is one (the entry is then not opened), and otherwise as openat with
// O_NOFOLLOW (ELOOP for a link, ENOTDIR for one when O_DIRECTORY is asked). Uses openat2 with
// RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS where the kernel offers it; elsewhere the opened entry is
// tested as isMountRoot tests it and closed again unless it is plainly no mount.
[[nodiscard]] int openWithinMount(int dir, const char* name, int flags, const Means& means = {});

// Whether the open entry `fd`, found in the open folder `parent`, is the root of a mount: statx's
// mount-root attribute where the kernel reports it, else whether the mount ids of the two
// descriptors differ (as /proc/self/fdinfo shows them, the ids of mountinfo), else a mount when
// their devices differ. When none of these can tell (the same device, and neither the attribute
// nor the mount ids to be had) the entry counts as a mount root: a bind mount of the same file
// system looks exactly like that.
[[nodiscard]] bool isMountRoot(int fd, int parent, const Means& means = {});

// What a walk through an entry's tree tells of the mounts in it, where no mount table can be read.
struct TreeMounts {
    enum class Answer {
        none,   // nothing in the tree is the root of a mount
        mount,  // `path` is the root of a mount
        untold, // `path` could not be looked into
        unseen, // nothing on this system can tell whether `path` is one (openWithinMount's ENOTSUP)
    };
    Answer answer = Answer::none;
    // The entry the answer is about, relative to the walked entry: empty for that entry itself.
    std::string path;
};

// Walks the tree of the entry `name` of the open folder `dir` (the entry itself included, links
// not followed) and tells the first entry that is the root of a mount, each tested as
// openWithinMount tests it. Ends at the first mount, or at the first entry that cannot be told or
// opened, or that lies deeper than 512 folders below the entry; an entry gone meanwhile counts as
// none.
[[nodiscard]] TreeMounts mountsInTree(int dir, const std::string& name, const Means& means = {});

// The kernel's process file system, whose files tell this process's mounts and descriptors.
inline constexpr const char* liveProcRoot = "/proc";

// The mount points of mountinfo text (the format of /proc/self/mountinfo), unescaped, in order. A
// line whose mount point is not an absolute path names no mount and is left out.
[[nodiscard]] std::vector<std::string> mountPoints(std::string_view mountinfo);
// A mount of mountinfo text: its mount point (unescaped) and its file-system type.
struct Mount {
    std::string point;
    std::string type;
    friend bool operator==(const Mount&, const Mount&) = default;
};
// The mounts of mountinfo text, in order; a line whose mount point is not an absolute path, or that
// has no type, is left out.
[[nodiscard]] std::vector<Mount> mounts(std::string_view mountinfo);
// A mount of mountinfo text with what tells where its files come from: its id, its device (as
// st_dev gives it for the files it shows), the folder of its file system it shows (its root: "/"
// for the whole, a folder's path for a bind mount of that folder), its mount point, its
// file-system type and its source (a device, a folder for some FUSE file systems, or any word
// such as "tmpfs"), each path unescaped.
struct MountRecord {
    std::uint64_t id = 0;
    std::uint64_t device = 0;
    std::string root;
    std::string point;
    std::string type;
    std::string source;
    friend bool operator==(const MountRecord&, const MountRecord&) = default;
};
// The mounts of mountinfo text, in order; a line without every field, or whose root or mount point
// is not an absolute path, is left out.
[[nodiscard]] std::vector<MountRecord> records(std::string_view mountinfo);
// This process's mount table as mountinfo text; none when it cannot be read.
[[nodiscard]] std::optional<std::string> liveMountinfo(const FileURL& procRoot = FileURL::fromNative(liveProcRoot));
// This process's mount points; empty when /proc/self/mountinfo cannot be read.
[[nodiscard]] std::vector<std::string> liveMountPoints();
// The same from <procRoot>/self/mountinfo.
[[nodiscard]] std::vector<std::string> mountPointsIn(const FileURL& procRoot);
// The first of `points` that is `path` itself or lies below it; none when there is none.
[[nodiscard]] std::optional<std::string> mountAtOrBelow(const std::string& path, const std::vector<std::string>& points);

// The absolute path of an open descriptor as this process sees it (<procRoot>/self/fd); none when
// it cannot be told or the entry was deleted.
[[nodiscard]] std::optional<std::string> pathOf(int fd, const FileURL& procRoot = FileURL::fromNative(liveProcRoot));

} // namespace MountBoundary
