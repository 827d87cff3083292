#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Platform/Files/Mounts/MountViews.h"
#include "NimbraCore/Scanners/Personal/DuplicateAnchors.h"
#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"
#include "NimbraCore/Scanners/Personal/ScannedPersonalFile.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// Files of the user's personal folders whose contents are identical. Files of equal length are
// compared by their first 4096 bytes, then those that agree by their last 4096 and their whole
// content, read side by side (DuplicateSetFinder); each set of identical files carries the SHA-256
// of its content. Only the files that share their length with another are held beyond the walk's
// compact table (PersonalFileTable), and whole paths are made only for the copies offered, once the
// walk's table and the comparison's sets were let go: where most files are copies, the offers are
// most of what a scan holds (about 330 bytes each, and about 170 for each set). In
// every set one copy is kept and never offered: one that no other category offers (a project's
// rebuildable folder, an installer in Downloads, the caches, the Trash: OfferedElsewhere), else one
// another category offers unticked, which the offers then say; a set whose every copy another
// category ticks offers none. Among those, one on the home folder's volume where a copy lies there,
// else each volume's copies keep one of their own (a tmpfs, a removable or network disk may go away
// with all it holds); among those, the oldest (compareOriginals). The others are offered
// as caution candidates, none selected by default, one on another volume than the home's saying
// so, each at what removing it frees (PersonalFileSpace). A file is one file however many mounts
// show it (MountViews): a copy that is the kept copy seen through a bind mount or a view such as
// bindfs is never offered, and the files of a mount whose source cannot be told are never offered
// as copies of files outside it, nor kept for them.
//
// Each offered copy remembers its kept copy and their hash (its anchor) until the next scan, the
// copies of a set sharing one (DuplicateAnchors). A
// clean removes a copy only when both files still exist as distinct regular files and both hash,
// read afresh just before the removal, to the remembered value; otherwise it skips the copy and
// leaves both files alone.
//
// An engine object: its operations run one at a time (a private lock), block the calling thread and
// are meant for worker threads. The comparison runs on threads of its own, as many as the shared
// sizing pool has, each opening the files in a descriptor table of its own
// (PrivateDescriptorThreads); the choice of the kept copies and the safety checks run on the pool,
// the calling thread included, and the offers are made on the calling thread.
class PersonalWalkShare;

class DuplicateFileCleaner {
public:
    using CancelCheck = std::function<bool()>;

    static constexpr std::int64_t defaultMinimumBytes = 1'000'000;

    // The kept copy behind one offered duplicate.
    using OriginalAnchor = DuplicateAnchors::Anchor;

    struct DedupResult {
        std::vector<CleanupCandidate> candidates;
        DuplicateAnchors anchors; // of the candidates, their copies set
        QStringList warnings;
    };

    // The mounts as a scan or a clean finds them, read once for each.
    using MountReader = std::function<MountViews()>;

    // roots: the folders to search; none means PersonalFileWalker::defaultRoots. minimumBytes: the
    // smallest length compared (inclusive). walks: shared with the other cleaners of personal files,
    // so that scans running at the same time walk once. mounts: none reads this process's mount
    // table (MountViews::live).
    DuplicateFileCleaner(FileURL homeDirectory, std::int64_t minimumBytes, std::optional<std::vector<FileURL>> roots,
                         TrashFunction trash, std::shared_ptr<PersonalWalkShare> walks = {}, MountReader mounts = {});

    // The summary of kind duplicateFiles, titled "Duplicate Files": candidates largest first, equal
    // sizes by path; the walk's warnings, then one "Skipped" warning per refused copy. Replaces the
    // anchors; a scan stopped before it ends leaves none. Progress comes from the walk and from the
    // comparison, all of it on the calling thread.
    [[nodiscard]] CleanupCategorySummary scan(const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});

    // One outcome per item in order; none for the items not reached before stop was requested.
    // Candidates without an anchor of the last scan, or whose pair no longer verifies, are skipped
    // with "Original copy changed or missing; skipped to prevent data loss.", or with "Already
    // removed." when the copy itself is gone.
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items,
                                                        bool permanentlyDelete, std::stop_token stop = {},
                                                        const RemovalWatch& watch = {});

    // The kept copy behind the offered copy `copy` of the last scan; none for any other id. Quick:
    // any thread, never held up by a scan or a clean under way.
    [[nodiscard]] std::optional<FileURL> originalOf(const QUuid& copy) const;

    // The comparison of the walked files the listing keeps: the offered copies, their anchors and
    // the "Skipped" warnings. Empty once isCancelled answers true. Whole paths are made only for
    // the copies offered; the others are read through the walk's table, which is let go before
    // the offers are made. isCancelled is also called on the comparing threads, whose
    // descriptor tables hold none of the program's descriptors but the standard streams; onProgress
    // only on the calling thread.
    // `views`: the mounts the files lie on.
    [[nodiscard]] static DedupResult deduplicate(PersonalFileWalker::Listing walked, const FileURL& home,
                                                 const MountViews& views, const CancelCheck& isCancelled,
                                                 const ScanProgressHandler& onProgress = {});
    // True when a is kept in preference to b: the earlier modification time (none counts as the
    // distant future), then the shorter path in characters, then the path first in text order.
    [[nodiscard]] static bool compareOriginals(const ScannedPersonalFile& a, const ScannedPersonalFile& b);
    // True only when removing the copy at item is safe: the anchor still passes the safety guard, the
    // two paths and the two files (device, inode) differ, `views` cannot take them for one file
    // (MountViews::mayBeOneFile), and both hash afresh to the anchor's value.
    [[nodiscard]] static bool verifyDuplicatePair(const FileURL& item, const OriginalAnchor& anchor, const FileURL& home,
                                                  const MountViews& views, const CancelCheck& isCancelled = {});
    // True when the two paths name the same file, or when either cannot be examined.
    [[nodiscard]] static bool sameInode(const FileURL& a, const FileURL& b);

private:
    FileURL home_;
    std::int64_t minimumBytes_;
    std::optional<std::vector<FileURL>> roots_;
    TrashFunction trash_;
    std::shared_ptr<PersonalWalkShare> walks_; // none: this cleaner walks on its own
    MountReader mounts_;
    void setAnchors(DuplicateAnchors anchors);
    [[nodiscard]] std::shared_ptr<const DuplicateAnchors> anchors() const;

    // Replaced whole, by a scan, under anchorsMutex_: a reader keeps the set it took.
    std::shared_ptr<const DuplicateAnchors> anchors_ = std::make_shared<const DuplicateAnchors>();
    mutable std::mutex anchorsMutex_;
    std::mutex operationMutex_;
};
