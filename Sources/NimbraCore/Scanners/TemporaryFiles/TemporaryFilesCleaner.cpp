/*
 * Offers a user's own items directly inside the temporary folder for cleanup and removes the
 * chosen ones. scan runs scanSync, which lists the folder, drops entries by name, owner, type and
 * use by running programs, then measures the rest concurrently while looking inside folders for
 * anything that protects them. What is left passes the policy guard and becomes candidates,
 * largest first. Since things may change between scan and clean, cleanOne repeats the content and
 * open-file checks before handing each item to GuardedRemoval. scan and clean hold the same mutex,
 * so on one object they never overlap.
 */
#include "NimbraCore/Scanners/TemporaryFiles/TemporaryFilesCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Sizing/ParallelDirectorySizeWalker.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Infrastructure/Safety/TemporaryFileRules.h"
#include "NimbraCore/Models/Scanning/ScanCancellationFlag.h"
#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/EntryExamination.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Places/SystemLocations.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

// How many folder levels below an item may hold what protects it (the item's own entries are level 0).
constexpr int protectedDepth = 3;

// System calls need the exact bytes in raw; sortKey serves for ordering alone, since two different
// raw names can share one key.
struct Name {
    std::string raw;
    std::string sortKey; // UTF-8 of the composed name: byte order is Unicode scalar order
};

// The names of an open folder, unsorted; none when it cannot be read to its end (errno in error).
std::optional<std::vector<std::string>> listEntryNames(int folderFd, int& error)
{
    std::vector<std::string> names;
    std::vector<char> buffer(32768);
    error = forEachDirectoryEntry(folderFd, buffer.data(), buffer.size(),
                                  [&](std::string_view name, unsigned char) { names.emplace_back(name); });
    if (error != 0)
        return std::nullopt;
    return names;
}

// Lower-casing maps only A-Z among ASCII characters, so a plain name is compared byte by byte;
// any other name is decoded, as some of its characters lower-case to ASCII ones.
bool endsWithLowered(std::string_view raw, std::string_view lowerSuffix)
{
    // The size test must come first, because std::equal reads as many characters of raw as the
    // suffix has. The comparison runs from the end: for "A.LOCK", K (75) becomes k (107) and
    // matches the last character of ".lock".
    return raw.size() >= lowerSuffix.size()
        && std::equal(lowerSuffix.rbegin(), lowerSuffix.rend(), raw.rbegin(),
                      [](char expected, char c) { return expected == (c >= 'A' && c <= 'Z' ? char(c + 32) : c); });
}

bool hasLockOrPidSuffix(std::string_view raw)
{
    // The slow path matters for characters such as the Kelvin sign, which lower-cases to a plain k
    // and would slip past the byte comparison.
    if (FolderNames::isAscii(raw))
        return endsWithLowered(raw, ".lock") || endsWithLowered(raw, ".pid");
    const QString name = FolderNames::decoded(raw).toLower();
    return name.endsWith(QLatin1String(".lock")) || name.endsWith(QLatin1String(".pid"));
}

// What an entry inside an item tells by itself: it belongs to another user, is a live endpoint,
// or marks a lock or a running daemon.
bool entryProtects(std::string_view name, const struct stat& st, uid_t owner)
{
    // Holds for every kind of entry, whereas the name test below is for regular files: a folder
    // called "x.lock" does not protect its item by its name.
    if (st.st_uid != owner || S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode))
        return true;
    return S_ISREG(st.st_mode) && hasLockOrPidSuffix(name);
}

// The owner is captured by value because the returned check is used after this call has ended.
EntryExamination::EntryCheck protectingEntries(uid_t owner)
{
    return [owner](std::string_view name, const struct stat& st) { return entryProtects(name, st, owner); };
}

// True means the item must be left alone. The item itself is held to a stricter rule than its
// contents: a link or device as the item protects, while one owned by the user inside it does not.
bool itemProtects(int parentFd, const char* name, uid_t owner, int depth, int maxDepth)
{
    struct stat st {};
    // An item that has vanished has nothing to protect; any other failure counts as protected,
    // because the item could not be judged.
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno != ENOENT;
    if (st.st_uid != owner)
        return true;
    if (!S_ISDIR(st.st_mode))
        return !S_ISREG(st.st_mode);
    // The item's own entries are at `depth`, and every level down to maxDepth is judged.
    return !EntryExamination::folderPasses(parentFd, name, maxDepth - depth + 1, protectingEntries(owner));
}

std::vector<Name> sortedNames(std::vector<std::string> raws)
{
    std::vector<Name> names;
    names.reserve(raws.size());
    for (std::string& raw : raws) {
        // The key has to be made before the next line moves raw away.
        std::string key = FolderNames::textOrderKey(raw);
        names.push_back({std::move(raw), std::move(key)});
    }
    std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
        // Equal keys fall back to the raw bytes, as std::sort keeps no order among equals and the
        // result would otherwise vary with the listing order.
        return a.sortKey != b.sortKey ? a.sortKey < b.sortKey : a.raw < b.raw;
    });
    return names;
}

// A top-level entry that may be offered once its contents pass and its size is known.
struct TemporaryItem {
    FileURL url;
    // Taken once by itemsToExamine and reused for the item's type, device and modification time,
    // so no later step of the scan calls lstat on it again.
    struct stat st;
};

// The entries of the temporary folder that their own names and lstat allow and that no running
// program uses (runs from, holds open or works in), in name order: none once cancelled.
std::optional<std::vector<TemporaryItem>> itemsToExamine(int folderFd, const FileURL& root, std::vector<std::string> raws,
                                                         uid_t owner, const QSet<QString>& runningExecutablePaths,
                                                         const std::vector<FileURL>& heldPaths,
                                                         const std::function<bool()>& isCancelled)
{
    // Resolved once here instead of for every entry of the loop.
    const std::string resolvedRoot = OpenFileTable::resolvedPath(root);
    std::vector<TemporaryItem> items;
    for (const Name& name : sortedNames(std::move(raws))) {
        // Gives none, not the items so far, so that scanSync can tell a cancelled run from a
        // folder with nothing to offer.
        if (isCancelled())
            return std::nullopt;
        if (TemporaryFileRules::isBlockedName(FolderNames::decoded(name.raw)))
            continue;
        struct stat st {};
        // Looked up relative to the open folder, so the entry examined is the one that was listed
        // even if the root's path comes to mean another folder. An entry that has vanished or
        // belongs to someone else is dropped without a warning.
        if (::fstatat(folderFd, name.raw.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != owner)
            continue;
        // Links, sockets, pipes and devices are never offered at the top level.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            continue;
        if (OpenFileTable::holdsOpenIn(resolvedRoot, name.raw, heldPaths))
            continue;
        FileURL url = root.appendingNative(name.raw);
        if (!RunningProcessInspector::hasRunningExecutable(url, runningExecutablePaths))
            items.push_back({std::move(url), st});
    }
    return items;
}

// A plain file's measurement, or a folder's walked one unless something inside protects it (none).
// The walk examines the same levels as containsDirectSocket.
std::optional<ApfsSizeCalculator::Measurement> examinedMeasurement(const TemporaryItem& item, uid_t owner,
                                                                   const std::function<bool()>& isCancelled)
{
    // The size comes from the metadata already at hand; only folders need a walk.
    if (S_ISREG(item.st.st_mode))
        return ApfsSizeCalculator::measureFile(item.url, item.st);
    // Counts levels, not the deepest index: levels 0 to 3 are four. itemProtects arrives at the
    // same four from 3 - 0 + 1, and the two must stay equal, or clean would judge items by a
    // different depth than scan.
    const ParallelDirectorySizeWalker::Examination examination{protectedDepth + 1, protectingEntries(owner)};
    return ParallelDirectorySizeWalker::measureExamined(item.url, std::uint64_t(item.st.st_dev), examination,
                                                        isCancelled, SizingWorkerPool::shared());
}

} // namespace

FileURL TemporaryFilesCleaner::defaultRoot()
{
    return FileURL::fromPath(QStringLiteral("/")).appendingNative(SystemLocations::temporaryFolder);
}

// An empty heldPaths is replaced by a probe of the live open-file table, so heldPaths_ can be
// called without a test. The root may be absent: scan then returns an empty summary and clean
// skips every item.
TemporaryFilesCleaner::TemporaryFilesCleaner(FileURL homeDirectory, std::optional<FileURL> root, FileURL systemRoot,
                                             std::uint32_t ownerUID, std::int64_t minimumBytes, TrashFunction trash,
                                             bool mergesLiveProcesses, RunningProcessInspector::Enumerator processes,
                                             HeldPathsProbe heldPaths)
    : home_(std::move(homeDirectory)), root_(std::move(root)), systemRoot_(std::move(systemRoot)), ownerUID_(ownerUID),
      minimumBytes_(minimumBytes), trash_(std::move(trash)), mergesLiveProcesses_(mergesLiveProcesses),
      processes_(std::move(processes)),
      heldPaths_(heldPaths ? std::move(heldPaths) : HeldPathsProbe([] { return OpenFileTable().heldPaths(); }))
{
}

// Covers more than sockets: another owner, pipes, lock and pid files or an unreadable entry give
// true as well. depth is the level at which the item's own entries are counted, so with a maxDepth
// of 3 a depth of 0 examines four levels and a depth of 3 only one. The item should be an absolute
// path, since a relative one starts from the working directory.
bool TemporaryFilesCleaner::containsDirectSocket(const FileURL& item, std::uint32_t ownerUID, int depth, int maxDepth)
{
    return itemProtects(AT_FDCWD, item.c_str(), uid_t(ownerUID), depth, maxDepth);
}

// --- Scan ----------------------------------------------------------------------------------------

CleanupCategorySummary TemporaryFilesCleaner::emptySummary() const
{
    return {CleanupCategoryKind::temporaryFiles, QStringLiteral("Temporary Files"), {}, {}};
}

CleanupCategorySummary TemporaryFilesCleaner::scan(const RunningAppsSnapshot& activeProcesses,
                                                   const ScanProgressHandler& onProgress, std::stop_token stop)
{
    std::lock_guard lock(mutex_);
    struct stat st {};
    // lstat does not follow links, so a root that is itself a link yields an empty summary, just
    // like a missing one, and no warning.
    if (!root_ || ::lstat(root_->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return emptySummary();
    const QSet<QString> running =
        CleanerSupport::withLiveProcesses(activeProcesses, mergesLiveProcesses_, processes_).executablePaths;
    const ScanCancellationFlag flag(stop);
    const CleanerSupport::PhaseProgress progress(QString::fromLatin1(scanPhase), onProgress);
    progress.open(0, 0.05);
    const std::vector<FileURL> heldPaths =
        CleanerSupport::heldByProcesses(activeProcesses, &OpenFileTable::Holdings::heldPaths, heldPaths_);
    const EntryScan listing = scanSync(*root_, ownerUID_, minimumBytes_, running, heldPaths,
                                       [&flag] { return flag.isCancelled(); }, progress);

    CleanupCategorySummary summary = emptySummary();
    summary.warnings = listing.warnings;
    // A stop that arrives after the listing keeps its warnings but gives no candidates.
    if (stop.stop_requested())
        return summary;
    // Uses the same context, home and system root as the removal in cleanOne, so an item that
    // removal would refuse on those grounds already shows up here as a warning instead of a
    // candidate. Keep the two in step.
    const SafetyPolicyGuard guard(DeletionOperationContext::temporaryItem(*root_, ownerUID_), home_, systemRoot_, running);
    for (const CacheEntry& entry : listing.entries) {
        // Unlike the check above, a stop here keeps the candidates gathered so far, and they are
        // still sorted.
        if (stop.stop_requested())
            break;
        if (auto refusal = CleanerSupport::scanRefusal(guard, entry.url))
            summary.warnings.append(*refusal);
        else
            summary.candidates.push_back(makeCandidate(entry));
    }
    CleanerSupport::sortLargestFirst(summary.candidates);
    return summary;
}

// Works in three passes: filter the listing, measure what is left, collect what is large enough.
// items, urls, measured and sizes all share one index, so none of them may be reordered or
// shortened on its own. Cancellation gives an empty result without a warning; an unreadable root
// gives a warning.
EntryScan TemporaryFilesCleaner::scanSync(const FileURL& root, std::uint32_t ownerUID, std::int64_t minimumBytes,
                                          const QSet<QString>& runningExecutablePaths,
                                          const std::vector<FileURL>& heldPaths, const CancelCheck& isCancelled,
                                          const CleanerSupport::PhaseProgress& progress)
{
    if (isCancelled())
        return {};
    const OwnedDescriptor folder(::open(root.c_str(), noFollowFolderFlags));
    // errno is read straight after open, before another call can overwrite it. If the open
    // succeeds, listEntryNames sets the error instead.
    int error = folder ? 0 : errno;
    const auto raws = folder ? listEntryNames(folder.get(), error) : std::nullopt;
    if (!raws)
        return {{}, {CleanerSupport::cannotRead(root, error)}};

    const auto items = itemsToExamine(folder.get(), root, std::move(*raws), uid_t(ownerUID), runningExecutablePaths,
                                      heldPaths, isCancelled);
    if (!items)
        return {};

    std::vector<FileURL> urls;
    urls.reserve(items->size());
    for (const TemporaryItem& item : *items)
        urls.push_back(item.url);
    // Sized in full beforehand so that concurrent calls of measure each write their own slot:
    // nothing is reallocated and no lock is needed.
    std::vector<std::optional<ApfsSizeCalculator::Measurement>> measured(items->size());
    const auto measure = [&](size_t i) -> std::optional<std::int64_t> {
        measured[i] = examinedMeasurement((*items)[i], uid_t(ownerUID), isCancelled);
        // No size means that the item was not measured, for instance because something inside
        // protects it; the last pass then leaves it out.
        return measured[i] ? std::optional(measured[i]->bytes) : std::nullopt;
    };
    const auto onItem = [&](const FileURL& url, std::int64_t, int done, int total, std::int64_t found) {
        // Measuring fills the range from 0.1 to 0.98: with 5 of 10 items done it reports 0.5 *
        // 0.88 + 0.1 = 0.54. The max keeps a total of zero from dividing by zero.
        progress.item(url, done, total, found, double(done) / double(std::max(total, 1)) * 0.88 + 0.1);
    };
    const auto sizes = CacheEntryScanner::measureConcurrently(urls, measure, isCancelled, onItem);
    // Some slots may be unfilled after a cancellation, so the whole result is dropped rather than
    // passed off as a full listing.
    if (isCancelled())
        return {};

    EntryScan result;
    std::vector<ApfsSizeCalculator::Measurement> offered;
    for (size_t i = 0; i < items->size(); ++i) {
        // An item of exactly minimumBytes is kept.
        if (!sizes[i] || !measured[i] || measured[i]->bytes < minimumBytes)
            continue;
        auto& each = *measured[i];
        result.entries.push_back({urls[i], each.bytes, CleanerSupport::modificationTime((*items)[i].st), each.footprint,
                                  each.unreadable, each.heldElsewhere, each.sharedEstimated});
        // Must stay after the entry is built, because it moves the measurement whose fields were
        // just read.
        offered.push_back(std::move(each));
    }
    // Only measurements of offered items are passed on, so items dropped as protected or too small
    // add no warnings.
    CacheEntryScanner::appendUnreadable(offered, result.warnings);
    return result;
}

// Reads root_ without a test, relying on scan having returned early when there is none. Each call
// makes a new id, so candidates from two scans cannot be matched by id, only by URL. Nothing is
// selected beforehand, as these items may belong to a build still under way.
CleanupCandidate TemporaryFilesCleaner::makeCandidate(const CacheEntry& entry) const
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::temporaryFiles;
    c.displayName = entry.url.lastComponent();
    c.subtitle = root_->path();
    c.url = entry.url;
    c.allocatedBytes = entry.bytes;
    c.modifiedAt = entry.modifiedAt;
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = false;
    c.warningNote = QStringLiteral("Temporary item created by tools or builds. Make sure no active build is using it.");
    CleanerSupport::takeMeasured(c, entry.footprint, entry.unreadable, entry.heldElsewhere,
                                 entry.sharedEstimated);
    return c;
}

// --- Clean ---------------------------------------------------------------------------------------

std::vector<CleanupItemOutcome> TemporaryFilesCleaner::clean(const std::vector<CleanupCandidate>& items,
                                                             bool permanentlyDelete,
                                                             const RunningAppsProvider& processProvider,
                                                             std::stop_token stop, const RemovalWatch& watch)
{
    std::lock_guard lock(mutex_);
    // Every item still gets its outcome, in the order given, so the caller can match results to
    // its request. The test also covers the use of root_ in cleanOne.
    if (!root_) {
        std::vector<CleanupItemOutcome> outcomes;
        for (const CleanupCandidate& item : items)
            outcomes.push_back(CleanerSupport::skipped(item, QStringLiteral("Temporary folder is unavailable.")));
        return outcomes;
    }
    return CleanerSupport::cleanEach(items, processProvider, mergesLiveProcesses_, processes_, stop,
                                     [&](const CleanupCandidate& item, const RunningAppsSnapshot& fresh) {
                                         return cleanOne(item, permanentlyDelete, fresh, watch);
                                     });
}

// Runs its checks in order and stops at the first that objects: contents, open files, then the
// guarded removal with its own rules. An item that has vanished passes the first check and is left
// to the later steps.
CleanupItemOutcome TemporaryFilesCleaner::cleanOne(const CleanupCandidate& item, bool permanentlyDelete,
                                                   const RunningAppsSnapshot& fresh, const RemovalWatch& watch) const
{
    if (containsDirectSocket(item.url, ownerUID_, 0, protectedDepth))
        return CleanerSupport::skipped(item, QStringLiteral("Contains an active socket, protected entry, or unreadable file."));
    // Read afresh for each item: a build or an installation may have started since the scan.
    if (OpenFileTable::holdsOpen(item.url, heldPaths_()))
        return CleanerSupport::skipped(item, QStringLiteral("Protected or in use by a running app."));
    // Judges by the executables of the fresh snapshot handed in for this item, not by those seen
    // during the scan.
    return GuardedRemoval::remove(item, DeletionOperationContext::temporaryItem(*root_, ownerUID_), home_, systemRoot_,
                                  fresh.executablePaths, permanentlyDelete, trash_, false, {}, watch);
}
