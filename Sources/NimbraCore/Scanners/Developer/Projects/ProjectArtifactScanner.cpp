/*
 * Finds the project artifacts below the given roots and turns them into cleanup candidates with
 * sizes, notes and warnings. A depth-first walk gathers the folders, repeats and folders refused
 * by the safety policy are taken out, and the rest are measured and sorted. The stages run one
 * after another, and a cancelled scan returns no candidates and no warnings rather than a partial
 * list. Pool threads help with listing and checking, but results are taken in walk order or stored
 * by index, so their timing does not change what is kept.
 */
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactScanner.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"
#include "NimbraCore/Models/Scanning/ScanCancellationFlag.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Developer/Projects/DiscoveredArtifact.h"
#include "NimbraCore/Scanners/Support/FolderPrefetch.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectFolderLister.h"

#include <QHash>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

using CancelCheck = std::function<bool()>;
using Ecosystem = DiscoveredArtifact::Ecosystem;

struct ScanResult {
    std::vector<CleanupCandidate> candidates;
    QStringList warnings;
};

const QString& artifactsTitle()
{
    static const QString text = QStringLiteral("Project Artifacts");
    return text;
}

const QString& measuringArtifactsPhase()
{
    static const QString text = QStringLiteral("Measuring artifacts");
    return text;
}

QString projectDisplayName(const DiscoveredArtifact& artifact)
{
    return artifact.projectRoot.lastComponent() + QStringLiteral(" / ") + artifact.label;
}

// An error that means the folder is gone (or is no longer a folder) since its parent was listed.
bool vanished(int error)
{
    // ELOOP is what opening a path without following links gives when a link has taken the
    // folder's place.
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

using ProjectFolderPrefetch = FolderPrefetch<ProjectFolderLister>;
using ProjectSlotRef = ProjectFolderPrefetch::SlotRef;

// The walk of the scan roots, depth first, each folder's children in ascending text order. It runs
// on the calling thread and takes in the folders one by one in that order, so what it finds, and
// in which order, never depends on the pool threads that list folders ahead of it.
class Walker {
public:
    Walker(const FileURL& home, const CancelCheck& isCancelled, const ScanProgressHandler& onProgress)
        : home_(home), isCancelled_(isCancelled), onProgress_(onProgress)
    {
    }

    // False when the walk was cancelled.
    bool run(const std::vector<FileURL>& roots, const std::stop_token& stop)
    {
        // Registered for the length of the walk, so a stop request reaches the prefetch at once
        // instead of waiting for the next poll of isCancelled_. Its destructor waits for a
        // callback running on another thread, so prefetch_ is not touched by it after run()
        // returns.
        const std::stop_callback stopListing(stop, [this] { prefetch_.stop(); });
        return prefetch_.runWithHelpers([&] { return walkFrom(roots); });
    }

    std::vector<DiscoveredArtifact> takeArtifacts() { return std::move(artifacts_); }
    [[nodiscard]] const QStringList& warnings() const { return warnings_; }

private:
    bool walkFrom(const std::vector<FileURL>& roots);
    std::optional<std::vector<ProjectSlotRef>> visit(const ProjectSlotRef& slot);
    void reportProgress(const FileURL& folder);

    // These three are references to the caller's objects, which must outlive the walker, as they
    // do in scanRoots.
    const FileURL& home_;
    const CancelCheck& isCancelled_;
    const ScanProgressHandler& onProgress_;
    ScanProgressThrottle throttle_;
    ProjectFolderPrefetch prefetch_;
    int visitedDirectories_ = 0;
    std::vector<DiscoveredArtifact> artifacts_;
    QStringList warnings_;
};

bool Walker::walkFrom(const std::vector<FileURL>& roots)
{
    std::vector<ProjectFolderLister::Folder> seeds;
    // Seeds are laid out like the result of visit(), with the first to be walked last. Roots
    // Documents, Desktop are therefore pushed as Desktop, Documents, and Documents is walked
    // first. A root that is missing or is a link is left out without a warning.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        struct stat st {};
        if (::lstat(root->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            seeds.push_back(ProjectFolderLister::root(*root, st));
    }
    return prefetch_.walkDepthFirst(seeds, isCancelled_, [this](const ProjectSlotRef& slot) { return visit(slot); });
}

// The subfolders to go on to, the first name last, or nothing when the walk was cancelled while
// taking in the folder's listing.
std::optional<std::vector<ProjectSlotRef>> Walker::visit(const ProjectSlotRef& slot)
{
    ProjectFolderPrefetch::Taken taken = prefetch_.take(slot);
    ProjectFolderLister::Listing& listing = taken.listing;
    // Tested before anything is counted or kept, because a stopped listing may be incomplete.
    if (listing.stopped)
        return std::nullopt;
    // An empty list means that nothing below this folder is visited while the walk goes on
    // elsewhere; std::nullopt would end the whole walk. An SDK folder is not counted as visited
    // either.
    if (listing.flutterSdk)
        return std::vector<ProjectSlotRef>{};
    ++visitedDirectories_;
    reportProgress(slot->folder.url);
    if (listing.error != 0) {
        // A folder that disappeared after its parent was listed is ordinary during a scan and
        // stays silent; other errors, such as a denied permission, become a warning. In both cases
        // the walk continues.
        if (!vanished(listing.error))
            warnings_.append(CleanerSupport::cannotRead(slot->folder.url, listing.error));
        return std::vector<ProjectSlotRef>{};
    }
    artifacts_.insert(artifacts_.end(), std::make_move_iterator(listing.artifacts.begin()),
                      std::make_move_iterator(listing.artifacts.end()));
    return std::move(taken.subfolders);
}

void Walker::reportProgress(const FileURL& folder)
{
    if (!onProgress_)
        return;
    throttle_.emit(visitedDirectories_, visitedDirectories_ == 1, [&] {
        // The number of folders is not known in advance, so the bar rises by count and then holds:
        // 0.051 after 1 folder, 0.20 after 150, and 0.35 from 300 on. Measuring takes over at
        // 0.35.
        const double progress = std::min(double(visitedDirectories_) / 300.0 * 0.3 + 0.05, 0.35);
        onProgress_({QStringLiteral("Scanning folders"), ScanPathFormatter::compact(folder, home_), visitedDirectories_,
                     std::nullopt, 0, progress});
    });
}

// What tells two found folders apart: (device, inode) while the folder can be examined, otherwise
// its canonical key, so a folder reached through two roots counts once while distinct folders whose
// names differ only in case stay distinct.
std::string identityOf(const FileURL& url)
{
    struct stat st {};
    // The "id:" and "key:" prefixes keep an inode identity from ever equalling a path key.
    if (::lstat(url.c_str(), &st) == 0)
        return "id:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    return "key:" + SafetyBlocklistRules::canonicalPathKey(url).toStdString();
}

// The artifacts the safety policy accepts, each folder once, in discovery order; refusals become
// warnings. Empty when cancelled.
std::vector<DiscoveredArtifact> validatedArtifacts(std::vector<DiscoveredArtifact> found, const std::vector<FileURL>& roots,
                                                   const FileURL& home, const CancelCheck& isCancelled,
                                                   QStringList& warnings)
{
    const SafetyPolicyGuard guard(DeletionOperationContext::projectArtifact(roots), home, FileURL::fromPath(QStringLiteral("/")),
                                  {});
    // Examined and judged on the sizing pool's threads, each with its own chain of folders (the
    // measuring waits for this); the first of each folder is kept, in discovery order.
    SizingWorkerPool& pool = SizingWorkerPool::shared();
    // Sized before the pool starts, so each index writes only its own string and no lock is
    // needed.
    std::vector<std::string> identities(found.size());
    pool.forEachIndex<std::monostate>(found.size(), [&](size_t i, std::monostate&) {
        if (!isCancelled())
            identities[i] = identityOf(found[i].url);
    });
    // Entries passed over after a cancel still hold an empty identity and would look like repeats
    // of one another, so the function must leave before comparing them.
    if (isCancelled())
        return {};
    std::set<std::string> seen;
    // Neighbouring elements of a std::vector<bool> share storage, so concurrent writes would race.
    // It is filled on this thread alone and only read by the pool afterwards.
    std::vector<bool> first(found.size());
    // With the roots Documents and Documents/app, the same target folder is found twice; insert()
    // returns true for the first find and false for the second.
    for (size_t i = 0; i < found.size(); ++i)
        first[i] = seen.insert(identities[i]).second;
    std::vector<std::optional<QString>> refusals(found.size());
    pool.forEachIndex<ValidatedPathWalker::FolderChain>(found.size(), [&](size_t i, ValidatedPathWalker::FolderChain& folders) {
        if (first[i] && !isCancelled())
            refusals[i] = CleanerSupport::scanRefusal(guard, found[i].url, &folders);
    });
    // An entry skipped because of a cancel has no refusal and would read as accepted in the loop
    // below, so this test has to come before it.
    if (isCancelled())
        return {};
    std::vector<DiscoveredArtifact> kept;
    for (size_t i = 0; i < found.size(); ++i) {
        if (!first[i])
            continue;
        if (refusals[i])
            warnings.append(*refusals[i]);
        else
            kept.push_back(std::move(found[i]));
    }
    return kept;
}

std::vector<ApfsSizeCalculator::Measurement> measuredArtifacts(const std::vector<DiscoveredArtifact>& kept,
                                                               const CancelCheck& isCancelled,
                                                               const ScanProgressHandler& onProgress)
{
    std::vector<FileURL> urls;
    QHash<FileURL, QString> displayNames;
    // The URLs keep the order of kept, which scanRoots relies on to pair each measurement with its
    // artifact by index.
    for (const DiscoveredArtifact& artifact : kept) {
        urls.push_back(artifact.url);
        if (!displayNames.contains(artifact.url))
            displayNames.insert(artifact.url, projectDisplayName(artifact));
    }
    if (onProgress && !urls.empty())
        onProgress({measuringArtifactsPhase(), std::nullopt, 0, int(urls.size()), 0, 0.35});
    ScanProgressThrottle throttle;
    MeasuredItemHandler onItem;
    if (onProgress) {
        // The handler refers to locals of this function and is therefore valid only until
        // measureEach returns. Without onProgress it stays empty.
        onItem = [&](const FileURL& url, std::int64_t, int completed, int total, std::int64_t runningBytes) {
            // Measuring covers the span from 0.35 to 0.99: 5 of 10 items gives 0.32 + 0.35 = 0.67,
            // and the last item gives 0.99. A total below 2 divides by 1, which rules out a
            // division by zero.
            const double fraction = double(completed) / double(total < 2 ? 1 : total) * 0.64 + 0.35;
            throttle.emit(completed, completed == 1 || completed == total, [&] {
                onProgress({measuringArtifactsPhase(), displayNames.value(url, url.lastComponent()), completed, total,
                            runningBytes, fraction});
            });
        };
    }
    return CacheEntryScanner::measureEach(urls, isCancelled, onItem);
}

// The order matters: Godot exports and Node dist are caution items as well, and would get the
// dependency note if the general test came first. That note is left for node_modules, virtual
// environments and .tox.
std::optional<QString> warningNote(const DiscoveredArtifact& artifact)
{
    if (artifact.ecosystem == Ecosystem::godot && artifact.label == QLatin1String("exports"))
        return QStringLiteral("Exported build output folder. Review before removing.");
    // What a build wrote, not what an install fetched: building the project makes it again.
    if (artifact.ecosystem == Ecosystem::node && artifact.label == QLatin1String("dist"))
        return QStringLiteral("Build output folder: building the project makes it again. Review before removing.");
    if (artifact.safety == SafetyLevel::caution)
        return QStringLiteral("Reinstall dependencies after removing.");
    return std::nullopt;
}

CleanupCandidate artifactCandidate(const DiscoveredArtifact& artifact, std::int64_t bytes)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::projectArtifacts;
    c.displayName = projectDisplayName(artifact);
    c.subtitle = artifact.projectRoot.path();
    c.url = artifact.url;
    c.allocatedBytes = bytes;
    c.modifiedAt = CleanerSupport::modifiedDate(artifact.url);
    c.safety = artifact.safety;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = artifact.selectedByDefault;
    c.warningNote = warningNote(artifact);
    // Manifest and folder are both derived from the same project root, which gives the pair the
    // form ProjectArtifactCleaner::actionDescribesItem expects before a permanent removal.
    if (artifact.ecosystem == Ecosystem::rust && artifact.label == QLatin1String("target"))
        c.cliAction = CliCleanupAction::cargoClean(artifact.projectRoot.appending(QStringLiteral("Cargo.toml")), artifact.url);
    return c;
}

ScanResult scanRoots(const std::vector<FileURL>& roots, const FileURL& home, const CancelCheck& isCancelled,
                     const ScanProgressHandler& onProgress, const std::stop_token& stop)
{
    Walker walker(home, isCancelled, onProgress);
    // Cancellation is tested again after each stage, because a stage that was cut short returns a
    // list that looks like an ordinary one.
    if (!walker.run(roots, stop) || isCancelled())
        return {};
    QStringList refusals;
    const std::vector<DiscoveredArtifact> kept = validatedArtifacts(walker.takeArtifacts(), roots, home, isCancelled, refusals);
    if (isCancelled())
        return {};
    std::vector<ApfsSizeCalculator::Measurement> measured = measuredArtifacts(kept, isCancelled, onProgress);
    if (isCancelled())
        return {};
    ScanResult result;
    // Artifacts and measurements are paired by position; taking the smaller size keeps the index
    // inside both lists.
    for (size_t i = 0; i < std::min(kept.size(), measured.size()); ++i) {
        auto& each = measured[i];
        // An artifact that holds nothing is dropped, but only if all of it could be read; with
        // unreadable parts, a size of zero does not show that the folder is empty.
        if (!each.unreadable.empty() || !ApfsSizeCalculator::holdsNothing(kept[i].url, each.bytes)) {
            CleanupCandidate made = artifactCandidate(kept[i], each.bytes);
            // Only the footprint is moved out of the measurement. The unreadable list is passed as
            // it is, because appendUnreadable goes over the measurements once more after the loop.
            CleanerSupport::takeMeasured(made, std::move(each.footprint), each.unreadable, each.heldElsewhere,
                                         each.sharedEstimated);
            result.candidates.push_back(std::move(made));
        }
    }
    CleanerSupport::sortLargestFirst(result.candidates);
    // Warnings follow the stages: folders the walk could not read, then policy refusals, then what
    // measuring could not read, including for artifacts that made no candidate.
    result.warnings = walker.warnings() + refusals;
    CacheEntryScanner::appendUnreadable(measured, result.warnings);
    return result;
}

} // namespace

ProjectArtifactScanner::ProjectArtifactScanner(FileURL homeDirectory) : home_(std::move(homeDirectory)) {}

CleanupCategorySummary ProjectArtifactScanner::scan(const std::vector<FileURL>& roots, const ScanProgressHandler& onProgress,
                                                    std::stop_token stop) const
{
    // The flag is polled by the stages, while the token itself is passed on as well so that the
    // walker can register its stop callback.
    const ScanCancellationFlag flag(stop);
    const CancelCheck isCancelled = [&flag] { return flag.isCancelled(); };
    ScanResult result = scanRoots(roots, home_, isCancelled, onProgress, stop);
    return {CleanupCategoryKind::projectArtifacts, artifactsTitle(), std::move(result.candidates), std::move(result.warnings)};
}

std::vector<FileURL> ProjectArtifactScanner::defaultRoots(const FileURL& homeDirectory)
{
    using UserFolder = PlatformLocations::UserFolder;
    const PlatformLocations places = BasePlaceRule::livePlaces(homeDirectory);
    std::vector<FileURL> roots;
    for (const auto& root : {places.userFolder(UserFolder::documents), places.userFolder(UserFolder::desktop),
                             std::optional(homeDirectory.appendingNative("development"))}) {
        struct stat info{};
        // A user folder may be unknown, so the optional is tested before it is used. The search in
        // roots keeps a folder from being listed twice when two of the places are the same path,
        // and a link or a missing folder is left out.
        if (root && ::lstat(root->c_str(), &info) == 0 && S_ISDIR(info.st_mode)
            && std::find(roots.begin(), roots.end(), *root) == roots.end())
            roots.push_back(*root);
    }
    return roots;
}
