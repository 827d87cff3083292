#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <vector>

// The files running processes hold open, read from a proc file system (the real "/proc", or a
// fixture tree with <pid>/fd/<n> and <pid>/cwd links and <pid>/cmdline files): every link target
// that is an absolute path, without the kernel's " (deleted)" mark; sockets, pipes and anonymous
// files are left out. Only processes whose descriptors can be read (the user's own) are seen.
// Reads afresh on every call; any thread.
class OpenFileTable {
public:
    // Both answers of one reading of the table.
    struct Holdings {
        std::vector<FileURL> openFiles; // as openFiles() answers
        std::vector<FileURL> heldPaths; // as heldPaths() answers
    };

    explicit OpenFileTable(FileURL root = FileURL::fromNative("/proc"));

    [[nodiscard]] std::vector<FileURL> openFiles() const;
    // What running programs are busy with: the open files, the processes' working folders and the
    // absolute paths their command lines name. A package installation names the folder of its
    // archives on its command line (dpkg --recursive) while holding open only what the folder's
    // links lead to. Command lines are read for every process, also other users'.
    [[nodiscard]] std::vector<FileURL> heldPaths() const;
    // openFiles() and heldPaths() from one pass over the processes: each descriptor read once.
    [[nodiscard]] Holdings holdings() const;

    // Whether an open file is the path itself or lies inside it. The path is compared with its
    // links resolved, as the kernel names open files.
    [[nodiscard]] static bool holdsOpen(const FileURL& path, const std::vector<FileURL>& openFiles);
    // The same for an entry of a folder that is not itself a link: the folder's links are resolved
    // once by the caller (resolvedPath) for all its entries.
    [[nodiscard]] static bool holdsOpenIn(const std::string& resolvedFolder, const std::string& name,
                                          const std::vector<FileURL>& openFiles);
    // The path with its links resolved, or as it stands when that fails.
    [[nodiscard]] static std::string resolvedPath(const FileURL& path);
    // The resolved path of an entry (not itself a link) of a folder whose resolved path is given.
    [[nodiscard]] static std::string resolvedChild(const std::string& resolvedFolder, const std::string& name);

private:
    // Fills holdings.openFiles, and holdings.heldPaths too when asked.
    void read(Holdings& holdings, bool withWorkAndArguments) const;

    FileURL root_;
};
