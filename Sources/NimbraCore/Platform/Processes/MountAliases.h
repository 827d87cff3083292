#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The path by which this process reaches a file that another mount names: a process that works
// through a bind mount (or in a mount namespace of its own, such as a container's) holds files the
// kernel names by the alias it took, not by the folder an item is. Two mount tables (the format of
// /proc/<pid>/mountinfo): the one the paths were named in and this process's own. A path is taken
// to the file system's own path through the mount it lies in (its device and root), then back
// through the first mount of that file system in the own table whose root holds it, preferring
// the one that shows the most of it ("/" where there is such a mount). A value; any thread.
class MountAliases {
public:
    struct Mount {
        dev_t device = 0;
        std::string root;  // the folder of the file system the mount shows
        std::string point; // where it is mounted
    };

    // `named` is the table the paths are named in, `own` this process's.
    MountAliases(std::string_view named, std::string_view own);

    // Whether no path named in the first table has another name in the own one.
    [[nodiscard]] bool isIdentity() const noexcept { return moved_.empty(); }
    // The path's name in the own table where that differs from the path; none when it is the
    // same, or when the own table shows nothing of that file system.
    [[nodiscard]] std::optional<std::string> alias(std::string_view path) const;

    // The mounts of a mountinfo text, in order; lines that do not parse are left out. Octal
    // escapes of the root and the mount point (\040 for a blank) are undone.
    [[nodiscard]] static std::vector<Mount> mounts(std::string_view mountinfo);

private:
    struct Translated {
        std::size_t mount;  // in named_
        std::string target; // where its root lies in the own table
    };

    std::vector<Mount> named_; // longest mount point first
    std::vector<Translated> moved_;
};
