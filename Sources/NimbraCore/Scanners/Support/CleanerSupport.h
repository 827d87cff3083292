#pragma once

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Safety/ScanRefusals.h"
#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Cleanup/DeletionOperationContext.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"
#include "NimbraCore/Models/Files/UnreadableFolder.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class CleanupRunShare;

// The pieces the general cleaners share: running-process merging, scan-time validation, ordering,
// progress of one scan phase and the item-by-item clean loop. Stateless; any thread.
namespace CleanerSupport {

// The snapshot with its executable paths united with those of every running process when merge
// is true; otherwise, or when the snapshot already holds the process table, the snapshot unchanged.
[[nodiscard]] RunningAppsSnapshot withLiveProcesses(const RunningAppsSnapshot& snapshot, bool merge,
                                                    const RunningProcessInspector::Enumerator& processes);

// One part of what running processes hold (OpenFileTable::Holdings): from the scan's shared
// reading when the snapshot has one, else from the step's own reading.
[[nodiscard]] std::vector<FileURL> heldByProcesses(const RunningAppsSnapshot& snapshot,
                                                   std::vector<FileURL> OpenFileTable::Holdings::*part,
                                                   const std::function<std::vector<FileURL>()>& ownReading);

// Why a scan leaves out an entry: the safety policy's refusal, if any.
using ScanRefusals::scanRefusal;

// The root folder "/", which the cleaners' guards are anchored at.
[[nodiscard]] const FileURL& systemRoot();

// Whether the entry itself (a final link not followed) is a folder.
[[nodiscard]] bool isRealFolder(const FileURL& url);
// The last modification of the entry itself (a final link not followed); none when unreadable.
[[nodiscard]] std::optional<QDateTime> modifiedDate(const FileURL& url);
// The last modification an examination of an entry found, as a time in `spec`.
[[nodiscard]] QDateTime modificationTime(const struct stat& st, Qt::TimeSpec spec = Qt::LocalTime);

// The texts of a place that could not be read, which every cleaner's summary gives.
using UnreadableText::cannotRead;
using UnreadableText::isUnreadableWarning;
using UnreadableText::sizeUnknownNote;

// Gives the candidate what its measurement found besides its size: the footprint, and on lines
// after the cleaner's own note (or as the note) the note of the space other names or files keep
// (FreedSpace::heldElsewhereNote, saying so where the shared part is an estimate), then the
// size-unknown note.
void takeMeasured(CleanupCandidate& candidate, FileFootprint footprint, const std::vector<UnreadableFolder>& unreadable,
                  std::int64_t heldElsewhere = 0, bool sharedEstimated = false);
void takeMeasured(CleanupCandidate& candidate, const ApfsSizeCalculator::Measurement& measured);
// `replacement` as a finding's note in place of `note`, with the size-unknown line takeMeasured
// added to `note`, if any, after it.
[[nodiscard]] QString replacedNote(const std::optional<QString>& note, const QString& replacement);

// Largest first; candidates of equal size keep their order.
void sortLargestFirst(std::vector<CleanupCandidate>& candidates);

// Whether the candidate is removed by its path (moved to the Trash, deleted, or cleaned in place by
// cargo), rather than by a tool that picks what to remove itself (simulators, brew, pnpm, the
// container runtimes, the aged-entry prunes, which choose their entries when they run).
[[nodiscard]] bool isRemovedByPath(const CleanupCandidate& candidate);
// Records, for every candidate removed by its path that has no identity yet, the entry its path
// names now (as ItemIdentityReading::ofEntry reads it, through its folder opened once for all the findings
// in it, on the shared sizing pool); one that cannot be examined keeps none. Run as a scan's
// findings are handed over, so the identity is that of the item the user then reviews.
void recordIdentities(std::vector<CleanupCandidate>& candidates);

// Moves every element of `from` to the end of `to`, in order.
template <class T>
void appendMoved(std::vector<T>& to, std::vector<T>&& from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Whether the item is still the entry the scan found and judged, unchanged since: its identity
// was recorded and reads the same now, and its own modification time is no later than the scan
// saw (a folder's time moves on when an entry is made, removed or renamed in it). A removal need
// not judge such an item again; one without a recorded identity, or whose entry or time changed,
// is judged again.
[[nodiscard]] bool isUnchangedSinceScan(const CleanupCandidate& item);

[[nodiscard]] CleanupItemOutcome skipped(const CleanupCandidate& item, const QString& message);

// GuardedRemoval::remove of the item from the root folder, its permissions left as they are: under
// the run's safety rules for `home` where there is a run (CleanupRunShare::safetyRules), else under
// rules read for this item.
[[nodiscard]] CleanupItemOutcome removeGuarded(CleanupRunShare* run, const CleanupCandidate& item,
                                               const DeletionOperationContext& context, const FileURL& home,
                                               const QSet<QString>& runningExecutablePaths, bool permanently,
                                               const TrashFunction& trash, const RemovalWatch& watch);

// The outcome of an item whose tool run was ended because the cleanup was cancelled: "Cancelled: "
// + tool + " was stopped before it finished.", failed when the tool may have changed something
// already, skipped when it only looked. Never a success, whatever the tool had done.
[[nodiscard]] CleanupItemOutcome cancelledTool(const CleanupCandidate& item, const QString& tool, OutcomeStatus status);

// The part of a clean that decides one item, given the fresh snapshot (its paths already merged).
using ItemCleaner = std::function<CleanupItemOutcome(const CleanupCandidate& item, const RunningAppsSnapshot& fresh)>;

// Works through the items in order, taking a fresh snapshot from the provider (an empty one when
// there is no provider) before each. Once stop is requested no further item is started: the
// outcomes so far are returned and later items get none.
[[nodiscard]] std::vector<CleanupItemOutcome> cleanEach(const std::vector<CleanupCandidate>& items,
                                                        const RunningAppsProvider& provider, bool merge,
                                                        const RunningProcessInspector::Enumerator& processes,
                                                        std::stop_token stop, const ItemCleaner& cleanOne);

// Progress of one scan phase: an opening update delivered straight to the handler, then one update
// per measured item through a throttle of its own (forced for the first and the last item). Items
// may be reported from several threads at once. Does nothing without a handler.
class PhaseProgress {
public:
    PhaseProgress(QString phase, ScanProgressHandler handler);

    void open(std::int64_t foundBytes, double progress) const;
    void item(const FileURL& url, int completed, int total, std::int64_t foundBytes, double progress) const;

private:
    QString phase_;
    ScanProgressHandler handler_;
    std::shared_ptr<ScanProgressThrottle> throttle_;
};

} // namespace CleanerSupport
