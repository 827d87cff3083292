#pragma once

#include "NimbraCore/Models/Files/FileKey.h"
#include "NimbraCore/Platform/Files/Folders/EntryExamination.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class SharedBlockSampler;

// What one folder adds to a size walk: the blocks of the folder itself and of every entry in it
// that is not a folder (files, symbolic links, sockets, FIFOs, devices; most of the last ones hold
// no block), so that a walk adds up to what removing the tree frees, as `du -s -B1` counts it.
// An entry with two or more links: the walk frees its blocks only where it meets every one of them.
struct LinkedEntry {
    FileKey key;
    std::int64_t bytes = 0;
    std::uint64_t links = 0; // st_nlink
};

struct DirectorySizeListing {
    std::int64_t bytes = 0;                  // the folder, and entries with one link
    std::vector<std::string> subdirectories; // folder path + "/" + name
    std::vector<LinkedEntry> hardLinks;      // entries with two or more links
    // The errno when the folder could not be opened or read to its end, or an entry it lists could
    // not be examined; else 0.
    int unreadable = 0;
};

// Watches the entries a size walk lists, for a caller that judges a tree by what is in it while the
// tree is measured, so that the judgement costs no walk of its own. Called from the walk's threads,
// several at once.
class ListingWatch {
public:
    virtual ~ListingWatch() = default;
    // One entry of a watched folder: its name (NUL-terminated) and its type, the S_IFMT bits of its
    // lstat (a link is never followed); `folderFd`, the open folder that lists it, valid during the
    // call, so that the watch can open the entry relative to it; `st`, its lstat where the walk
    // examined it (every entry but one the folder listing already says is a folder), else null.
    // Entries that add nothing to the size (on another device) are seen too.
    virtual void saw(std::string_view folder, int folderFd, std::string_view name, mode_t type,
                     const struct stat* st) = 0;
    // Every entry of the watched folder has been seen (or the folder could not be read to its end);
    // `folderFd` is still open, so that the watch can read together what it saw one by one.
    virtual void listed(std::string_view folder, int folderFd) = 0;

    // The walk's other threads, to which a watch may hand part of its work on a folder while the
    // folder is still being listed (the reading of a large folder's files), so that one folder of
    // many files is not one thread's work. Each task runs once, on one of the walk's threads, before
    // the walk is over; it owns what it uses (the walk closes the folder's descriptor once listed).
    class Helpers {
    public:
        virtual void hand(std::function<void()> task) = 0;

    protected:
        ~Helpers() = default;
    };
    // Told by a walk before it lists anything (and with null once it is over) where its helpers are;
    // a watch that is told none does all its work itself.
    virtual void helpedBy(Helpers* /*helpers*/) {}
};

// Lists one folder for a size walk: one fstat of the opened folder, one bulk read of its entries,
// then an fstatat relative to the folder's descriptor for each entry not already known to be a
// folder (a link is never followed). Allocated size is st_blocks × 512. Only the root of a walk
// (followRoot) may be reached through a symbolic link. A folder that cannot be opened adds only its
// own blocks, as lstat (stat for a followed root) finds them, or nothing where it cannot be
// examined either, and says why in `unreadable` (one that vanished or became a link meanwhile is no
// such folder); so does one with an entry it lists but cannot examine (a folder that can be listed
// but not entered, mode r--), which adds nothing. One that lies on another device than
// `device` adds nothing, nor does any other entry on another device; below the root, neither does
// a folder that is the root of a mount of the same device (a bind mount), which removal leaves
// alone too (statx tells, where the kernel reports mount roots). Paths longer than the system
// accepts are opened piece by piece. `buffer` holds at least bufferSize bytes and belongs to the
// caller.
namespace DirectorySizeLister {
inline constexpr std::size_t bufferSize = 262144;

// `watch`, when given, sees the folder's entries as they are listed; `shared`, when given, meets
// every regular file with one name that counts, so that the blocks it shares can be left out.
[[nodiscard]] DirectorySizeListing list(const std::string& path, bool followRoot, std::uint64_t device, char* buffer,
                                        ListingWatch* watch = nullptr, SharedBlockSampler* shared = nullptr);

// list() for a folder whose every entry must be judged: each one, folders included, is examined
// once (EntryExamination::examine) with `refuses`; what counts is counted as list() counts it. False
// (with `listing` partly filled) once an entry is refused or cannot be examined (one that vanished
// meanwhile is skipped), or when the folder cannot be opened (a link is never followed) or read to
// its end. The folder is taken to lie on `device`, as the caller's stat of it found: it is not
// examined again. Subfolders on another device add nothing and are not returned; while
// `foreignLevels` is above 0 they are judged in place (EntryExamination::folderPasses), their
// folders down to that many levels below this one (1: only their own entries). A folder that is
// not the walk's root (`root`) yet the root of a bind mount adds nothing either, and is judged in
// place the same way, itself and `foreignLevels` levels below it.
[[nodiscard]] bool listExamined(const std::string& path, bool root, std::uint64_t device, int foreignLevels,
                                const EntryExamination::EntryCheck& refuses, char* buffer, DirectorySizeListing& listing,
                                SharedBlockSampler* shared = nullptr);

// fstat of an open folder, and whether it is the root of a mount: statx tells even a bind mount of
// the same file system, whose device is the one around it, in the same call (where the kernel does
// not say, mountRoot stays false). Only st_dev, st_ino, st_mode and st_blocks are set. False with
// errno set when it cannot be examined.
[[nodiscard]] bool statFolder(int fd, struct stat& st, bool& mountRoot);

// stat (followLink) or lstat of a path, also of one longer than the system accepts in one call.
// False with errno set when it cannot be examined.
[[nodiscard]] bool statPath(const std::string& path, bool followLink, struct stat& st);
} // namespace DirectorySizeLister
