/*
 * Walks personal folders depth first and passes each folder's new files to a receiver. Walk takes
 * the folder listings from the prefetch, drops folders and files already met, and calls the
 * receiver in walk order. Collector is the receiver behind scan, list and walk: it filters by the
 * caller's options, reports progress and fills a table. Stopping has two routes, a stop token that
 * reaches the listings in progress and a test polled between files; either way the partial table
 * is discarded.
 */
#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"
#include "NimbraCore/Models/Files/FileKeySet.h"
#include "NimbraCore/Models/Scanning/ScanCancellationFlag.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Scanners/Personal/PersonalFileTable.h"
#include "NimbraCore/Scanners/Personal/PersonalFolderPrefetch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using PersonalFolderLister::Subfolder;
using PersonalSlotRef = PersonalFolderPrefetch::SlotRef;

bool lstatDirectory(const FileURL& url, struct stat& st)
{
    // lstat does not follow a link, so a symbolic link to a folder fails the S_ISDIR test. On
    // success st also gives the caller the folder's identity.
    return ::lstat(url.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The key of the Downloads folder, or a key no folder has when user-dirs.dirs switches it off.
QString downloadsKey(const FileURL& home)
{
    const auto downloads = BasePlaceRule::livePlaces(home).userFolder(PlatformLocations::UserFolder::downloads);
    return downloads ? SafetyBlocklistRules::canonicalPathKey(*downloads) : QString();
}

// The walk proper runs on the calling thread and visits folders one by one, depth first, so that
// what it lists, and in which order, never depends on the helpers: they only list folders ahead
// of it (PersonalFolderPrefetch), and the tests that depend on what was met before (folders and
// files already seen) are made here, in walk order.
class Walk {
public:
    // The Downloads key is looked up only when the options ask for it; otherwise it stays empty
    // and visitFolder reports every folder as outside Downloads. isCancelled and receiver are held
    // by reference and must outlive the walk.
    Walk(const PersonalFileWalker::Options& options, const FileURL& home, const std::function<bool()>& isCancelled,
         PersonalFileWalker::Receiver& receiver)
        : isCancelled_(isCancelled), receiver_(receiver),
          downloadsKey_(options.skipDownloadsInstallers ? downloadsKey(home) : QString()), prefetch_(options)
    {
    }

    // False when the walk was stopped or cancelled.
    bool run(const std::vector<FileURL>& roots, std::stop_token stop)
    {
        // The callback runs on the thread that requests the stop, or right here if that has
        // already happened. Its destructor waits for a callback still running on another thread,
        // so none touches prefetch_ once run has returned.
        const std::stop_callback stopListing(stop, [this] { prefetch_.stop(); });
        return prefetch_.runWithHelpers([&] { return walkFrom(roots); });
    }

private:
    bool cancelled() const { return isCancelled_ && isCancelled_(); }

    bool walkFrom(const std::vector<FileURL>& roots)
    {
        // Seeds go in back to front because the last one is walked first: roots A, B, C are stored
        // as C, B, A and visited as A, B, C.
        std::vector<Subfolder> seeds;
        for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
            struct stat st {};
            if (lstatDirectory(*root, st))
                seeds.push_back({*root, 0, FileKey::of(st)});
        }
        return prefetch_.walkDepthFirst(seeds, [this] { return cancelled(); },
                                        [this](const PersonalSlotRef& slot) { return visitFolder(slot); });
    }

    // The subfolders to go on to (among siblings the last name is walked first), or nothing when
    // the walk was cancelled while taking in the folder's listing.
    std::optional<std::vector<PersonalSlotRef>> visitFolder(const PersonalSlotRef& slot)
    {
        const Subfolder& folder = slot->folder;
        // Marked as seen here and not when listed ahead, so the first path in walk order is the
        // one that counts. A slot goes either to pass or to take, not to both.
        if (!visitedFolders_.insert(folder.identity)) {
            prefetch_.pass(slot);
            return std::vector<PersonalSlotRef>{};
        }
        // Counted before the listing is looked at, so a folder that turns out to be unreadable is
        // included.
        receiver_.visited(folder.url, ++visitedCount_);

        // folder still refers into the slot after this call and is used below, so take must leave
        // slot->folder in place.
        PersonalFolderPrefetch::Taken taken = prefetch_.take(slot);
        // A stopped listing may be partial, so it ends the walk before any of its files are handed
        // on.
        if (taken.listing.stopped)
            return std::nullopt;
        // An unreadable folder costs a warning and its own subtree; the empty list, unlike
        // nullopt, lets the walk go on elsewhere.
        if (taken.listing.error != 0) {
            receiver_.warned(CleanerSupport::cannotRead(folder.url, taken.listing.error));
            return std::vector<PersonalSlotRef>{};
        }
        std::vector<PersonalFileWalker::ListedFile>& files = taken.listing.files;
        // Kept files are moved forward in place, which preserves name order. If the second of
        // three is refused, the third moves from index 2 to index 1, kept ends at 2 and the tail
        // is erased.
        size_t kept = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            if (cancelled())
                return std::nullopt;
            // Only a file with other names can be met again: the others need no record, which
            // would cost more than the listing keeps of a file.
            if (files[i].allocatedBytes < 1 || !receiver_.admits(files[i])
                || (files[i].hasOtherNames && !seenFiles_.insert({files[i].device, files[i].inode})))
                continue;
            // Skips moving a file onto itself while nothing has been refused yet.
            if (kept != i)
                files[kept] = std::move(files[i]);
            ++kept;
        }
        files.erase(files.begin() + std::ptrdiff_t(kept), files.end());
        // The empty-key test comes first, so the folder's canonical key is worked out only when
        // Downloads matters.
        const bool inDownloads = !downloadsKey_.isEmpty()
            && SafetyBlocklistRules::isAtOrBelow(SafetyBlocklistRules::canonicalPathKey(folder.url), downloadsKey_);
        receiver_.listed(folder.url, files, inDownloads);
        // A member of a local is not moved from implicitly, so without std::move the list would be
        // copied.
        return std::move(taken.subfolders);
    }

    const std::function<bool()>& isCancelled_;
    PersonalFileWalker::Receiver& receiver_;
    const QString downloadsKey_;
    PersonalFolderPrefetch prefetch_;
    FileKeySet visitedFolders_;
    FileKeySet seenFiles_; // of the files with several names
    int visitedCount_ = 0;
};

// The result of one caller's own walk, with its progress.
class Collector final : public PersonalFileWalker::Receiver {
public:
    // Options, home and progress handler are kept by reference, so a collector must not outlive
    // the call that made it.
    Collector(const PersonalFileWalker::Options& options, const FileURL& home, const ScanProgressHandler& onProgress)
        : options_(options), home_(home), onProgress_(onProgress)
    {
    }

    void visited(const FileURL& folder, int count) override
    {
        if (!onProgress_)
            return;
        // The second argument is true for the first folder, so that one is reported whatever the
        // throttle's timing. The path is shortened inside the callback, which spares that work for
        // reports held back.
        throttle_.emit(count, count == 1, [&] {
            onProgress_({QStringLiteral("Scanning personal files"), ScanPathFormatter::compact(folder, home_), count,
                         std::nullopt, 0, std::nullopt});
        });
    }

    bool admits(const PersonalFileWalker::ListedFile& file) const override
    {
        // Tests sizes alone: the installer rule also needs to know whether the folder is in
        // Downloads, which is not told until listed().
        return file.logicalBytes >= options_.minimumLogicalBytes && file.allocatedBytes >= options_.minimumAllocatedBytes;
    }

    void listed(const FileURL& folder, std::vector<PersonalFileWalker::ListedFile>& files, bool inDownloads) override
    {
        table_->add(folder, files, inDownloads, [&](const PersonalFileWalker::ListedFile& file) {
            return PersonalFileWalker::keeps(file, options_, inDownloads);
        });
    }

    void warned(const QString& warning) override { warnings_.append(warning); }

    PersonalFileWalker::Listing take(bool complete)
    {
        // A fresh empty table replaces the partial one, so the listing's pointer is not null,
        // while the warnings survive. The table is then moved out, so take may be called once
        // only.
        if (!complete)
            table_ = std::make_shared<PersonalFileTable>();
        return {std::move(table_), options_, std::move(warnings_)};
    }

private:
    const PersonalFileWalker::Options& options_;
    const FileURL& home_;
    const ScanProgressHandler& onProgress_;
    ScanProgressThrottle throttle_;
    std::shared_ptr<PersonalFileTable> table_ = std::make_shared<PersonalFileTable>();
    QStringList warnings_;
};

} // namespace

namespace PersonalFileWalker {

std::vector<FileURL> defaultRoots(const FileURL& home)
{
    std::vector<FileURL> roots;
    for (const FileURL& root : BasePlaceRule::livePlaces(home).personalFolders()) {
        struct stat st {};
        if (lstatDirectory(root, st))
            roots.push_back(root);
    }
    return roots;
}

Result scan(const std::vector<FileURL>& roots, const Options& options, const FileURL& home,
            const ScanProgressHandler& onProgress, std::stop_token stop)
{
    return list(roots, options, home, onProgress, std::move(stop)).result();
}

Listing list(const std::vector<FileURL>& roots, const Options& options, const FileURL& home,
             const ScanProgressHandler& onProgress, std::stop_token stop)
{
    // The flag is made from the token before the token is moved into walkInto, and it outlives the
    // walk that polls it.
    const ScanCancellationFlag flag(stop);
    Collector collector(options, home, onProgress);
    const bool complete = walkInto(roots, options, home, collector, [&flag] { return flag.isCancelled(); }, std::move(stop));
    return collector.take(complete);
}

Result walk(const std::vector<FileURL>& roots, const Options& options, const FileURL& home,
            const std::function<bool()>& isCancelled, const ScanProgressHandler& onProgress)
{
    Collector collector(options, home, onProgress);
    // No stop token is passed, and a default one can never be triggered, so isCancelled is this
    // walk's only way to be cancelled.
    return collector.take(walkInto(roots, options, home, collector, isCancelled)).result();
}

bool Listing::keeps(std::size_t index) const
{
    // Applies this caller's options to a record that may have been listed for another caller with
    // lower minimums.
    return files->keeps((*files)[index], options);
}

Result Listing::result() const
{
    return {files->files(options), warnings};
}

bool walkInto(const std::vector<FileURL>& roots, const Options& options, const FileURL& home, Receiver& receiver,
              const std::function<bool()>& isCancelled, std::stop_token stop)
{
    // The Walk is a temporary that lasts until run returns, so the sets of folders and files
    // already seen start empty on each call.
    return Walk(options, home, isCancelled, receiver).run(roots, std::move(stop));
}

bool keeps(const ListedFile& file, const Options& options, bool inDownloads)
{
    return keeps(file.logicalBytes, file.allocatedBytes, file.name, options, inDownloads);
}

bool keeps(std::int64_t logicalBytes, std::int64_t allocatedBytes, std::string_view name, const Options& options,
           bool inDownloads)
{
    // Both minimums are inclusive: with minimums of 5000 and 4096, a file of 5000 bytes occupying
    // 4096 is kept, and one of 4999 is not.
    if (logicalBytes < options.minimumLogicalBytes || allocatedBytes < options.minimumAllocatedBytes)
        return false;
    // The name matters only for a file in Downloads when installers are to be skipped. The
    // extension is lowered first, so its case makes no difference.
    return !(inDownloads && options.skipDownloadsInstallers
             && SafetyBlocklistRules::installerExtensions().contains(FolderNames::lowerCaseExtension(name)));
}

} // namespace PersonalFileWalker
