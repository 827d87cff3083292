#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Processes/ProcessUsageTable.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

// Which running process uses an item: one whose executable, program, script or another path its
// command line names, working folder, open or mapped file is the item or lies inside it
// (ProcessUsageTable). Paths are compared by their canonical key (SafetyBlocklistRules), so a
// variant in case or composition counts as well, and the item both as its path names it and with
// the links of the folders above it resolved, as the kernel names what a process uses; an item
// that is a link is never followed (removing it takes the link alone).
//
// What could not be read of a process (another user's open files, a process that ended) is
// taken from what can be read of it: its command line (a relative path of one whose working
// folder is unknown counts for an item whose last names begin it: "target/release/app" for any
// folder "target"), and the locks it holds (/proc/locks, by device and inode: an item on that
// device is looked through for the locked file, and kept when a folder in it cannot be looked
// into). An item is also compared as this process's mounts name its file system's path, so a
// path a process reaches through a bind mount counts for the folder it shows. A process table
// that could not be read at all leaves nothing to tell by, and then every item is kept.
//
// A value built from one reading; the keys of its paths are made once, for every item asked
// about. Any thread may ask.
class ProcessesInUse {
public:
    using Reader = std::function<ProcessUsageReading()>;

    struct User {
        pid_t pid = 0;
        QString name;
    };

    // This system's process table, read afresh at each call, Korvane's own process left out, and
    // every process that runs one of `ownPrograms` (ProcessUsageTable).
    [[nodiscard]] static Reader live(std::vector<std::string> ownPrograms = {}, FileURL procRoot = FileURL::fromNative("/proc"));

    // The table's reading with its processes read on the sizing pool's threads, several at once:
    // the first item of a cleanup waits for it.
    [[nodiscard]] static ProcessUsageReading inParallel(const ProcessUsageTable& table);

    explicit ProcessesInUse(const ProcessUsageReading& reading);

    [[nodiscard]] bool tableRead() const noexcept { return tableRead_; }
    // The first process (in the reading's order) that uses the item; none when no process does,
    // also when the table could not be read.
    [[nodiscard]] std::optional<User> userOf(const FileURL& item) const;

    // The candidate's outcome when it may not go now: skipped "In use by a running process
    // (<name>, PID <pid>): <path>" (SafetyViolationError::activeProcessLock); when the table could
    // not be read, skipped with unreadableTableText and the path; when a process whose open files
    // cannot be seen locks a file in it, skipped with lockedText, "PID <pid>): " and the path (or
    // lockedUnreadableText and the path, when a folder in it cannot be looked into). None: it may go.
    [[nodiscard]] std::optional<CleanupItemOutcome> keptOutcome(const CleanupCandidate& candidate) const;

    static constexpr const char* unreadableTableText =
        "Kept, as the list of running programs cannot be read to tell whether one uses it: ";
    static constexpr const char* lockedText =
        "Kept, as a process whose open files cannot be seen holds a lock on a file in it (";
    static constexpr const char* lockedUnreadableText =
        "Kept, as a process whose open files cannot be seen holds a lock on this disk, and a folder in it "
        "cannot be read to tell where: ";

    // One reading shared by the items of a removal run that follow it closely, read again once it
    // is older than `maxAge`, or than costShare times what the last reading took, whichever is
    // longer: reading every process's descriptors and maps costs tens of milliseconds on a busy
    // desktop, more than moving most items to the Trash, and a machine of thousands of processes
    // must not spend most of a run reading them. A program started since is seen at most that
    // much later. An age of zero or less reads afresh at every call. Any thread (a private lock).
    class Recent {
    public:
        using Clock = std::function<std::chrono::steady_clock::time_point()>;
        static constexpr std::chrono::milliseconds defaultAge{1000};
        static constexpr int costShare = 16;

        Recent(Reader read, std::chrono::milliseconds maxAge = defaultAge, Clock now = &std::chrono::steady_clock::now);
        [[nodiscard]] std::shared_ptr<const ProcessesInUse> current();

    private:
        Reader read_;
        std::chrono::milliseconds maxAge_;
        Clock now_;
        std::mutex mutex_;
        std::shared_ptr<const ProcessesInUse> last_;
        std::chrono::steady_clock::time_point readAt_{};
        std::chrono::steady_clock::duration cost_{};
    };

private:
    // The item with the links of the folders above it resolved, its own name as it stands. Each
    // folder is resolved once for the reading: a run's items lie in a few folders, and a link put
    // on the way since is refused by the removal's own walk, which follows none.
    [[nodiscard]] std::string withFoldersResolved(const FileURL& item) const;
    // The first process whose unanchored paths one of the item's keys ends in a way to begin.
    [[nodiscard]] std::optional<std::size_t> unanchoredUserOf(const std::vector<QString>& itemKeys) const;
    // The outcome of a lock an unseen process holds in the item, if any.
    [[nodiscard]] std::optional<QString> lockedReason(const FileURL& item) const;

    bool tableRead_ = false;
    std::vector<User> users_;
    // Each distinct path's key, with the index of the first process that uses it, sorted.
    std::vector<std::pair<QString, std::size_t>> keys_;
    // The folded names of each unanchored path, with the index of its process.
    std::vector<std::pair<QStringList, std::size_t>> unanchored_;
    std::vector<FileLock> unseenLocks_;
    std::shared_ptr<const MountAliases> ownMounts_;
    mutable std::mutex resolvedMutex_;
    mutable std::unordered_map<std::string, std::string> resolvedFolders_;
};
