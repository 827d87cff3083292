#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

struct RunningProcessEntry {
    pid_t pid = 0;
    // The executable path as the kernel reports it, decoded as UTF-8 with replacement.
    QString executablePath;
    // Whose process it is: its real user id, as <pid>/status gives it; none when that could not be
    // read, which whoever narrows to one user's processes counts as that user's.
    std::optional<uid_t> owner = std::nullopt;
};

// Lists the running processes from a proc file system, by process id in ascending order. The
// executable is the target of <pid>/exe without the kernel's " (deleted)" mark; when that link
// cannot be read (processes of other users), the first argument of <pid>/cmdline when it is an
// absolute path (it only widens "is running" answers, never narrows them). Processes with neither
// (kernel threads, ended processes) are left out. Every user's processes are listed, each with its
// owner. Reads afresh on every call; any thread.
class ProcFsProcessTable {
public:
    explicit ProcFsProcessTable(FileURL root = FileURL::fromPath(QStringLiteral("/proc")));

    [[nodiscard]] std::vector<RunningProcessEntry> enumerate() const;

private:
    FileURL root_;
};
