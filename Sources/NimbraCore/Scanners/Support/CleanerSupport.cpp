/*
 * Carries a scan's findings through to their removal. While scanning, measured sizes and notes are
 * written into candidates, which can be ordered by size, and recordIdentities stamps those removed
 * by path with the entry on disk. During a cleanup, cleanEach hands items one by one, each with a
 * newly taken process snapshot, to the caller's function, and isUnchangedSinceScan compares the
 * stamp and modification time with the disk. That comparison can succeed only for a candidate that
 * was stamped earlier. Results travel in the candidates and return values, so callers share no
 * state here beyond a constant root path.
 */
#include "NimbraCore/Scanners/Support/CleanerSupport.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Sizing/FreedSpace.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Processes/HeldFilesReading.h"
#include "NimbraCore/Scanners/Support/CleanupRunShare.h"


#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace {

// A finding whose identity is read through a descriptor of a folder above it, by its path from
// there. A path with no folder part (or none the name can be split from) is read whole: its folder
// stays empty.
struct IdentityRead {
    // Empty means the entry is read by its whole path; recordIdentities checks this before it
    // opens a folder.
    std::string folder;
    // Relative to the folder. It holds two names joined by a slash once sortSharingFolders has
    // moved the read one folder up.
    std::string name;
    size_t index = 0; // of the finding
};

IdentityRead identityRead(const FileURL& url, size_t index)
{
    const std::string& path = url.native();
    const auto slash = path.rfind('/');
    // Both "/" and a path ending in a slash leave no last name to look up, so they fall back to
    // the whole path.
    if (slash == std::string::npos || slash + 1 == path.size())
        return {{}, {}, index};
    // The root slash is kept, since an empty folder would mean a whole-path read: "/tmp" gives "/"
    // and "tmp", while "/var/log" gives "/var" and "log".
    return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1), index};
}

// Sorted by folder. A finding alone in its folder is read through the folder above, by its last
// two names (the first still followed when it is a link, as in the whole path), so that findings
// in sibling folders, such as one log folder per application, share one descriptor too.
void sortSharingFolders(std::vector<IdentityRead>& reads)
{
    const auto byFolder = [](const IdentityRead& a, const IdentityRead& b) { return a.folder < b.folder; };
    std::stable_sort(reads.begin(), reads.end(), byFolder);
    bool widened = false;
    // The entry before may already have been shortened when it is compared. A shortened path sorts
    // before its original, which sorted before this folder, so the two still differ and the answer
    // holds.
    for (size_t k = 0; k < reads.size(); ++k) {
        const bool alone = (k == 0 || reads[k - 1].folder != reads[k].folder)
            && (k + 1 == reads.size() || reads[k + 1].folder != reads[k].folder);
        IdentityRead& read = reads[k];
        const auto slash = read.folder.rfind('/');
        if (!alone || slash == std::string::npos || read.folder == "/")
            continue;
        // The name must be built before the folder is cut, as it takes the folder's last part:
        // "/logs/app" with "a.txt" becomes "/logs" with "app/a.txt".
        read.name = read.folder.substr(slash + 1) + '/' + read.name;
        read.folder.resize(slash == 0 ? 1 : slash);
        widened = true;
    }
    // Shortening can separate equal folders. With "/l" and "/l-x" holding two findings each, a
    // lone "/l/a" becomes "/l" but still stands after "/l-x", and recordIdentities groups only
    // neighbours.
    if (widened)
        std::stable_sort(reads.begin(), reads.end(), byFolder);
}

} // namespace

namespace CleanerSupport {

RunningAppsSnapshot withLiveProcesses(const RunningAppsSnapshot& snapshot, bool merge,
                                      const RunningProcessInspector::Enumerator& processes)
{
    if (!merge || !processes || snapshot.holdsProcessTable)
        return snapshot;
    return RunningProcessInspector::merged(snapshot, processes);
}

// `part` picks the list by pointer to member, so one function serves each list in Holdings.
// `ownReading` is called only when the snapshot has no shared reading.
std::vector<FileURL> heldByProcesses(const RunningAppsSnapshot& snapshot, std::vector<FileURL> OpenFileTable::Holdings::*part,
                                     const std::function<std::vector<FileURL>()>& ownReading)
{
    return snapshot.heldFiles ? snapshot.heldFiles->get().*part : ownReading();
}

const FileURL& systemRoot()
{
    static const FileURL root = FileURL::fromPath(QStringLiteral("/"));
    return root;
}

// A failed lstat answers false as well, so a missing entry cannot be told from a plain file here.
bool isRealFolder(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<QDateTime> modifiedDate(const FileURL& url)
{
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0)
        return std::nullopt;
    return modificationTime(st);
}

QDateTime modificationTime(const struct stat& st, Qt::TimeSpec spec)
{
    // Nanoseconds are cut to whole milliseconds: 5 s and 123456789 ns give 5123. The seconds are
    // widened before multiplying so that a narrow time type cannot overflow.
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, spec);
}

void takeMeasured(CleanupCandidate& candidate, FileFootprint footprint, const std::vector<UnreadableFolder>& unreadable,
                  std::int64_t heldElsewhere, bool sharedEstimated)
{
    candidate.footprint = std::move(footprint);
    // The size-unknown note has to stay last, because replacedNote keeps everything from its
    // opening words onward. Notes are appended while the footprint is replaced, so measuring the
    // same candidate twice would repeat them.
    for (const auto& note : {FreedSpace::heldElsewhereNote(heldElsewhere, sharedEstimated), sizeUnknownNote(unreadable)}) {
        if (note)
            candidate.warningNote = candidate.warningNote ? *candidate.warningNote + QLatin1Char('\n') + *note : *note;
    }
}

void takeMeasured(CleanupCandidate& candidate, const ApfsSizeCalculator::Measurement& measured)
{
    takeMeasured(candidate, measured.footprint, measured.unreadable, measured.heldElsewhere, measured.sharedEstimated);
}

// Finds the size-unknown text by its opening words and drops whatever stood before it, a
// held-elsewhere line included. Without that text, or without a note, the replacement stands
// alone.
QString replacedNote(const std::optional<QString>& note, const QString& replacement)
{
    const qsizetype line = note ? note->indexOf(QLatin1String(UnreadableText::sizeUnknownOpening)) : -1;
    if (line < 0)
        return replacement;
    return replacement + QLatin1Char('\n') + note->mid(line);
}

void sortLargestFirst(std::vector<CleanupCandidate>& candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(), [](const CleanupCandidate& a, const CleanupCandidate& b) {
        return a.allocatedBytes > b.allocatedBytes;
    });
}

// An action kind not named here counts as a tool's, so recordIdentities leaves its candidates
// unstamped.
bool isRemovedByPath(const CleanupCandidate& candidate)
{
    const CliCleanupAction::Case action = candidate.cliAction.kind();
    return action == CliCleanupAction::Case::none || action == CliCleanupAction::Case::cargoClean;
}

void recordIdentities(std::vector<CleanupCandidate>& candidates)
{
    std::vector<IdentityRead> reads;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // An identity already present is kept, so a second call does not replace what an earlier
        // one saw.
        if (!candidates[i].identity && isRemovedByPath(candidates[i]))
            reads.push_back(identityRead(candidates[i].url, i));
    }
    sortSharingFolders(reads);
    // Runs of one folder's entries, cut short so that a folder of many findings still spreads over
    // the pool; each run opens its folder once.
    constexpr size_t runLength = 64;
    std::vector<size_t> runStarts;
    for (size_t k = 0; k < reads.size(); ++k) {
        // A run ends at 64 entries or at a change of folder: 130 findings in one folder start runs
        // at 0, 64 and 128.
        if (runStarts.empty() || k - runStarts.back() == runLength || reads[k].folder != reads[runStarts.back()].folder)
            runStarts.push_back(k);
    }
    // Each candidate index occurs in one read and each read in one run, so workers write to
    // different candidates and need no lock.
    SizingWorkerPool::shared().forEachIndex<std::monostate>(runStarts.size(), [&](size_t run, std::monostate&) {
        const size_t begin = runStarts[run];
        const size_t end = run + 1 < runStarts.size() ? runStarts[run + 1] : reads.size();
        // Opened as the whole path's lookup passes through it, links followed: the entry found in
        // it by name is the one the path names. A folder of one finding costs more than its path.
        const bool throughFolder = end - begin > 1 && !reads[begin].folder.empty();
        const OwnedDescriptor folder(throughFolder ? ::open(reads[begin].folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                                                   : -1);
        for (size_t k = begin; k < end; ++k) {
            CleanupCandidate& candidate = candidates[reads[k].index];
            // When the folder was not opened, or opening it failed, the entry is read by its whole
            // path instead, so that failure alone does not cost a finding its identity.
            candidate.identity = folder ? ItemIdentityReading::at(folder.get(), reads[k].name.c_str())
                                        : ItemIdentityReading::ofEntry(candidate.url);
        }
    });
}

bool isUnchangedSinceScan(const CleanupCandidate& item)
{
    if (!item.identity)
        return false;
    const std::optional<ItemIdentity> now = ItemIdentityReading::ofEntry(item.url);
    if (!now || !item.identity->isSameEntryAs(*now))
        return false;
    // With no time from the scan to compare, the matching identity decides alone.
    if (!item.modifiedAt)
        return true;
    const std::optional<QDateTime> modified = modifiedDate(item.url);
    // Compared in whole milliseconds: a scan time of 5123 accepts 5123 or earlier and refuses
    // 5124. An entry that vanished after the identity check has no time and counts as changed.
    return modified && modified->toMSecsSinceEpoch() <= item.modifiedAt->toMSecsSinceEpoch();
}

CleanupItemOutcome skipped(const CleanupCandidate& item, const QString& message)
{
    return CleanupItemOutcome::make(item.id, item.displayName, item.url, 0, OutcomeStatus::skipped, message);
}

CleanupItemOutcome removeGuarded(CleanupRunShare* run, const CleanupCandidate& item, const DeletionOperationContext& context,
                                 const FileURL& home, const QSet<QString>& runningExecutablePaths, bool permanently,
                                 const TrashFunction& trash, const RemovalWatch& watch)
{
    // The temporary shared pointer lives until remove returns, so these rules stay valid even if
    // the share replaces its reading meanwhile.
    if (run)
        return GuardedRemoval::remove(item, context, *run->safetyRules(home, systemRoot()), runningExecutablePaths,
                                      permanently, trash, false, {}, watch);
    return GuardedRemoval::remove(item, context, home, systemRoot(), runningExecutablePaths, permanently, trash, false, {},
                                  watch);
}

CleanupItemOutcome cancelledTool(const CleanupCandidate& item, const QString& tool, OutcomeStatus status)
{
    return CleanupItemOutcome::make(item.id, item.displayName, item.url, 0, status,
                                    QStringLiteral("Cancelled: ") + tool + QStringLiteral(" was stopped before it finished."));
}

std::vector<CleanupItemOutcome> cleanEach(const std::vector<CleanupCandidate>& items, const RunningAppsProvider& provider,
                                          bool merge, const RunningProcessInspector::Enumerator& processes,
                                          std::stop_token stop, const ItemCleaner& cleanOne)
{
    std::vector<CleanupItemOutcome> outcomes;
    outcomes.reserve(items.size());
    for (const CleanupCandidate& item : items) {
        // Stop is looked at only between items, so the result can be shorter than `items` and then
        // matches its beginning.
        if (stop.stop_requested())
            break;
        // A snapshot that holds the process table already is handed on as it is, not copied: a
        // run's holds every process, a thousand more on a busy machine.
        const RunningAppsSnapshot fresh = provider ? provider() : RunningAppsSnapshot{};
        // Repeats the conditions of withLiveProcesses, which returns by value and would copy the
        // snapshot even when there is nothing to merge.
        if (merge && processes && !fresh.holdsProcessTable)
            outcomes.push_back(cleanOne(item, withLiveProcesses(fresh, merge, processes)));
        else
            outcomes.push_back(cleanOne(item, fresh));
    }
    return outcomes;
}

// The throttle is held by shared pointer, so copies of one PhaseProgress limit their updates
// together.
PhaseProgress::PhaseProgress(QString phase, ScanProgressHandler handler)
    : phase_(std::move(phase)), handler_(std::move(handler)), throttle_(std::make_shared<ScanProgressThrottle>())
{
}

void PhaseProgress::open(std::int64_t foundBytes, double progress) const
{
    if (handler_)
        handler_(ScanProgressUpdate{phase_, std::nullopt, 0, std::nullopt, foundBytes, progress});
}

void PhaseProgress::item(const FileURL& url, int completed, int total, std::int64_t foundBytes, double progress) const
{
    if (!handler_)
        return;
    // The update is built inside the callback, so a throttled item costs no text or handler call.
    // Of 500 items, numbers 1 and 500 are forced.
    throttle_->emit(completed, completed == 1 || completed == total, [&] {
        handler_(ScanProgressUpdate{phase_, url.lastComponent(), completed, total, foundBytes, progress});
    });
}

} // namespace CleanerSupport
