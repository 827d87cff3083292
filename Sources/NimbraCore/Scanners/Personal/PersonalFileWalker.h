#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Scanners/Personal/ScannedPersonalFile.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class PersonalFileTable;

// The walk of the user's personal folders that the large-file and duplicate-file cleaners share.
// It lists regular files of at least a minimum length and removes nothing. It never follows a
// symbolic link and never enters hidden entries, "Mobile Documents", package folders, developer and
// library folders (ProjectArtifactRules::prunedNames). A folder reached twice (overlapping roots, a
// bind mount) is walked once and a file with several hard links is listed once, both told apart by
// (device, inode), so folders whose names differ only in case are distinct. Stateless: every call
// owns its walk, and walks may run at the same time on different threads.
namespace PersonalFileWalker {

struct Options {
    std::int64_t minimumLogicalBytes = 1;   // inclusive
    std::int64_t minimumAllocatedBytes = 1; // inclusive; a file the walk lists occupies at least 1 byte
    int maxDepth = 10;                      // deepest folder level still listed; roots are level 0
    bool skipDownloadsInstallers = false;   // leave out installer files in the Downloads folder and below
};

// A file as a folder's listing holds it, by its name in that folder: the walk keeps most files only
// until its callers have chosen theirs, and a name alone costs no allocation where a whole path
// would (see PersonalFileTable).
struct ListedFile {
    std::string name; // the exact bytes
    std::int64_t logicalBytes = 0;
    std::int64_t allocatedBytes = 0;
    QDateTime modifiedAt; // UTC
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool hasOtherNames = false;
};

struct Result {
    std::vector<ScannedPersonalFile> files; // folder by folder, each folder's files by name
    QStringList warnings;                   // "Cannot read <path>: <reason>", in walk order
};

// The same walk as a table (PersonalFileTable), for callers that keep many of its files. A table
// shared with other callers (PersonalWalkShare) holds their files too: the caller's are those
// that keeps(entry) answers true for.
struct Listing {
    std::shared_ptr<const PersonalFileTable> files; // never null; empty when the walk was stopped
    Options options;                                // the caller's
    QStringList warnings;

    [[nodiscard]] bool keeps(std::size_t index) const;
    // The files the caller keeps, as a walk's result.
    [[nodiscard]] Result result() const;
};

// The personal folders of this system (PlatformLocations::personalFolders: Downloads, Desktop,
// Documents, Videos, Music, Pictures, localized by user-dirs.dirs), in this order, each kept only
// when it is a real folder (a symbolic link, a plain file or a missing entry is left out).
[[nodiscard]] std::vector<FileURL> defaultRoots(const FileURL& home);

// The walk, blocking the calling thread. Roots that are not real folders are dropped silently; the
// roots are walked in the order given, depth first. onProgress is called on the calling thread,
// at most once per 0.12 s (the first folder always), with the folders taken in; its found bytes
// stay 0, since the files a walk lists are not yet what its callers offer. Once stop is requested
// the walk ends at the next folder or entry and returns no files, keeping the warnings met so far.
[[nodiscard]] Result scan(const std::vector<FileURL>& roots, const Options& options, const FileURL& home,
                          const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});

// The same walk, its files as a table.
[[nodiscard]] Listing list(const std::vector<FileURL>& roots, const Options& options, const FileURL& home,
                           const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});

// The same walk polling a cancellation test instead of a stop token.
[[nodiscard]] Result walk(const std::vector<FileURL>& roots, const Options& options, const FileURL& home,
                          const std::function<bool()>& isCancelled, const ScanProgressHandler& onProgress = {});

// For callers that choose their own files from one walk (PersonalWalkShare): what the walk meets,
// on the walking thread, in walk order.
class Receiver {
public:
    virtual ~Receiver() = default;
    // Every folder the walk takes in, before its files; count is the number taken in so far.
    virtual void visited(const FileURL& folder, int count) = 0;
    // Whether a file is of use to the receiver at all, by its length and the bytes it occupies.
    // Asked before the walk tells whether it met the file before: the other names of a file that
    // is of no use are of no use either.
    [[nodiscard]] virtual bool admits(const ListedFile& file) const = 0;
    // The files of `folder`, each file met for the first time, allocatedBytes at least 1, in name
    // order; the receiver may take them. inDownloads: the folder is the Downloads folder or below it
    // (always false when the walk was not asked to tell).
    virtual void listed(const FileURL& folder, std::vector<ListedFile>& files, bool inDownloads) = 0;
    virtual void warned(const QString& warning) = 0;
};

// The walk that hands receiver the files it meets that the listing options and receiver.admits()
// let through; skipDownloadsInstallers only asks it to tell which folders are in Downloads.
// False when it was stopped or cancelled before the end.
[[nodiscard]] bool walkInto(const std::vector<FileURL>& roots, const Options& options, const FileURL& home,
                            Receiver& receiver, const std::function<bool()>& isCancelled, std::stop_token stop = {});

// True when a file the walk listed belongs in the result of a walk with these options.
[[nodiscard]] bool keeps(const ListedFile& file, const Options& options, bool inDownloads);
[[nodiscard]] bool keeps(std::int64_t logicalBytes, std::int64_t allocatedBytes, std::string_view name,
                         const Options& options, bool inDownloads);

} // namespace PersonalFileWalker
