#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/RunPaths.h"
#include "NimbraApp/ViewModels/StoreWorkerPool.h"
#include "NimbraCore/Scanners/Support/CleanupRunShare.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace {

using CleanItem = std::function<CleanerServices::Outcomes(const CleanupCandidate&, const CleanupOptions&)>;

// Simulator runtimes go after every other Xcode item: removing a runtime first would leave the
// devices that use it unavailable before their own removal is tried.
std::pair<int, int> executionKey(const CleanupCandidate& candidate)
{
    const bool lateRuntime = candidate.category == CleanupCategoryKind::xcodeAndSimulators &&
                             candidate.cliAction.isSimulatorRuntime();
    return {sortIndex(candidate.category), lateRuntime ? 1 : 0};
}

std::vector<CleanupCandidate> inExecutionOrder(std::vector<CleanupCandidate> candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return executionKey(a) < executionKey(b); });
    return candidates;
}

CleanupItemOutcome failedOutcome(const CleanupCandidate& candidate, const QString& message)
{
    return CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, 0, OutcomeStatus::failed,
                                    message);
}

// Runs on a worker thread. The cleaners report per-item problems as outcomes; an error escaping one
// anyway becomes a failed outcome here, since the item may have been partly removed.
std::vector<CleanupItemOutcome> cleanOnWorker(const CleanItem& clean, const CleanupCandidate& candidate,
                                              const CleanupOptions& options)
{
    try {
        return clean(candidate, options);
    } catch (const std::exception& error) {
        return {failedOutcome(candidate, QString::fromUtf8(error.what()))};
    } catch (...) {
        return {failedOutcome(candidate, QStringLiteral("The cleaner stopped with an unknown error."))};
    }
}

// Candidates a run took away without an outcome of their own: the same file found by two
// categories, an item inside a folder that went, one removed by hand before its turn. Only those
// at or below the path of an outcome of the run are looked at, and only when nothing is left there.
QSet<QUuid> goneWithoutOutcome(const std::vector<CleanupCategorySummary>& categories,
                               const std::vector<CleanupItemOutcome>& outcomes, const QSet<QUuid>& removed,
                               const std::function<bool(const FileURL&)>& isGone)
{
    QSet<QUuid> gone;
    const RunPaths touched = RunPaths::of(outcomes);
    if (!isGone || touched.empty())
        return gone;
    for (const auto& category : categories) {
        for (const auto& candidate : category.candidates) {
            if (!removed.contains(candidate.id) && touched.covers(candidate.url) && isGone(candidate.url))
                gone.insert(candidate.id);
        }
    }
    return gone;
}

} // namespace

bool CleanerStore::canExecuteCleanup(std::optional<CleanupCategoryKind> kind) const
{
    return !isScanning_ && !isCleaning_ && hasSelection(kind);
}

void CleanerStore::executeCleanup(std::optional<CleanupCategoryKind> kind)
{
    if (!canExecuteCleanup(kind))
        return;
    cancelTrashRefresh();
    setIsCleaning(true);
    const TaskHandle handle;
    cleanupTask_ = handle;
    const std::int64_t id = cleanupRunsStarted_;
    QMetaObject::invokeMethod(
        this, [this, kind, handle, id] { startCleanupRun(kind, handle, id); }, Qt::QueuedConnection);
}

void CleanerStore::startCleanupRun(std::optional<CleanupCategoryKind> kind, const TaskHandle& handle, std::int64_t id)
{
    auto run = std::make_unique<CleanupRun>();
    run->id = id;
    run->handle = handle;
    run->items = inExecutionOrder(selectedCandidates(kind));
    run->options = CleanupOptions{permanentDelete_, lastScanRoots_, host_, handle.token(), {},
                                  std::make_shared<CleanupRunShare>()};
    setCleanupOutcomes({});
    setCleanupReport(std::nullopt);
    setCleanupProgress(CleanupProgress{0, int(run->items.size()), std::nullopt, 0});
    run->startedAt = QDateTime::currentDateTime();
    run->freeBefore = readFreeBytes();
    cleanupRun_ = std::move(run);
    cleanNextItem();
}

void CleanerStore::cleanNextItem()
{
    auto& run = *cleanupRun_;
    // Cancellation is looked at only before an item: a stop that ended the last item's tool leaves
    // nothing unprocessed, and that item's own outcome says it was cancelled.
    const bool cancelled = run.next < run.items.size() && run.handle.isCancelled();
    if (cancelled || run.next == run.items.size()) {
        QStringList logs;
        if (cancelled)
            logs.append(cancellationLine(int(run.items.size()) - cleanupProgress_.completedItems));
        const auto finished = std::exchange(cleanupRun_, nullptr);
        finishCleanup(finished->startedAt, finished->freeBefore, logs);
        return;
    }
    const size_t index = run.next++;
    const CleanupCandidate& candidate = run.items[index];
    auto progress = cleanupProgress_;
    progress.currentItemName = candidate.displayName;
    progress.currentItemBytes = candidate.allocatedBytes;
    progress.currentItemFreedBytes = 0;
    setCleanupProgress(std::move(progress));
    CleanupOptions options = run.options;
    options.onRemovalProgress = [inbox = inbox_, store = this, id = run.id, index](const RemovalProgress& removal) {
        inbox->post([store, id, index, removal] { store->itemRemovalProgressed(id, index, removal); });
    };
    StoreWorkerPool::start(
        [inbox = inbox_, store = this, clean = services_.cleanItem, candidate, options = std::move(options), id = run.id] {
            auto outcomes = cleanOnWorker(clean, candidate, options);
            inbox->post([store, id, outcomes = std::move(outcomes)] { store->itemCleaned(id, outcomes); });
        });
}

void CleanerStore::itemCleaned(std::int64_t runID, const std::vector<CleanupItemOutcome>& outcomes)
{
    if (!cleanupRun_ || cleanupRun_->id != runID)
        return;
    // Appended where they are: a copy of every outcome so far at each item cost a run of a
    // thousand items half a million copies.
    cleanupOutcomes_.insert(cleanupOutcomes_.end(), outcomes.begin(), outcomes.end());
    notify(Field::cleanupOutcomes);
    auto progress = cleanupProgress_;
    progress.completedItems += 1;
    progress.reclaimedBytes += CleanupItemOutcome::freedBytes(outcomes);
    progress.currentItemBytes = 0;
    progress.currentItemFreedBytes = 0;
    setCleanupProgress(std::move(progress));
    cleanNextItem();
}

void CleanerStore::itemRemovalProgressed(std::int64_t runID, size_t index, const RemovalProgress& removal)
{
    if (!cleanupRun_ || cleanupRun_->id != runID || cleanupRun_->next != index + 1)
        return;
    auto progress = cleanupProgress_;
    // The scan's size bounds the figure: the item's outcome never claims more.
    progress.currentItemFreedBytes = std::clamp<std::int64_t>(removal.bytes, 0, progress.currentItemBytes);
    setCleanupProgress(std::move(progress));
}

void CleanerStore::finishCleanup(const QDateTime& startedAt, std::optional<std::int64_t> freeBefore,
                                 const QStringList& logs)
{
    QSet<QUuid> removed;
    bool changedOnDisk = false;
    for (const auto& outcome : cleanupOutcomes_) {
        const bool freedPart = outcome.status != OutcomeStatus::skipped && outcome.reclaimedBytes > 0;
        changedOnDisk = changedOnDisk || outcome.status == OutcomeStatus::succeeded || freedPart;
        if (outcome.status == OutcomeStatus::succeeded && outcome.candidateID)
            removed.insert(*outcome.candidateID);
    }
    // An item that is no longer what the scan found leaves the lists until the next scan, so that
    // neither its old size nor its tick stays on offer.
    const QSet<QUuid> stale = staleItemIDs(cleanupOutcomes_);
    removed += stale;
    removed += goneWithoutOutcome(categories_, cleanupOutcomes_, removed, services_.isGone);
    auto categories = categories_;
    for (auto& category : categories)
        std::erase_if(category.candidates, [&](const auto& candidate) { return removed.contains(candidate.id); });
    setCategories(std::move(categories));
    setSelectedCandidateIDs(selectedCandidateIDs_ - removed);
    rebuildTreemap();
    dropLeftoverItems(stale);
    dropGoneLeftoverItems();
    measureRowsSharing(cleanupOutcomes_, changedOnDisk);
    auto progress = cleanupProgress_;
    progress.currentItemName.reset();
    setCleanupProgress(std::move(progress));
    if (!services_.volumeSnapshotAfterCommit) {
        reportCleanup(startedAt, freeBefore, logs, changedOnDisk,
                      services_.volumeSnapshot ? services_.volumeSnapshot() : std::nullopt);
        return;
    }
    StoreWorkerPool::start([inbox = inbox_, store = this, read = services_.volumeSnapshotAfterCommit, startedAt, freeBefore,
                            logs, changedOnDisk] {
        std::optional<VolumeSpaceSnapshot> volume = read();
        inbox->post([store, startedAt, freeBefore, logs, changedOnDisk, volume = std::move(volume)] {
            store->reportCleanup(startedAt, freeBefore, logs, changedOnDisk, volume);
        });
    });
}

void CleanerStore::reportCleanup(const QDateTime& startedAt, std::optional<std::int64_t> freeBefore,
                                 const QStringList& logs, bool changedOnDisk, std::optional<VolumeSpaceSnapshot> volume)
{
    setVolume(std::move(volume));
    // A reading missing at either end leaves both figures equal, so no freed space is claimed that
    // was never measured.
    const std::optional<std::int64_t> freeAfter = volume_ ? std::optional(volume_->freeBytes) : std::nullopt;
    const std::int64_t before = freeBefore.value_or(freeAfter.value_or(0));
    const std::int64_t after = freeAfter && freeBefore ? *freeAfter : before;
    setCleanupReport(CleanupExecutionReport{startedAt, QDateTime::currentDateTime(), before, after, cleanupOutcomes_, logs});
    setIsCleaning(false);
    cleanupTask_.reset();
    if (changedOnDisk)
        refreshTrash(true);
}

std::optional<std::int64_t> CleanerStore::readFreeBytes() const
{
    if (!services_.volumeSnapshot)
        return std::nullopt;
    const auto volume = services_.volumeSnapshot();
    return volume ? std::optional(volume->freeBytes) : std::nullopt;
}

QString CleanerStore::cancellationLine(int unprocessedItems)
{
    return QStringLiteral("Cancelled. ") + QString::number(unprocessedItems)
        + (unprocessedItems == 1 ? QStringLiteral(" item was not processed.") : QStringLiteral(" items were not processed."));
}
