#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// The paths one running process uses, as its entries of a proc file system tell them: its
// executable, its working folder, the files it holds open or has mapped, and what its command line
// names: the program (one named without a folder as found on the process's own search path) and
// every argument that may be a path (the script an interpreter runs among them), relative ones
// taken from the working folder. Each path is absolute, without "." or ".." parts; one the command
// line names is given as named and, where its links lead elsewhere, as they resolve (a virtual
// environment's python is a link to the system's). A path the kernel marks as deleted is left out
// (it lies in no folder any more), but for the executable, which is given without the mark.
struct ProcessUsage {
    pid_t pid = 0;
    // What the kernel calls the process (<pid>/comm), else the last part of its first argument.
    std::string name;
    std::vector<std::string> paths;
};

// One reading of every process's usage.
struct ProcessUsageReading {
    // False when the process table itself could not be listed, or listed no process at all (the
    // empty folder of a proc file system that is not mounted): nothing is known of any process.
    bool tableRead = false;
    // Processes of which nothing could be read (another user's, or gone) are left out; of the
    // others, what could be read: another user's command line, for one, without its working
    // folder, which only its owner may read.
    std::vector<ProcessUsage> processes;
};

// Reads a proc file system (the real "/proc", or a fixture tree with <pid>/exe, cwd and fd/<n>
// links and comm, cmdline, environ and maps files). Reads afresh on every call; any thread.
class ProcessUsageTable {
public:
    // `leftOut`, the reading process itself by default, is not read: what Korvane holds open is
    // its own work on the items (a measuring, a removal), never a program that uses them.
    explicit ProcessUsageTable(FileURL root = FileURL::fromNative("/proc"), std::optional<pid_t> leftOut = ::getpid());

    [[nodiscard]] ProcessUsageReading read() const;

    // The files of a maps text (the format of <pid>/maps): each absolute path once, in order,
    // without those marked as deleted.
    [[nodiscard]] static std::vector<std::string> mappedPaths(std::string_view maps);
    // The value of PATH in an environ text (NUL-separated NAME=value entries); none without one.
    [[nodiscard]] static std::optional<std::string> searchPath(std::string_view environ);
    // The path as text, without "." parts and with ".." taking away the part before it; relative
    // paths are taken from `folder` (none: a relative path gives none).
    [[nodiscard]] static std::optional<std::string> absolutePath(std::string_view path,
                                                                 const std::optional<std::string>& folder);

private:
    FileURL root_;
    std::optional<pid_t> leftOut_;
};
