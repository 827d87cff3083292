#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanupRunFeed.h"
#include "NimbraApp/ViewModels/RunPaths.h"
#include "NimbraApp/ViewModels/StoreWorkerPool.h"
#include "NimbraCore/Scanners/Support/CleanupRunShare.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <iterator>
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

// The run's items, cleaned one after another on one worker thread. Cancellation is looked at only
// before an item: a stop that ended the last item's tool leaves nothing unprocessed, and that
// item's own outcome says it was cancelled. A store that went starts no further item.
void cleanInTurn(const std::shared_ptr<CleanupRunFeed>& feed, const std::vector<CleanupCandidate>& items, const CleanItem& clean,
                 const CleanupOptions& runOptions, const TaskHandle& handle)
{
    for (size_t index = 0; index < items.size(); ++index) {
        if (handle.isCancelled() || feed->isClosed()) {
            feed->ended(true);
            return;
        }
        feed->itemStarted(index);
        CleanupOptions options = runOptions;
        options.onRemovalProgress = [feed, index](const RemovalProgress& removal) {
            feed->removalProgressed(index, removal);
        };
        feed->itemFinished(cleanOnWorker(clean, items[index], options));
    }
    feed->ended(false);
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
    run->items = std::make_shared<const std::vector<CleanupCandidate>>(inExecutionOrder(selectedCandidates(kind)));
    run->feed = std::make_shared<CleanupRunFeed>([inbox = inbox_, store = this, id] {
        inbox->post([store, id] { store->takeCleanupFeed(id); });
    });
    const CleanupOptions options{permanentDelete_, lastScanRoots_, host_, handle.token(), {},
                                 std::make_shared<CleanupRunShare>()};
    setCleanupOutcomes({});
    setCleanupReport(std::nullopt);
    setCleanupProgress(CleanupProgress{0, int(run->items->size()), std::nullopt, 0});
    run->startedAt = QDateTime::currentDateTime();
    run->freeBefore = readFreeBytes();
    StoreWorkerPool::start([feed = run->feed, items = run->items, clean = services_.cleanItem, options, handle] {
        cleanInTurn(feed, *items, clean, options, handle);
    });
    cleanupRun_ = std::move(run);
}

void CleanerStore::takeCleanupFeed(std::int64_t runID)
{
    if (!cleanupRun_ || cleanupRun_->id != runID)
        return;
    auto& run = *cleanupRun_;
    bool lookAgain = false;
    CleanupRunFeed::Taken taken = run.feed->take(lookAgain);
    auto progress = cleanupProgress_;
    if (taken.finishedItems > 0) {
        // Appended where they are: a copy of every outcome so far at each item cost a run of a
        // thousand items half a million copies.
        progress.reclaimedBytes += CleanupItemOutcome::freedBytes(taken.outcomes);
        cleanupOutcomes_.insert(cleanupOutcomes_.end(), std::make_move_iterator(taken.outcomes.begin()),
                                std::make_move_iterator(taken.outcomes.end()));
        notify(Field::cleanupOutcomes);
        progress.completedItems += taken.finishedItems;
        progress.currentItemBytes = 0;
        progress.currentItemFreedBytes = 0;
    }
    if (taken.current) {
        const CleanupCandidate& candidate = (*run.items)[*taken.current];
        progress.currentItemName = candidate.displayName;
        progress.currentItemBytes = candidate.allocatedBytes;
        progress.currentItemFreedBytes = 0;
    }
    // The scan's size bounds the figure: the item's outcome never claims more.
    if (taken.removal)
        progress.currentItemFreedBytes = std::clamp<std::int64_t>(taken.removal->bytes, 0, progress.currentItemBytes);
    setCleanupProgress(std::move(progress));
    if (taken.ended) {
        QStringList logs;
        if (taken.stoppedBeforeAnItem)
            logs.append(cancellationLine(int(run.items->size()) - cleanupProgress_.completedItems));
        const auto finished = std::exchange(cleanupRun_, nullptr);
        finishCleanup(finished->startedAt, finished->freeBefore, logs);
        return;
    }
    if (lookAgain)
        QTimer::singleShot(CleanupRunFeed::lookInterval, this, [this, runID] { takeCleanupFeed(runID); });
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
