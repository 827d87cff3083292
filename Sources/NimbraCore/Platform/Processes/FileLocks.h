#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <string_view>
#include <sys/types.h>
#include <vector>

// A lock a process holds on a file, as the kernel lists it in /proc/locks: for every user's
// processes, by the file's device and inode (no path), with the holder's process id (none, -1,
// for a lock held through an open file description rather than a process).
struct FileLock {
    pid_t holder = -1;
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileLock&, const FileLock&) = default;
};

// Reading the locks of /proc/locks and finding a locked file in an item. Stateless; any thread.
namespace FileLocks {

// The locks held in a text of the format of /proc/locks ("1: POSIX  ADVISORY  WRITE 1234
// 08:02:131 0 EOF": the device's major and minor numbers in hexadecimal, the inode in decimal);
// a lock waited for ("1: -> POSIX ...") is no lock held, and a line that does not parse is left
// out.
[[nodiscard]] std::vector<FileLock> parse(std::string_view text);

// What a look for locked files in an item finds.
enum class Found {
    none,       // no entry of the item is one of the files
    found,      // the item, or an entry in its tree, is one of them
    unreadable, // a folder in its tree could not be looked into: it may hold one
};
// Whether the entry at `item` (a final link not followed) or an entry of its tree on the same
// device is one of `inodes` of `device`. Folders on another device (a mount inside) are not
// entered. The entries' inodes are taken from the folder listings, so only folders are examined.
// `foundInode`, when given, is set to the inode found.
[[nodiscard]] Found findIn(const FileURL& item, dev_t device, const std::vector<ino_t>& inodes, ino_t* foundInode = nullptr);

} // namespace FileLocks
