#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where one mount ends and another begins. Removal and the Trash use it so that they never reach
// into a folder mounted inside what they act on, bind mounts of the same file system included:
// those share the device number of the folder around them, so comparing devices cannot see them.
// Stateless; any thread.
namespace MountBoundary {

// Opens the entry `name` of the open folder `dir` with `flags` (O_NOFOLLOW and O_CLOEXEC are
// always added) without following a link and without entering another mount. Answers the new
// descriptor, or -1 with errno: EXDEV when the entry is the root of a mount, and otherwise as
// openat with O_NOFOLLOW (ELOOP for a link, ENOTDIR for one when O_DIRECTORY is asked). Uses
// openat2 with RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS where the kernel offers it; elsewhere the
// opened entry is tested with isMountRoot and closed again when it is one.
[[nodiscard]] int openWithinMount(int dir, const char* name, int flags);

// Whether the open entry `fd`, found in the open folder `parent`, is the root of a mount: statx's
// mount-root attribute where the kernel reports it, else whether the mount ids of the two
// descriptors differ (as /proc/self/fdinfo shows them, the ids of mountinfo), else whether their
// devices differ.
[[nodiscard]] bool isMountRoot(int fd, int parent);

// The mount points of mountinfo text (the format of /proc/self/mountinfo), unescaped, in order. A
// line whose mount point is not an absolute path names no mount and is left out.
[[nodiscard]] std::vector<std::string> mountPoints(std::string_view mountinfo);
// This process's mount points; empty when /proc/self/mountinfo cannot be read.
[[nodiscard]] std::vector<std::string> liveMountPoints();
// The first of `points` that is `path` itself or lies below it; none when there is none.
[[nodiscard]] std::optional<std::string> mountAtOrBelow(const std::string& path, const std::vector<std::string>& points);

// The absolute path of an open descriptor as this process sees it; none when it cannot be told or
// the entry was deleted.
[[nodiscard]] std::optional<std::string> pathOf(int fd);

} // namespace MountBoundary
