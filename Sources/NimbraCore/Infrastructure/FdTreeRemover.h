#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

// Permanent removal of one entry of an open folder, a folder together with everything below it,
// working only through descriptors: it never follows a symbolic link, never leaves the device it
// started on, and checks that every folder it opened is the one it examined. An entry that turns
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
    // The entry, relative to its folder, at which removal stopped.
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    [[nodiscard]] int code() const noexcept { return code_; }
    // "Cannot remove <name>: <system text>".
    [[nodiscard]] QString errorDescription() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string name_;
    int code_;
    std::string what_;
};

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
