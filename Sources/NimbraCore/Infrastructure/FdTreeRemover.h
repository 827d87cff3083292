#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

// Permanent removal of one entry of an open folder, a folder together with everything below it,
// working only through descriptors: it never follows a symbolic link, never leaves the device it
// started on, never enters a folder mounted inside the tree (a bind mount of the same file system
// included: such a folder and the folders holding it are left in place while everything else goes),
// and checks that every folder it opened is the one it examined. An entry that turns
// out to be something else when it is removed (a folder swapped for a link, a file for a folder)
// is examined again and removed as what it now is, a bounded number of times; a folder that
// refills while it is emptied is emptied again, a bounded number of times. Without owner or type
// restrictions the listing's entry types stand in for the examination, as far as they are known.
// Blocking; callable from any thread; shares nothing between calls.
namespace FdTreeRemover {

// Where and why a removal stopped. Besides the errno of a failed call the remover uses
// ENAMETOOLONG (deeper than the depth limit), EPERM (owner or type restriction), EXDEV (a folder on
// another device than its parent), ENOTEMPTY (a folder kept refilling) and, for an entry that kept
// changing under the removal, the code by which it last showed the change (ESTALE, ENOTDIR, ...).
class Failure : public std::exception {
public:
    Failure(std::string name, int code);
    // A mounted folder was met and left alone, with the folders that hold it; everything else is
    // gone. `path` is the mount point's absolute path (or its name when the path cannot be told);
    // the code is EBUSY.
    [[nodiscard]] static Failure keptMount(std::string path);

    // The entry, relative to its folder, at which removal stopped; for keptMount the mount point.
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    [[nodiscard]] int code() const noexcept { return code_; }
    [[nodiscard]] bool keptMountedFolder() const noexcept { return keptMount_; }
    // "Cannot remove <name>: <system text>"; for keptMount "A mounted folder was left alone: <path>".
    [[nodiscard]] QString errorDescription() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string name_;
    int code_;
    bool keptMount_ = false;
    std::string what_;
};

// The text of an outcome that left a mounted file or folder alone, followed by its path.
inline constexpr const char* keptMountText = "A mounted file or folder was left alone: ";

// Folders deeper than this below the starting entry are not entered (depths 0 to 511).
inline constexpr int maximumDepth = 511;

// Removes `name` inside the folder `dir` (the caller keeps ownership of `dir`). An entry already
// gone counts as removed. Everything removed before a failure stays removed.
// repairPermissions: widen a folder's mode by 0700 when the owner lacks a permission (never
//   through a link, never for regularOrDirectoryOnly removals);
// regularFileOnly: the entry itself must be a regular file;
// expectedOwnerUID: every entry must belong to this user;
// regularOrDirectoryOnly: every entry must be a regular file or a folder.
void remove(const std::string& name, int dir, bool repairPermissions, bool regularFileOnly,
            std::optional<std::uint32_t> expectedOwnerUID, bool regularOrDirectoryOnly, int depth = 0);

} // namespace FdTreeRemover
