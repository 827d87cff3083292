/*
 * Scans package-manager caches and turns what it finds into cleanup candidates and warnings. scan
 * takes the operation lock, has scanRows hand the table's rows to the sizing pool, then adds the
 * nvm versions and the Homebrew cleanup and sorts the result. For each row, scanRow checks that
 * the folder is in use and acceptable, has rowEntries measure it, and passes each entry through
 * the safety policy: an accepted entry becomes a candidate through rowCandidate, a refused one a
 * warning. The pnpm store differs in that its size is what a prune would free, counted during the
 * measuring walk.
 */
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheCleaner.h"

#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"

#include <QUuid>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <variant>
#include <string>

namespace {

using Mode = PackageManagerCacheSpec::Mode;
using Case = DeletionOperationContext::Case;

const QString& scanPhase()
{
    static const QString text = QStringLiteral("Checking package caches");
    return text;
}

CleanupCandidate rowCandidate(const CacheEntry& entry, const PackageManagerCacheSpec& row, const PreselectionEvidence& evidence)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::packageManagers;
    // Only in children mode does an entry stand for one item inside the row's folder, so only
    // there does it get its own title and date; otherwise the entry is the folder itself and
    // carries the row's title.
    c.displayName = row.mode == Mode::children ? PackageManagerCacheSpecs::entryTitle(row, entry.url.lastComponent()) : row.title;
    c.subtitle = entry.url.path();
    c.url = entry.url;
    c.allocatedBytes = entry.bytes;
    if (row.mode == Mode::children)
        c.modifiedAt = entry.modifiedAt;
    c.safety = row.safety;
    c.deletionMethod = row.mode == Mode::pnpmPrune ? DeletionMethod::cliPrune : DeletionMethod::trash;
    c.isSelectedByDefault = row.selectedByDefault;
    if (row.safety == SafetyLevel::caution)
        c.warningNote = QStringLiteral("Tools re-download this on next use.");
    // ~/.cache where it is not the caches folder holds what any program put there, a history or a
    // document as well as a download: what the judge finds there is what the note says.
    if (row.isDotCacheCatchAll()) {
        // This must come after the general caution note, because it replaces it; when the judge
        // has nothing to say, the earlier note stays.
        if (auto held = UserDataJudge::note(entry.url, evidence))
            c.warningNote = std::move(held);
    }
    c.cliAction = row.mode == Mode::pnpmPrune ? CliCleanupAction::pnpmStorePrune() : CliCleanupAction::none();
    CleanerSupport::takeMeasured(c, entry.footprint, entry.unreadable, entry.heldElsewhere,
                                 entry.sharedEstimated);
    return c;
}

// Counts, during the store's one measuring walk, what `pnpm store prune` frees: the store's files
// that no project links to (one name, the store's own), less the packages' index files
// (`*-index.json`), which stay while their package is used, and the store's folders, which the
// prune leaves. Nothing on another device counts. The walk's threads see entries at once.
class PrunableFiles final : public ListingWatch {
public:
    explicit PrunableFiles(dev_t device) : device_(device) {}

    // Called from several walking threads at once, so it changes nothing but the atomic sum. An
    // entry without stat data is left out, since neither its links nor its size are known. A file
    // with a link count of 2 is in use by a project and adds nothing.
    void saw(std::string_view, int, std::string_view name, mode_t type, const struct stat* st) override
    {
        if (st && S_ISREG(type) && st->st_dev == device_ && st->st_nlink == 1 && !name.ends_with("-index.json"))
            bytes_.fetch_add(ApfsSizeCalculator::allocatedBytes(*st), std::memory_order_relaxed);
    }
    // Required by the watch interface; a finished folder adds nothing to the sum.
    void listed(std::string_view, int) override {}

    // The total is complete only once the walk has returned, which is when measuredStore reads it.
    [[nodiscard]] std::int64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }

private:
    const dev_t device_;
    // Relaxed order is enough, because the sum guards no other data.
    std::atomic<std::int64_t> bytes_{0};
};

// The store measured, with what its prune frees in place of its size; a store that is not a folder
// frees nothing.
ApfsSizeCalculator::Measurement measuredStore(const FileURL& store, const ParallelDirectorySizeWalker::CancelCheck& cancelled)
{
    struct stat st {};
    // lstat does not follow links, so a store that is itself a symbolic link takes this branch: it
    // reports 0 bytes and passes on only what could not be read.
    if (::lstat(store.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ApfsSizeCalculator::Measurement measured = ApfsSizeCalculator::measure(store, cancelled);
        return {0, {}, std::move(measured.unreadable), 0};
    }
    PrunableFiles prunable(st.st_dev);
    // The measured size is dropped in favour of the watcher's count; only the list of unreadable
    // places is taken from the walk.
    ApfsSizeCalculator::Measurement measured =
        ParallelDirectorySizeWalker::measureWatched(store, std::uint64_t(st.st_dev), prunable, cancelled);
    return {prunable.bytes(), {}, std::move(measured.unreadable), 0};
}

// The row's folder as entries: the folder itself, or the children a listing keeps.
EntryScan rowEntries(const PackageManagerCacheSpec& row, const FileURL& folder, std::stop_token stop)
{
    const auto cancelled = [stop] { return stop.stop_requested(); };
    if (row.mode == Mode::children) {
        CacheEntryScanner::NameFilter excluding;
        if (row.isDotCacheCatchAll())
            excluding = [](const QString& name) { return PackageManagerCacheSpecs::isExcludedDotCache(name); };
        // Only the ~/.cache row filters names; with an empty filter, the scan is given nothing to
        // leave out.
        return CacheEntryScanner::scan(folder, true, excluding, {}, std::move(stop));
    }
    // The row's clean prunes: it offers what the prune frees, not the store's size.
    ApfsSizeCalculator::Measurement measured = row.mode == Mode::pnpmPrune ? measuredStore(folder, cancelled)
                                                                           : ApfsSizeCalculator::measure(folder, cancelled);
    // An empty folder is dropped only if everything in it could be read; otherwise it goes on, so
    // that its unreadable places become warnings. A pnpm store is not dropped here, even when a
    // prune would free 0 bytes.
    if (row.mode == Mode::whole && measured.unreadable.empty() && ApfsSizeCalculator::holdsNothing(folder, measured.bytes))
        return {};
    EntryScan scan;
    // The warnings must be made first, as the entry below takes the unreadable list by move.
    CacheEntryScanner::appendUnreadable({measured}, scan.warnings);
    scan.entries.push_back({folder, measured.bytes, std::nullopt, std::move(measured.footprint),
                            std::move(measured.unreadable), measured.heldElsewhere, measured.sharedEstimated});
    return scan;
}

// A missing resolver and one that throws a std::exception both count as "tool not found". An
// exception must not escape here, as this runs on a pool thread in the middle of a scan.
std::optional<FileURL> resolveQuietly(const PackageManagerCacheCleaner::ExecutableResolver& resolver)
{
    try {
        return resolver ? resolver() : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Ascending by Unicode scalar values of the composed texts: UTF-8 byte order is scalar order.
void sortByScalars(QStringList& texts)
{
    // The normalized forms serve only for comparing; the texts themselves stay as they are.
    // Comparing QStrings directly would go by UTF-16 units, where U+1F600 (starting with D83D)
    // sorts before U+FF01; in UTF-8 its first byte F0 comes after EF.
    std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C).toUtf8() < b.normalized(QString::NormalizationForm_C).toUtf8();
    });
}

} // namespace

// The default Trash is built from home_, not from the parameter, which has been moved from by
// then. This relies on home_ being declared before trash_, since members are initialized in the
// order of their declaration. An empty brewResolver becomes a function that finds nothing, so it
// can be called without a check.
PackageManagerCacheCleaner::PackageManagerCacheCleaner(FileURL homeDirectory, TrashFunction trash,
                                                       ExecutableResolver pnpmResolver, ExecutableResolver brewResolver,
                                                       HomebrewCleanupSupport::Runner brewRunner,
                                                       RunningPathsProvider runningPaths, ProcessRunFunction run,
                                                       PreselectionEvidenceSource evidence)
    : home_(std::move(homeDirectory)), trash_(trash ? std::move(trash) : GuardedRemoval::trashOf(home_)),
      pnpmResolver_(pnpmResolver ? std::move(pnpmResolver) : livePnpmResolver()),
      brewResolver_(brewResolver ? std::move(brewResolver) : [] { return std::optional<FileURL>(); }),
      brewRunner_(brewRunner ? std::move(brewRunner) : HomebrewCleanupSupport::liveRunner()),
      runningPaths_(runningPaths ? std::move(runningPaths) : liveRunningPaths()),
      run_(run ? std::move(run) : ProcessRunner::live()), evidence_(std::move(evidence))
{
}

// The time limit of 600 seconds gives a prune ten minutes.
PackageManagerCacheCleaner::PnpmPruneInvocation PackageManagerCacheCleaner::pnpmPruneInvocation(const FileURL& home)
{
    return {{QStringLiteral("store"), QStringLiteral("prune")},
            home,
            {{"COREPACK_ENABLE_DOWNLOAD_PROMPT", "0"}},
            std::chrono::seconds(600)};
}

PackageManagerCacheCleaner::ExecutableResolver PackageManagerCacheCleaner::livePnpmResolver()
{
    // The lookup runs when the resolver is called, not when it is made, so constructing a cleaner
    // does not wait for the login shell.
    return [] { return LoginShellPathResolver::shared().resolveCLI(QStringLiteral("pnpm")); };
}

PackageManagerCacheCleaner::RunningPathsProvider PackageManagerCacheCleaner::liveRunningPaths()
{
    return [] { return RunningProcessInspector::captureExecutablePaths(); };
}

FileURL PackageManagerCacheCleaner::homebrewCacheFolder(const FileURL& home)
{
    return BasePlaceRule::livePlaces(home).homebrewCache();
}

// Tries the two error types that carry their own wording for the user; any other exception gives
// its what() text, read as UTF-8.
QString PackageManagerCacheCleaner::describe(const std::exception& error)
{
    if (const auto* refusal = dynamic_cast<const SafetyViolationError*>(&error))
        return refusal->errorDescription();
    if (const auto* failure = dynamic_cast<const ProcessRunnerError*>(&error))
        return failure->errorDescription();
    return QString::fromUtf8(error.what());
}

std::optional<QString> PackageManagerCacheCleaner::cliPruneRefusal(const FileURL& url) const
{
    // The guard reports a refusal by throwing, so returning normally means that the target was
    // accepted. The context is the one scanRow uses for the pnpm row, so both apply the policy for
    // a tool's prune.
    try {
        SafetyPolicyGuard::validateDeletionTarget(url, DeletionOperationContext::of(Case::cliPrune), home_,
                                                  CleanerSupport::systemRoot(), {});
    } catch (const std::exception& error) {
        return describe(error);
    }
    return std::nullopt;
}

// --- Scan ----------------------------------------------------------------------------------------

CleanupCategorySummary PackageManagerCacheCleaner::scan(const ScanProgressHandler& onProgress, std::stop_token stop)
{
    // Held for the whole scan, including the calls to onProgress: a handler that started a scan on
    // the same object and waited for it would never return.
    std::lock_guard lock(mutex_);
    const int total = int(PackageManagerCacheSpecs::all().size());
    if (onProgress)
        onProgress(ScanProgressUpdate{scanPhase(), std::nullopt, 0, total, 0, 0.05});

    CleanupCategorySummary summary{CleanupCategoryKind::packageManagers, QStringLiteral("Package Manager Caches"), {}, {}};
    for (RowResult& row : scanRows(onProgress, stop)) {
        CleanerSupport::appendMoved(summary.candidates, std::move(row.candidates));
        summary.warnings += row.warnings;
    }
    Found nvm = scanNvmVersions(stop);
    CleanerSupport::appendMoved(summary.candidates, std::move(nvm.candidates));
    summary.warnings += nvm.warnings;
    // Homebrew writes its warnings straight into the summary, whereas the rows and nvm return
    // theirs for appending.
    if (auto brew = scanHomebrewCleanup(summary.warnings, stop))
        summary.candidates.push_back(std::move(*brew));

    // Sorting waits until all sources are in, so candidates from the rows, nvm and Homebrew are
    // ranked together by size rather than by source.
    CleanerSupport::sortLargestFirst(summary.candidates);
    sortByScalars(summary.warnings);
    return summary;
}

std::vector<PackageManagerCacheCleaner::RowResult> PackageManagerCacheCleaner::scanRows(const ScanProgressHandler& onProgress,
                                                                                        std::stop_token stop) const
{
    const auto& rows = PackageManagerCacheSpecs::all();
    const int total = int(rows.size());
    // Resolved once, so that all rows of a scan are judged against the same locations.
    const PlatformLocations places = BasePlaceRule::livePlaces(home_);
    // Only the row of ~/.cache, where it is not the caches folder, asks the judge.
    const bool judges = std::any_of(rows.begin(), rows.end(), [&places](const PackageManagerCacheSpec& row) {
        return row.isDotCacheCatchAll() && row.isActive(places);
    });
    // Gathering is skipped when no active row needs the evidence; the rows then receive an empty
    // one, which rowCandidate does not consult.
    const PreselectionEvidence evidence = judges ? PreselectionEvidenceSources::gathered(evidence_, places) : PreselectionEvidence{};
    std::mutex mutex;
    std::vector<std::optional<RowResult>> byRow(rows.size());
    int completed = 0;
    std::int64_t found = 0;
    // Rows are taken by whichever worker is free and reported in the order they finish, but kept in
    // the table's order, so that caches of equal size keep one order from scan to scan.
    SizingWorkerPool::shared().forEachIndex<std::monostate>(rows.size(), [&](size_t index, std::monostate&) {
        // The slow measuring happens before the lock is taken, so rows are measured side by side
        // and wait for each other only to report.
        RowResult result = scanRow(rows[index], places, pnpmResolver_, evidence, stop);
        const std::lock_guard reporting(mutex);
        found += allocatedBytesOf(result.candidates);
        // Copied first, because the next line moves the result away while the handler still needs
        // the title.
        const QString title = result.title;
        byRow[index] = std::move(result);
        ++completed;
        if (onProgress) {
            // Rows fill the bar up to 0.85: with 20 rows, the tenth to finish reports 0.425 and
            // the last 0.85. The nvm and Homebrew steps that follow are not given the handler.
            const double progress = std::min(double(completed) / double(std::max(total, 1)) * 0.85, 0.85);
            onProgress(ScanProgressUpdate{scanPhase(), title, completed, total, found, progress});
        }
    });
    std::vector<RowResult> finished;
    finished.reserve(rows.size());
    // A slot that never got a result is passed over; the others keep the order of the table.
    for (std::optional<RowResult>& row : byRow) {
        if (row)
            finished.push_back(std::move(*row));
    }
    return finished;
}

PackageManagerCacheCleaner::RowResult PackageManagerCacheCleaner::scanRow(const PackageManagerCacheSpec& row,
                                                                          const PlatformLocations& places,
                                                                          const ExecutableResolver& pnpmResolver,
                                                                          const PreselectionEvidence& evidence,
                                                                          std::stop_token stop)
{
    RowResult result{row.title, {}, {}};
    const FileURL folder = row.folder(places);
    struct stat st {};
    // A row that does not apply, or whose folder does not exist, gives neither candidate nor
    // warning. stat follows links, so a dangling link counts as absent too.
    if (!row.isActive(places) || ::stat(folder.c_str(), &st) != 0)
        return result;
    // A tool's cache in a caches folder the safety rules refuse (a personal folder) is not looked at.
    if (auto refusal = places.refusalAround(folder)) {
        result.warnings << *refusal;
        return result;
    }
    // Checked before measuring, so a store that could not be pruned anyway costs no walk.
    if (row.mode == Mode::pnpmPrune && !resolveQuietly(pnpmResolver)) {
        result.warnings << QStringLiteral("pnpm store found but pnpm is not installed; the store is left untouched.");
        return result;
    }
    const EntryScan listing = rowEntries(row, folder, std::move(stop));
    result.warnings = listing.warnings;
    // What the evidence could not learn is reported only with the row whose notes depend on it.
    if (row.isDotCacheCatchAll())
        result.warnings += evidence.unheard;
    // A prune is judged as the tool's own action, other rows as the removal of a cache, so the
    // policy can answer differently for the two.
    const auto context = DeletionOperationContext::of(row.mode == Mode::pnpmPrune ? Case::cliPrune : Case::packageManagerCache);
    const SafetyPolicyGuard guard(context, places, FileURL::fromPath(QStringLiteral("/")), {});
    ValidatedPathWalker::FolderChain folders;
    for (const CacheEntry& entry : listing.entries) {
        // One folder chain serves all entries of the row, which lie in or are the same folder. A
        // refused entry costs only itself: its reason becomes a warning and the loop goes on.
        if (auto refusal = CleanerSupport::scanRefusal(guard, entry.url, &folders))
            result.warnings << *refusal;
        else
            result.candidates.push_back(rowCandidate(entry, row, evidence));
    }
    return result;
}
