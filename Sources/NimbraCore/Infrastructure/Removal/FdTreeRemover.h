#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

// Permanent removal of one entry of an open folder, a folder together with everything below it,
// working only through descriptors: it never follows a symbolic link, never leaves the device it
// started on, never enters a folder mounted inside the tree (a bind mount of the same file system
// included: such a folder and the folders holding it are left in place while everything else goes),
// and checks that every folder it opened is the one it examined. An entry below the starting one
// that cannot be removed (an immutable file, a folder it may not open, one past the depth limit,
// one that fails the owner or type restriction) stays, with the folders holding it, and the
// removal goes on with the next entry, as `rm -r` does: everything else the rules allow goes. An
// entry that turns out to be something else when it is removed (a folder swapped for a link, a
// file for a folder) is examined again and removed as what it now is, a bounded number of times;
// a folder is listed again after it was emptied, a bounded number of times, so that what appears
// in it meanwhile goes too, also beside an entry that stays. Without owner or type restrictions the
// listing's entry types stand in for the examination, as far as they are known. Blocking; callable
// from any thread; shares nothing between calls.
namespace FdTreeRemover {

// Why a removal left something, or stopped. Besides the errno of a failed call the remover uses
// ENAMETOOLONG (deeper than the depth limit), EPERM (owner or type restriction), EXDEV (a folder on
// another device than its parent), ENOTEMPTY (a folder kept refilling) and, for an entry that kept
// changing under the removal, the code by which it last showed the change (ESTALE, ENOTDIR, ...).
class Failure : public std::exception {
public:
    // Entries could not be removed: `name` the first met, `moreLeft` how many more besides it
    // (the folders holding them not counted; an entry met under two names, as its folder moved
    // meanwhile, counted once); everything else is gone.
    Failure(std::string name, int code, std::int64_t moreLeft = 0);
    // A mounted file or folder was met and left alone, with the folders that hold it; everything
    // else is gone (`removedSomething` tells whether there was anything else). `path` is the mount
    // point's absolute path, or its path from the starting folder when the absolute one cannot be
    // told (see placedIn); the code is EBUSY.
    [[nodiscard]] static Failure keptMount(std::string path, bool removedSomething = false);
    // This failure with a mount point's path from the starting folder made absolute, `folder` being
    // that folder's path; any other failure as it is.
    [[nodiscard]] Failure placedIn(const std::string& folder) const;
    // The starting entry is not the one it was expected to be; nothing was removed. The code is
    // ESTALE.
    [[nodiscard]] static Failure changed(std::string name);
    // A stop was asked for and the removal ended between two entries (`name` the next one); what
    // was removed before stays removed. The code is ECANCELED.
    [[nodiscard]] static Failure stopped(std::string name, bool removedSomething);
    // A folder could not be opened because nothing on this system tells where a mount begins (no
    // openat2, no mount-root attribute of statx, no /proc: MountBoundary answered ENOTSUP). Such a
    // folder and the folders holding it stay, whatever they hold. The code is ENOTSUP.
    [[nodiscard]] static Failure unseenMounts(std::string name, bool removedSomething = false);

    // The entry at which the removal stopped, or the first that stayed, by its path below the
    // starting entry ("a/b/f500"; the starting entry's own name when it was that one); for
    // keptMount the mount point.
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    [[nodiscard]] int code() const noexcept { return code_; }
    // How many more entries than `name` could not be removed.
    [[nodiscard]] std::int64_t moreLeft() const noexcept { return moreLeft_; }
    [[nodiscard]] bool keptMountedFolder() const noexcept { return kind_ == Kind::keptMount; }
    [[nodiscard]] bool changedEntry() const noexcept { return kind_ == Kind::changed; }
    [[nodiscard]] bool wasStopped() const noexcept { return kind_ == Kind::stopped; }
    [[nodiscard]] bool cannotSeeMounts() const noexcept { return kind_ == Kind::unseenMounts; }
    // For a stopped removal, a kept mount or unseen mounts: whether anything had been removed when
    // it ended.
    [[nodiscard]] bool removedSomething() const noexcept { return removedSomething_; }
    // "Cannot remove <name>: <system text>", followed by ". <n> more entries could not be
    // removed." when there were more; for keptMount keptMountText and the path; for changed
    // changedSinceScanText; for stopped stoppedText, or cancelledText when nothing was removed; for
    // unseenMounts unseenMountsText.
    [[nodiscard]] QString errorDescription() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    enum class Kind { error, keptMount, changed, stopped, unseenMounts };
    Failure(std::string name, int code, Kind kind, bool removedSomething, std::int64_t moreLeft = 0);

    std::string name_;
    int code_;
    Kind kind_ = Kind::error;
    bool removedSomething_ = false;
    std::int64_t moreLeft_ = 0;
    std::string what_;
};

// The text of an outcome that left a mounted file or folder alone, followed by its path.
inline constexpr const char* keptMountText = "A mounted file or folder was left alone: ";
// The texts of a removal that a stop ended part way, and of one it ended before anything went.
inline constexpr const char* stoppedText = "Stopped before it finished; part of it was removed.";
inline constexpr const char* cancelledText = "Cancelled before it started; nothing was removed.";
// The text of an item left alone because nothing on this system tells where a mount begins.
inline constexpr const char* unseenMountsText =
    "Korvane cannot see the mount points on this system, so it removes no folders here.";

// Folders deeper than this below the starting entry are not entered (depths 0 to 511).
inline constexpr int maximumDepth = 511;

// Removes `name` inside the folder `dir` (the caller keeps ownership of `dir`). An entry already
// gone counts as removed. Throws Failure when anything stayed: the entries that could not be
// removed (the first one named; a mounted folder left alone is named only when nothing else
// stayed), the starting entry changed (before anything of it went), or a stop. What went stays
// gone. A failure of the starting entry itself (its examination, its owner or type restriction,
// its opening) leaves it whole.
// repairPermissions: widen a folder's mode by 0700 when the owner lacks a permission (never
//   through a link, never for regularOrDirectoryOnly removals);
// regularFileOnly: the entry itself must be a regular file;
// expectedOwnerUID: every entry must belong to this user;
// regularOrDirectoryOnly: every entry must be a regular file or a folder;
// identity: the entry itself must be this one (ItemIdentity::isSameEntryAs, birth included)
//   whenever it is examined, which it is before anything of it goes, and a folder again once
//   opened (Failure::changed otherwise); none: whatever entry has the name is removed;
// watch: asked for a stop before every entry below the starting one, and told of every entry
//   removed (examined first for its size where the watch wants it:
//   RemovalWatch::wantsSize).
void remove(const std::string& name, int dir, bool repairPermissions, bool regularFileOnly,
            std::optional<std::uint32_t> expectedOwnerUID, bool regularOrDirectoryOnly, int depth = 0,
            const std::optional<ItemIdentity>& identity = std::nullopt, const RemovalWatch& watch = {});

// The points of a removal at which a test steps in to change the tree, so that what races with a
// removal happens at a fixed moment: before an entry below the starting one is tried, and once an
// entry was left because it could not be removed. The path is the entry's below the starting entry
// ("a/b/f7").
enum class Step { tryingEntry, leftEntry };
using StepObserver = std::function<void(Step step, const std::string& path)>;

// For tests: calls the observer at every step of the removals this thread makes while the scope
// lasts (scopes nest; the innermost observes).
class StepScope {
public:
    explicit StepScope(StepObserver observer);
    ~StepScope();
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    StepObserver observer_;
    const StepObserver* outer_;
};

} // namespace FdTreeRemover
