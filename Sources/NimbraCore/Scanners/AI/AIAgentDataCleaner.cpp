/*
 * Finds data that AI coding agents leave under one home folder and removes the items handed back
 * for cleaning. A scan runs the collectors, which only name paths, then measures and safety-checks
 * those paths before offering them. Two kinds of candidate result: plain ones, whose own path is
 * removed, and aged ones, whose path is a history folder and whose prune action limits the removal
 * to old entries inside it. A clean does not rely on the scan's checks; cleanOne repeats them for
 * each item and picks the removal route. Scan and clean hold the same mutex, so they cannot
 * overlap on one object.
 */
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

using Case = DeletionOperationContext::Case;

QString agentsTitle()
{
    return QStringLiteral("AI Agents & Workspaces");
}

// Uses lstat, so a symbolic link gives its own date and not that of its target; an entry that
// cannot be read gives none.
std::optional<QDateTime> contentModificationDate(const FileURL& url)
{
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0)
        return std::nullopt;
    return CleanerSupport::modificationTime(st, Qt::UTC);
}

// The defaults shared by plain and aged candidates: caution, trash, and not preselected, so agent
// data goes only after an explicit choice. The prune action is not set here;
// measureAndValidateAged adds it.
CleanupCandidate agentCandidate(const QString& displayName, const QString& subtitle, const FileURL& url,
                                std::int64_t bytes, const QString& note)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::aiAgentData;
    c.displayName = displayName;
    c.subtitle = subtitle;
    c.url = url;
    c.allocatedBytes = bytes;
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = false;
    c.warningNote = note;
    return c;
}

} // namespace

// An empty clock, retention reader or status checker is replaced by a working default, so the
// methods can call all three without testing them. The process enumerator is stored as given.
AIAgentDataCleaner::AIAgentDataCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses, Clock now,
                                       RetentionReader retentionDays, WorktreeStatusChecker worktreeStatusChecker,
                                       RunningProcessInspector::Enumerator processes)
    : home_(std::move(homeDirectory)), trash_(std::move(trash)), mergesLiveProcesses_(mergesLiveProcesses),
      now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      retentionDays_(retentionDays ? std::move(retentionDays)
                                   : RetentionReader([] { return AIAgentDataSpecs::defaultSessionRetentionDays; })),
      worktreeStatusChecker_(worktreeStatusChecker ? std::move(worktreeStatusChecker)
                                                   : WorktreeStatusChecker(&AIAgentDataCleaner::liveWorktreeStatus)),
      processes_(std::move(processes))
{
}

RunningAppsSnapshot AIAgentDataCleaner::merged(const RunningAppsSnapshot& snapshot) const
{
    return CleanerSupport::withLiveProcesses(snapshot, mergesLiveProcesses_, processes_);
}

// Without a provider the snapshot starts empty, but it still passes through merged, so live
// processes can be added when that is enabled.
RunningAppsSnapshot AIAgentDataCleaner::freshSnapshot(const RunningAppsProvider& processProvider) const
{
    return merged(processProvider ? processProvider() : RunningAppsSnapshot{});
}

void AIAgentDataCleaner::progress(const ScanProgressHandler& onProgress, const char* phase, double fraction,
                                  const std::vector<CleanupCandidate>& found) const
{
    if (onProgress)
        onProgress({QString::fromLatin1(phase), std::nullopt, 0, std::nullopt, allocatedBytesOf(found), fraction});
}

// Takes the running applications and the cutoff once, so every agent in this scan is judged
// against the same moment. The collectors add paths, the measure steps turn them into candidates,
// and refusals end up in the warnings.
CleanupCategorySummary AIAgentDataCleaner::scan(const RunningAppsSnapshot& activeProcesses,
                                                const ScanProgressHandler& onProgress, std::stop_token stop)
{
    const std::lock_guard lock(operationMutex_);
    const RunningAppsSnapshot snapshot = merged(activeProcesses);
    const QSet<QString>& running = snapshot.executablePaths;
    // A setting of zero or less is raised to one day, so the cutoff is at least a day before now.
    // With 30 days it lies 30 × 86400 = 2,592,000 seconds back.
    const int days = std::max(retentionDays_(), 1);
    const QDateTime cutoff = now_().addSecs(-qint64(days) * secondsPerDay);

    std::vector<CleanupCandidate> candidates;
    QStringList warnings;

    progress(onProgress, "Scanning Orca workspaces", 0.05, candidates);
    OrcaFindings orca = collectOrcaSpecs(warnings, stop);
    CleanerSupport::appendMoved(candidates, measureAndValidate(orca.specs, running, warnings));
    // A worktree that holds work, or whose state is unknown, is not offered whole; only the build
    // output inside it is looked at.
    if (!orca.dirtyWorktrees.empty()) {
        progress(onProgress, "Scanning Orca build artifacts", 0.18, candidates);
        CleanerSupport::appendMoved(candidates, scanDirtyOrcaArtifacts(orca.dirtyWorktrees, running, warnings, stop));
    }

    // Both spec lists of one agent go through here: plain entries are measured one by one, aged
    // buckets as a group each.
    const auto takeFindings = [&](AgentFindings found) {
        CleanerSupport::appendMoved(candidates, measureAndValidate(found.specs, running, warnings));
        CleanerSupport::appendMoved(candidates, measureAndValidateAged(found.aged, running, warnings));
    };
    progress(onProgress, "Scanning Antigravity history", 0.3, candidates);
    takeFindings(collectAntigravitySpecs(snapshot, days, cutoff));
    progress(onProgress, "Scanning Codex data", 0.55, candidates);
    takeFindings(collectCodexSpecs(snapshot, days, cutoff, warnings));
    progress(onProgress, "Scanning Claude Code history", 0.78, candidates);
    takeFindings(collectClaudeSpecs(snapshot, days, cutoff));

    CleanerSupport::sortLargestFirst(candidates);
    return {CleanupCategoryKind::aiAgentData, agentsTitle(), std::move(candidates), warnings};
}

// Turns plain specs into candidates, dropping those that hold nothing and those the safety guard
// refuses. Only a refusal leaves a warning.
std::vector<CleanupCandidate> AIAgentDataCleaner::measureAndValidate(const std::vector<CandidateSpec>& specs,
                                                                     const QSet<QString>& running,
                                                                     QStringList& warnings) const
{
    if (specs.empty())
        return {};
    std::vector<FileURL> urls;
    urls.reserve(specs.size());
    for (const CandidateSpec& spec : specs)
        urls.push_back(spec.url);
    // The measurements are read by index below, so measured[i] must belong to specs[i]; the URL
    // list is built in the same order for that reason.
    const std::vector<ApfsSizeCalculator::Measurement> measured = CacheEntryScanner::measureEach(urls);
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::aiAgentData), home_, CleanerSupport::systemRoot(), running);

    std::vector<CleanupCandidate> candidates;
    std::vector<ApfsSizeCalculator::Measurement> offered;
    ValidatedPathWalker::FolderChain folders;
    for (size_t i = 0; i < specs.size(); ++i) {
        const ApfsSizeCalculator::Measurement& each = measured[i];
        // An entry is passed over as empty only if all of it could be read. With unreadable parts
        // a size of zero proves nothing, so the entry goes on to the safety check.
        if (each.unreadable.empty() && ApfsSizeCalculator::holdsNothing(specs[i].url, each.bytes))
            continue;
        if (auto refusal = CleanerSupport::scanRefusal(guard, specs[i].url, &folders)) {
            warnings.append(*refusal);
            continue;
        }
        CleanupCandidate c =
            agentCandidate(specs[i].displayName, specs[i].url.path(), specs[i].url, each.bytes, specs[i].note);
        c.modifiedAt = contentModificationDate(specs[i].url);
        CleanerSupport::takeMeasured(c, each);
        candidates.push_back(std::move(c));
        // Kept beside the candidates so that unreadable parts are reported only for entries that
        // are really offered.
        offered.push_back(each);
    }
    CacheEntryScanner::appendUnreadable(offered, warnings);
    return candidates;
}

// Makes at most one candidate per bucket. Each aged entry is checked on its own, so a refused
// entry adds a warning and leaves the others in the bucket.
std::vector<CleanupCandidate> AIAgentDataCleaner::measureAndValidateAged(const std::vector<AgedBucketSpec>& buckets,
                                                                         const QSet<QString>& running,
                                                                         QStringList& warnings) const
{
    if (buckets.empty())
        return {};
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::aiAgentData), home_, CleanerSupport::systemRoot(), running);
    std::vector<CleanupCandidate> candidates;
    ValidatedPathWalker::FolderChain folders;
    for (const AgedBucketSpec& bucket : buckets) {
        std::vector<FileURL> kept;
        for (const FileURL& url : bucket.agedURLs) {
            if (auto refusal = CleanerSupport::scanRefusal(guard, url, &folders))
                warnings.append(*refusal);
            else
                kept.push_back(url);
        }
        if (kept.empty())
            continue;
        // The aged entries are removed together, so a file named in two of them counts once.
        const ApfsSizeCalculator::Measurement measured = ApfsSizeCalculator::together(CacheEntryScanner::measureEach(kept));
        if (measured.bytes <= 0)
            continue;
        // The URL is the whole history folder, while the bytes cover only the aged entries that
        // passed the check.
        CleanupCandidate c = agentCandidate(bucket.displayName, bucket.subtitle, bucket.rootURL, measured.bytes, bucket.note);
        // This action is what protects the recent sessions: cleanOne branches on it, and without
        // it the candidate would take the plain route, which targets the entire folder. The cutoff
        // travels along so that the clean cannot go past what the scan showed.
        c.cliAction = CliCleanupAction::pruneAgedEntries(bucket.days, bucket.cutoff);
        CleanerSupport::takeMeasured(c, measured);
        candidates.push_back(std::move(c));
        CacheEntryScanner::appendUnreadable({measured}, warnings);
    }
    return candidates;
}

std::vector<CleanupItemOutcome> AIAgentDataCleaner::clean(const std::vector<CleanupCandidate>& items,
                                                          bool permanentlyDelete,
                                                          const RunningAppsProvider& processProvider,
                                                          std::stop_token stop, const RemovalWatch& watch)
{
    const std::lock_guard lock(operationMutex_);
    // The closing slash limits the match to paths below the workspaces folder; a sibling such as
    // "workspaces-old" does not match.
    const QString orcaPrefix =
        SafetyBlocklistRules::canonicalPathKey(home_.appending(QStringLiteral("orca/workspaces"))) + QLatin1Char('/');
    std::vector<CleanupItemOutcome> outcomes;
    for (const CleanupCandidate& item : items) {
        // Stop is looked at between items, so outcomes already gathered are still returned.
        if (stop.stop_requested())
            break;
        outcomes.push_back(cleanOne(item, permanentlyDelete, processProvider, orcaPrefix, stop, watch));
    }
    return outcomes;
}

// Picks the removal route for one item. The order matters: pruning comes first because it makes
// its own checks per entry, then the owning agent and the release are checked, and the most
// specific Orca case goes before the general one.
CleanupItemOutcome AIAgentDataCleaner::cleanOne(const CleanupCandidate& item, bool permanentlyDelete,
                                                const RunningAppsProvider& processProvider, const QString& orcaPrefix,
                                                std::stop_token stop, const RemovalWatch& watch)
{
    const RunningAppsSnapshot snapshot = freshSnapshot(processProvider);
    if (item.cliAction.kind() == CliCleanupAction::Case::pruneAgedEntries)
        return pruneAgedEntries(item, item.cliAction.olderThanDays(), item.cliAction.cutoff(), processProvider,
                                permanentlyDelete, stop, watch);
    if (auto refusal = AIAgentDataSpecs::activeSkipMessage(item.url, home_, snapshot))
        return CleanerSupport::skipped(item, *refusal);
    // The current release may have changed since the scan, so a Codex release is removed only if
    // it still counts as superseded now.
    if (AIAgentDataSpecs::ownerTool(item.url, home_) == AIAgentDataSpecs::OwnerTool::codexRelease
        && !AIAgentDataSpecs::isSupersededCodexRelease(item.url, home_))
        return CleanerSupport::skipped(item,
                                       QStringLiteral("Release is active or cannot be verified against current symlink."));
    // Must come before the prefix test, which paths inside a worktree also pass. For example,
    // <repository>/<worktree>/build is handled here as build output, while <repository>/<worktree>
    // itself falls through to the git check.
    if (const auto worktree = enclosingOrcaWorktree(item.url))
        return cleanOrcaBuildArtifact(item, *worktree, snapshot, permanentlyDelete, stop, watch);
    if (SafetyBlocklistRules::canonicalPathKey(item.url).startsWith(orcaPrefix)) {
        const WorktreeGitState state = worktreeStatusChecker_(item.url, stop);
        // Tested before the state, because a stopped check answers unknown and would otherwise be
        // reported as uncommitted changes.
        if (stop.stop_requested())
            return CleanerSupport::cancelledTool(item, QStringLiteral("git status"), OutcomeStatus::skipped);
        if (state != WorktreeGitState::clean())
            return CleanerSupport::skipped(
                item, QStringLiteral("Worktree has uncommitted changes or git status could not be verified."));
        // The git check can take a while, so the running applications are read again instead of
        // using the snapshot taken before it.
        return removeValidated(item, freshSnapshot(processProvider).executablePaths, permanentlyDelete, watch);
    }
    return removeValidated(item, snapshot.executablePaths, permanentlyDelete, watch);
}

// The last step of the plain route. The path is checked against the running set passed in, so
// callers should hand over their newest snapshot.
CleanupItemOutcome AIAgentDataCleaner::removeValidated(const CleanupCandidate& item, const QSet<QString>& running,
                                                       bool permanentlyDelete, const RemovalWatch& watch) const
{
    return GuardedRemoval::remove(item, DeletionOperationContext::of(Case::aiAgentData), home_, CleanerSupport::systemRoot(), running,
                                  permanentlyDelete, trash_, false, {}, watch);
}
