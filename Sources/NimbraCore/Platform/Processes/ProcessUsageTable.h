#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Processes/FileLocks.h"
#include "NimbraCore/Platform/Processes/MountAliases.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// The paths one running process uses, as its entries of a proc file system tell them: its
// executable, its working folder, the files it holds open or has mapped, what its command line
// names and what its search-path variables list. Of the command line: the program (one named
// without a folder as found on the process's own search path, within a fixed number of its
// folders) and every text of an argument that may be a path (CommandLineWords: the script an
// interpreter runs, the words of a shell's "-c" string or of a rewritten title, an option's value,
// the parts of a list), relative ones taken from the working folder. Of the environment:
// PYTHONPATH, CLASSPATH, NODE_PATH, LD_LIBRARY_PATH and the like, the virtual environment's and
// the interpreters' homes. Each path is absolute, without "." or ".." parts; one the command line
// names is given as named and, where its links lead elsewhere, as they resolve (a virtual
// environment's python is a link to the system's); one the process reaches through another mount
// (a bind mount, a mount namespace of its own) is given as well as this process reaches it
// (MountAliases). A path the kernel marks as deleted is left out (it lies in no folder any more),
// but for the executable, which is given without the mark.
struct ProcessUsage {
    pid_t pid = 0;
    // What the kernel calls the process (<pid>/comm), else the last part of its first argument.
    std::string name;
    std::vector<std::string> paths;
    // Relative paths with a folder part ("target/release/app", "lib/x.jar") the command line names
    // while the working folder they are taken from could not be read (another user's process):
    // they may lie in any folder. Without "." parts; none begins with "..".
    std::vector<std::string> unanchored = {};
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
    // The locks (<root>/locks) held by a process whose open files could not be read (another
    // user's, or one held through an open file description): what they lock is known only by its
    // device and inode. Locks of processes whose open files were read are among their paths.
    std::vector<FileLock> unseenLocks = {};
    // This process's own mounts (<root>/self/mountinfo), to name an item as the processes' paths
    // are named; none when they could not be read.
    std::shared_ptr<const MountAliases> ownMounts = nullptr;
};

// Reads a proc file system (the real "/proc", or a fixture tree with <pid>/exe, cwd and fd/<n>
// links, comm, cmdline, environ, maps and mountinfo files, and locks and self/mountinfo files).
// Reads afresh on every call; any thread.
class ProcessUsageTable {
public:
    // `leftOut`, the reading process itself by default, is not read: what Korvane holds open is
    // its own work on the items (a measuring, a removal), never a program that uses them. Nor is a
    // process whose executable is one of `ownPrograms` (absolute paths with their links resolved:
    // Korvane's own programs, such as its tray helper, which keeps the font cache open).
    explicit ProcessUsageTable(FileURL root = FileURL::fromNative("/proc"), std::optional<pid_t> leftOut = ::getpid(),
                               std::vector<std::string> ownPrograms = {});

    // Calls work(i) once for every index below count, on as many threads as it likes, returning
    // once every call has returned.
    using ForEachIndex = std::function<void(std::size_t count, const std::function<void(std::size_t)>& work)>;

    [[nodiscard]] ProcessUsageReading read() const;
    // The same reading, the processes read through `forEach` (several at once where it runs them
    // on several threads: a table of a thousand processes is twenty-odd calls into the kernel
    // for each); in the table's order whichever finishes first.
    [[nodiscard]] ProcessUsageReading read(const ForEachIndex& forEach) const;

    // The files of a maps text (the format of <pid>/maps): each absolute path once, in order,
    // without those marked as deleted.
    [[nodiscard]] static std::vector<std::string> mappedPaths(std::string_view maps);
    // The value of PATH in an environ text (NUL-separated NAME=value entries); none without one.
    [[nodiscard]] static std::optional<std::string> searchPath(std::string_view environ);
    // The path as text, without "." parts and with ".." taking away the part before it; relative
    // paths are taken from `folder` (none: a relative path gives none).
    [[nodiscard]] static std::optional<std::string> absolutePath(std::string_view path,
                                                                 const std::optional<std::string>& folder);

    // How many folders of a process's search path are looked in for a program named without a
    // folder: a search path of thousands of folders costs no more than this.
    static constexpr int searchPathBudget = 64;

private:
    FileURL root_;
    std::optional<pid_t> leftOut_;
    std::vector<std::string> ownPrograms_;
};
