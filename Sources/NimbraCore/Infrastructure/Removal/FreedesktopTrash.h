#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Moves items into the freedesktop Trash so that any desktop file manager lists and restores them.
// An entry that is or holds a mount point is not moved: what is mounted stays where it was mounted.
// An item on the home Trash's volume goes to <home Trash>/files; an item on another volume goes to
// $topdir/.Trash-$uid/files of its mount point (created with mode 0700, refused when it is a link
// or belongs to someone else). The <name>.trashinfo entry is created first, exclusively, and
// removed again when the move fails; names that are taken get a numbered variant.
//
// The entry is moved with renameat from a folder descriptor, never through its path: either the
// descriptor the safety guard validated (moveEntry) or one reached from "/" without following any
// link (operator()). Immutable after construction; callable from any thread.
class FreedesktopTrash {
public:
    struct Locations {
        // The home Trash: the folder that holds files/ and info/ (created when missing).
        FileURL homeTrash;
        // The mount point of the volume that holds a path; none when it cannot be told.
        std::function<std::optional<FileURL>(const FileURL& path)> topDirectoryOf;
        // Every mount point of the system as this process sees it; none given: no folder holds one.
        // An empty list is a table that could not be read (no /proc): the item's tree is then
        // walked for mounts (MountBoundary::mountsInTree), and nothing is moved where that walk
        // cannot tell.
        std::function<std::vector<std::string>()> mountPoints;
        uid_t uid = 0;
        std::function<QDateTime()> now;
        // Where the kernel's process file system is, which tells the path of an open folder.
        FileURL procRoot = FileURL::fromNative(MountBoundary::liveProcRoot);
    };

    // Why an item could not be moved.
    class Failure : public std::exception {
    public:
        enum class Reason {
            // The item itself could not be moved (gone, a link in its path, busy, ...).
            moveFailed,
            // No Trash can take the item: the home Trash is on another volume (or unusable) and
            // $topdir/.Trash-$uid of the item's volume cannot be made or written by this user.
            // Nothing was moved; permanent removal does not need a Trash.
            noUsableTrash,
            // The item is a mount point or a folder holding one (`volume` names it). Nothing was
            // moved.
            holdsMount,
            // No mount table, and nothing else on this system tells whether the item is or holds
            // a mount point. Nothing was moved.
            unseenMounts,
        };

        // `volume` is the mount point of the item's volume when it is known; for holdsMount the
        // mount point inside the item.
        Failure(FileURL url, int code, Reason reason = Reason::moveFailed, std::optional<FileURL> volume = std::nullopt);
        [[nodiscard]] const FileURL& url() const noexcept { return url_; }
        [[nodiscard]] int code() const noexcept { return code_; }
        [[nodiscard]] Reason reason() const noexcept { return reason_; }
        [[nodiscard]] const std::optional<FileURL>& volume() const noexcept { return volume_; }
        // moveFailed: "Cannot move <path> to the Trash: <system text>". noUsableTrash: a plain
        // sentence that names the volume (when known) and suggests permanent deletion, never the
        // bare system text. holdsMount: FdTreeRemover::keptMountText and the mount point.
        // unseenMounts: FdTreeRemover::unseenMountsText.
        [[nodiscard]] QString errorDescription() const;
        const char* what() const noexcept override { return what_.c_str(); }

    private:
        FileURL url_;
        int code_;
        Reason reason_;
        std::optional<FileURL> volume_;
        std::string what_;
    };

    // The running user's Trash locations: $XDG_DATA_HOME/Trash (or ~/.local/share/Trash), mount
    // points from /proc/self/mountinfo (read at each move), the real user id and the local clock.
    [[nodiscard]] static Locations live();
    // The same with the home Trash of the given home: $XDG_DATA_HOME/Trash, or
    // <home>/.local/share/Trash.
    [[nodiscard]] static Locations live(const FileURL& home);

    explicit FreedesktopTrash(Locations locations);

    // Moves the item at an absolute path; throws Failure. Refuses paths with "." or ".." parts.
    void operator()(const FileURL& url) const;
    // Moves the entry `name` of the open folder `parentFD`; `url` is its absolute path, as recorded
    // in the .trashinfo entry for restoring. Returns where the item now is; throws Failure.
    FileURL moveEntry(int parentFD, const std::string& name, const FileURL& url) const;

    // The mount point in mountinfo text (as in /proc/self/mountinfo) that holds `path`: the longest
    // mount point equal to it or a parent of it.
    [[nodiscard]] static std::optional<std::string> mountPointContaining(const std::string& path,
                                                                         const std::string& mountinfo);
    [[nodiscard]] static std::optional<std::string> mountPointContaining(const std::string& path,
                                                                         const std::vector<std::string>& mountPoints);
    // The lines of a .trashinfo entry: Path percent-encoded, DeletionDate in local time.
    [[nodiscard]] static std::string trashInfo(const std::string& recordedPath, const QDateTime& deletedAt);

private:
    struct Destination;

    [[nodiscard]] Destination homeDestination() const;
    [[nodiscard]] Destination volumeDestination(const std::optional<FileURL>& top) const;
    [[nodiscard]] std::optional<FileURL> moveInto(const Destination& destination, int parentFD,
                                                  const std::string& name, const FileURL& url) const;
    void refuseHeldMount(int parentFD, const std::string& name, const FileURL& url) const;
    void refuseMountInTree(int parentFD, const std::string& name, const FileURL& url, const std::string& path) const;

    Locations locations_;
};
