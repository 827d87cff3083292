/*
 * Finds installers in the Downloads folder, turns them into cleanup candidates and removes the
 * ones handed back. A scan runs as a pipeline: walk the folders, pass each target through the
 * safety guard, measure the accepted ones, then build candidates from their sizes, dates and the
 * state of mounts, processes and launchers. A clean asks for that state again, because a disk
 * image may have been mounted or an application started since the scan, and hands only unheld
 * items to the guarded removal. Both operations hold the same lock from start to end. Cancellation
 * is polled between the stages, and a scan stopped at one of these checks drops its partial
 * results.
 */
#include "NimbraCore/Scanners/Personal/OldInstallerCleaner.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"
#include "NimbraCore/Models/Scanning/ScanCancellationFlag.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Platform/Files/Mounts/LoopDeviceImages.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Support/EntryScan.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using Case = DeletionOperationContext::Case;
using CancelCheck = std::function<bool()>;

// Seven days come to 604,800,000 ms. The cast comes before the multiplication so that the product
// is computed in 64 bits; in a 32-bit int a limit of 25 days or more would overflow.
constexpr qint64 safeAgeMilliseconds = qint64(OldInstallerCleaner::safeAgeDays) * 86400 * 1000;
constexpr int deepestEnteredLevel = 2; // folders at this depth are still entered: three levels below Downloads

const QString& installersTitle()
{
    static const QString text = QStringLiteral("Old Installers");
    return text;
}

QString mountedNote()
{
    return QStringLiteral("Disk image is currently mounted; eject it before removing.");
}

// Used by scan as a caution on the candidate and by clean as the reason for skipping it, so the
// wording has to fit both. It stands for an unknown mount state, which is treated as strictly as a
// mounted one.
QString unverifiedNote()
{
    return QStringLiteral("Could not verify whether disk image is mounted; eject before removing.");
}

// Only clean gives this reason: the scan leaves a running AppImage out of its candidates, so the
// note concerns one that was started afterwards or handed in by another route.
QString runningNote()
{
    return QStringLiteral("This AppImage is running; quit it before removing.");
}

QString applicationImageNote()
{
    return QStringLiteral("An AppImage is the application itself, not an installer: this may be the only copy of the app.");
}

QString launchedNote()
{
    return QStringLiteral("A launcher runs this AppImage: it is an installed application, not an installer.");
}

QString probeFailedWarning()
{
    return QStringLiteral("Could not inspect mounted disk images via hdiutil; .dmg files require manual confirmation.");
}

// Shared by the first progress report of scan and by the walk, so the phase text stays the same
// while the work moves from one to the other.
QString scanningDownloadsPhase(const FileURL& downloads, const FileURL& home)
{
    return QStringLiteral("Scanning ") + ScanPathFormatter::compact(downloads, home);
}

// The walk of Downloads: installer files and package folders, in name order with the findings of a
// subfolder where its name falls. Hidden names, links and package bundles are never entered.
class InstallerWalk {
public:
    // The home, the cancel check and the progress handler are kept as references, so they must
    // outlive the walk. The phase text is owned.
    InstallerWalk(const FileURL& home, QString phase, const CancelCheck& isCancelled, const ScanProgressHandler& onProgress)
        : home_(home), phase_(std::move(phase)), isCancelled_(isCancelled), onProgress_(onProgress)
    {
    }

    // Lists one folder and descends through visitChild, which calls back here with depth + 1.
    // Downloads itself is depth 0. A folder that cannot be opened or listed adds a warning and
    // ends only its own branch; its siblings are still visited. On cancellation the targets found
    // so far remain, and the caller has to discard them.
    void visit(const FileURL& folder, int depth)
    {
        if (isCancelled_())
            return;
        ++visitedDirectories_;
        reportProgress(folder);
        const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
        std::vector<std::string> names;
        std::vector<unsigned char> types;
        // The names and types are parallel lists, so types[i] belongs to names[i]. The descriptor
        // is tested first, so a failed open never reaches the listing.
        if (!dir || FolderNames::listSorted(dir.get(), names, &types) != 0) {
            warnings_.append(QStringLiteral("Cannot read ") + folder.path());
            return;
        }
        for (size_t i = 0; i < names.size(); ++i) {
            if (FolderNames::isHidden(names[i]))
                continue;
            if (isCancelled_())
                return;
            // A file the listing calls regular is examined only when its name could make it an
            // installer: of the many others of a Downloads folder, nothing but their type is asked.
            if (types[i] == DT_REG
                && !SafetyBlocklistRules::installerExtensions().contains(FolderNames::lowerCaseExtension(names[i])))
                continue;
            // Entries whose type is not DT_REG get here whatever their extension. That includes
            // folders, links and the entries of file systems that report no type, so visitChild
            // has to settle the type itself.
            visitChild(dir.get(), folder, names[i], depth);
        }
    }

    std::vector<FileURL> takeTargets() { return std::move(targets_); }
    [[nodiscard]] const QStringList& warnings() const { return warnings_; }

private:
    // Decides what one entry is: an installer file, a package folder taken whole, a folder to
    // enter, or nothing. The status is read relative to the open folder and without following
    // links, so a link is neither a regular file nor a folder here and is dropped.
    void visitChild(int dirFd, const FileURL& folder, const std::string& name, int depth)
    {
        struct stat st {};
        // An entry that vanished between the listing and this call is passed over without a
        // warning.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        const QString extension = FolderNames::lowerCaseExtension(name);
        const FileURL child = folder.appendingNative(name);
        if (S_ISREG(st.st_mode)) {
            // The extension is tested again because an entry listed with an unknown type has
            // skipped the filter in visit.
            if (SafetyBlocklistRules::installerExtensions().contains(extension))
                targets_.push_back(child);
            return;
        }
        if (!S_ISDIR(st.st_mode))
            return;
        // This test must stay ahead of the blocked extensions and the descent: a package folder
        // becomes one target, and its contents are never listed as separate installers.
        if (extension == QLatin1String("pkg") || extension == QLatin1String("mpkg")) {
            targets_.push_back(child);
            return;
        }
        // This platform marks no folder as a package except by its extension.
        if (!extension.isEmpty() && SafetyBlocklistRules::blockedPackageExtensions().contains(extension))
            return;
        // A folder met at depth 2 is entered and listed at depth 3; folders met there are not
        // entered. So Downloads/a/b/c/x.deb is found, and Downloads/a/b/c/d/x.deb is not.
        // offersPlace repeats this limit and must change with it.
        if (depth <= deepestEnteredLevel)
            visit(child, depth + 1);
    }

    void reportProgress(const FileURL& folder)
    {
        if (!onProgress_)
            return;
        throttle_.emit(visitedDirectories_, visitedDirectories_ == 1, [&] {
            // The number of folders is not known in advance, so progress grows by a fixed step and
            // is capped: 1 folder gives 0.056, 25 give 0.2, and 50 or more give 0.35, where the
            // measuring stage takes over.
            const double progress = std::min(double(visitedDirectories_) / 50.0 * 0.3 + 0.05, 0.35);
            onProgress_({phase_, ScanPathFormatter::compact(folder, home_), visitedDirectories_, std::nullopt, 0, progress});
        });
    }

    const FileURL& home_;
    QString phase_;
    const CancelCheck& isCancelled_;
    const ScanProgressHandler& onProgress_;
    ScanProgressThrottle throttle_;
    int visitedDirectories_ = 0;
    std::vector<FileURL> targets_;
    QStringList warnings_;
};

// The targets the guard accepts, in order; each refusal becomes a "Skipped" warning.
std::vector<FileURL> validatedInstallers(const std::vector<FileURL>& targets, const FileURL& home, const CancelCheck& isCancelled,
                                         QStringList& warnings)
{
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::oldInstaller), home, CleanerSupport::systemRoot(), {});
    std::vector<FileURL> kept;
    ValidatedPathWalker::FolderChain folders;
    for (const FileURL& target : targets) {
        // After a cancellation the remaining targets are neither checked nor warned about. The
        // short list is harmless because scanDownloads returns nothing once cancelled.
        if (isCancelled())
            continue;
        if (auto refusal = CleanerSupport::scanRefusal(guard, target, &folders))
            warnings.append(*refusal);
        else
            kept.push_back(target);
    }
    return kept;
}

// Measures the accepted targets and pairs each result with its URL by position, so kept and
// measured must stay in the same order and of the same length. The progress callback refers to
// locals of this function and must not be used after it returns.
EntryScan measuredInstallers(const std::vector<FileURL>& kept, const CancelCheck& isCancelled, const ScanProgressHandler& onProgress)
{
    ScanProgressThrottle throttle;
    MeasuredItemHandler onItem;
    if (onProgress) {
        onItem = [&](const FileURL& url, std::int64_t, int count, int total, std::int64_t runningBytes) {
            throttle.emit(count, count == 1 || count == total, [&] {
                // Measuring covers the range from 0.35 to 0.98: the second of four items reports
                // 0.35 + 0.63 × 2/4 = 0.665. The lower bound of 1 on the total prevents a division
                // by zero.
                onProgress({QStringLiteral("Measuring installers"), url.lastComponent(), count, total, runningBytes,
                            0.35 + 0.63 * double(count) / double(std::max(total, 1))});
            });
        };
    }
    std::vector<ApfsSizeCalculator::Measurement> measured = CacheEntryScanner::measureEach(kept, isCancelled, onItem);
    EntryScan result;
    for (size_t i = 0; i < kept.size(); ++i) {
        // An item that measures zero bytes is not offered, since removing it would free nothing.
        // The warnings about unreadable content are still gathered below from all measurements,
        // including those of items dropped here.
        if (measured[i].bytes >= 1)
            result.entries.push_back({kept[i], measured[i].bytes, CleanerSupport::modifiedDate(kept[i]),
                                      measured[i].footprint, measured[i].unreadable, measured[i].heldElsewhere,
                                      measured[i].sharedEstimated});
    }
    CacheEntryScanner::appendUnreadable(measured, result.warnings);
    return result;
}

// The walk, the validation and the measurement; nothing at all once cancelled.
EntryScan scanDownloads(const FileURL& home, const FileURL& downloads, const CancelCheck& isCancelled,
                        const ScanProgressHandler& onProgress)
{
    struct stat st {};
    // lstat does not follow links, so a Downloads path that is missing, or is itself a link, gives
    // an empty result without a warning.
    if (::lstat(downloads.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    InstallerWalk walk(home, scanningDownloadsPhase(downloads, home), isCancelled, onProgress);
    walk.visit(downloads, 0);
    if (isCancelled())
        return {};
    // The walk's warnings are copied first and the guard's refusals appended to them. The
    // measuring warnings are added last, so the list follows the order of the stages.
    QStringList warnings = walk.warnings();
    const std::vector<FileURL> kept = validatedInstallers(walk.takeTargets(), home, isCancelled, warnings);
    EntryScan result = measuredInstallers(kept, isCancelled, onProgress);
    if (isCancelled())
        return {};
    result.warnings = warnings + result.warnings;
    return result;
}

// The kernel names a running image by its resolved path.
bool isRunning(const FileURL& image, const QSet<QString>& running)
{
    // The keys are built once, outside the loop, because pathKeys resolves links through the file
    // system. They include the resolved form, which lets an image reached through a linked folder
    // match the path of its process.
    const QStringList keys = OldInstallerCleaner::pathKeys(image);
    for (const QString& path : running) {
        if (keys.contains(SafetyBlocklistRules::canonicalPathKey(FileURL::fromPath(path))))
            return true;
    }
    return false;
}

// Starts from caution and unselected, and only the age branch raises the item to safe and ticked.
// The order of the branches matters: a disk image with unknown mount state is caught first, which
// is also what makes it valid to dereference mounted in the next test. A mounted image or an
// AppImage therefore stays unticked however old it is.
CleanupCandidate installerCandidate(const CacheEntry& entry, const std::optional<QSet<QString>>& mounted, const QDateTime& now)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::oldInstallers;
    c.displayName = entry.url.lastComponent();
    c.subtitle = entry.url.deletingLastComponent().path();
    c.url = entry.url;
    c.allocatedBytes = entry.bytes;
    c.modifiedAt = entry.modifiedAt;
    c.deletionMethod = DeletionMethod::trash;
    c.safety = SafetyLevel::caution;
    c.isSelectedByDefault = false;
    const bool isImage = OldInstallerCleaner::isDiskImage(entry.url);
    if (isImage && !mounted) {
        c.warningNote = unverifiedNote();
    } else if (isImage && OldInstallerCleaner::matchesMounted(entry.url, *mounted)) {
        c.warningNote = mountedNote();
    } else if (OldInstallerCleaner::isApplicationImage(entry.url)) {
        c.warningNote = applicationImageNote();
    } else if (OldInstallerCleaner::ticksByAge(entry.url, entry.modifiedAt, now)) {
        c.safety = SafetyLevel::safe;
        c.isSelectedByDefault = true;
    } else {
        c.warningNote = QStringLiteral("Downloaded within the last 7 days.");
    }
    CleanerSupport::takeMeasured(c, entry.footprint, entry.unreadable, entry.heldElsewhere,
                                 entry.sharedEstimated);
    return c;
}

CleanupCategorySummary emptySummary()
{
    return {CleanupCategoryKind::oldInstallers, installersTitle(), {}, {}};
}

// Gives the key without the volume prefix, or an empty string where the prefix is absent.
// "/system/volumes/data/home/a.dmg" becomes "/home/a.dmg". The slash required after the prefix
// keeps "/system/volumes/database/a.dmg" from matching.
QString stripDataVolume(const QString& key)
{
    static const QString prefix = QStringLiteral("/system/volumes/data");
    return key.startsWith(prefix + QLatin1Char('/')) ? key.mid(prefix.size()) : QString();
}

FileURL resolvingLinks(const FileURL& url)
{
    // With a null buffer realpath allocates the result, which free must release. It fails for a
    // path that does not exist, and the URL is then used as given.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(url.c_str(), nullptr), &std::free);
    return resolved ? FileURL::fromNative(resolved.get()) : url;
}

} // namespace

// The default launcher probe copies home_, not the parameter, which has already been moved from.
// This relies on home_ being declared before launchers_, since members are initialized in the
// order of declaration.
OldInstallerCleaner::OldInstallerCleaner(FileURL homeDirectory, TrashFunction trash, Clock now, MountProbe mountedImagePaths,
                                         RunningPathsProbe runningPaths, LauncherProbe launchers)
    : home_(std::move(homeDirectory)), trash_(std::move(trash)),
      now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      mountProbe_(mountedImagePaths ? std::move(mountedImagePaths) : MountProbe(&queryLiveMountedImagePaths)),
      runningPaths_(runningPaths ? std::move(runningPaths)
                                 : RunningPathsProbe([] { return RunningProcessInspector::captureExecutablePaths(); })),
      launchers_(launchers ? std::move(launchers) : LauncherProbe([home = home_] {
          return LauncherTargets::read(BasePlaceRule::livePlaces(home), FileURL::fromNative("/"));
      }))
{
}

CleanupCategorySummary OldInstallerCleaner::scan(const ScanProgressHandler& onProgress, std::stop_token stop,
                                                 const RunningAppsSnapshot& running)
{
    const std::lock_guard lock(operationMutex_);
    const auto downloads = BasePlaceRule::livePlaces(home_).userFolder(PlatformLocations::UserFolder::downloads);
    // Reported before the folder is known to exist, so a handler gets at least one call; without a
    // Downloads folder the home folder stands in for it in the text.
    if (onProgress)
        onProgress({scanningDownloadsPhase(downloads.value_or(home_), home_), std::nullopt, 0, std::nullopt, 0, 0.05});
    if (!downloads)
        return emptySummary();
    const ScanCancellationFlag flag(stop);
    const CancelCheck isCancelled = [&flag] { return flag.isCancelled(); };
    const EntryScan found = scanDownloads(home_, *downloads, isCancelled, onProgress);
    if (flag.isCancelled())
        return emptySummary();

    std::vector<FileURL> urls;
    for (const CacheEntry& entry : found.entries)
        urls.push_back(entry.url);
    // Asked after the walk, so the probe runs only if a disk image was found and its answer is as
    // recent as possible when the candidates are built.
    const std::optional<QSet<QString>> mounted = mountedDiskImages(urls);
    if (flag.isCancelled())
        return emptySummary();

    CleanupCategorySummary summary = emptySummary();
    summary.warnings = found.warnings;
    if (!mounted && std::any_of(urls.begin(), urls.end(), &isDiskImage))
        summary.warnings.append(probeFailedWarning());
    summary.candidates = offered(found.entries, mounted, running);
    CleanerSupport::sortLargestFirst(summary.candidates);
    return summary;
}

// An application image that runs, or that a launcher runs, is an installed application: never
// offered here.
std::vector<CleanupCandidate> OldInstallerCleaner::offered(const std::vector<CacheEntry>& entries,
                                                           const std::optional<QSet<QString>>& mounted,
                                                           const RunningAppsSnapshot& snapshot) const
{
    std::vector<FileURL> urls;
    for (const CacheEntry& entry : entries)
        urls.push_back(entry.url);
    // The clock is read once, so all items of a scan are aged against the same moment.
    const QDateTime now = now_();
    const QSet<QString> running = runningImages(urls, snapshot);
    const LauncherTargets launched = launchedFiles(urls);
    std::vector<CleanupCandidate> candidates;
    for (const CacheEntry& entry : entries) {
        if (!(isApplicationImage(entry.url) && (isRunning(entry.url, running) || launched.runs(entry.url))))
            candidates.push_back(installerCandidate(entry, mounted, now));
    }
    return candidates;
}

// Asks for mounts, processes and launchers once for the whole batch, then goes through the items
// in order. What starts or is mounted while the batch runs is not seen by these checks. Neither
// the age of an item nor whether it started ticked matters here.
std::vector<CleanupItemOutcome> OldInstallerCleaner::clean(const std::vector<CleanupCandidate>& items,
                                                           bool permanentlyDelete, std::stop_token stop, const RemovalWatch& watch)
{
    const std::lock_guard lock(operationMutex_);
    if (items.empty() || stop.stop_requested())
        return {};
    std::vector<FileURL> urls;
    for (const CleanupCandidate& item : items)
        urls.push_back(item.url);
    const std::optional<QSet<QString>> mounted = mountedDiskImages(urls);
    const QSet<QString> running = runningImages(urls);
    const LauncherTargets launched = launchedFiles(urls);

    std::vector<CleanupItemOutcome> outcomes;
    for (const CleanupCandidate& item : items) {
        // Stopping leaves the outcome list shorter than the items. Outcomes already added are
        // kept, because those removals have happened.
        if (stop.stop_requested())
            break;
        // A held item is reported as skipped with zero bytes freed, under the ID of its candidate
        // so that the caller can match the two.
        const auto held = [&](QString message) {
            return CleanupItemOutcome::make(item.id, item.displayName, item.url, 0, OutcomeStatus::skipped,
                                            std::move(message));
        };
        if (isApplicationImage(item.url) && isRunning(item.url, running))
            outcomes.push_back(held(runningNote()));
        else if (isApplicationImage(item.url) && launched.runs(item.url))
            outcomes.push_back(held(launchedNote()));
        else if (isDiskImage(item.url) && !mounted)
            outcomes.push_back(held(unverifiedNote()));
        else if (isDiskImage(item.url) && matchesMounted(item.url, *mounted))
            outcomes.push_back(held(mountedNote()));
        else
            outcomes.push_back(GuardedRemoval::remove(item, DeletionOperationContext::of(Case::oldInstaller), home_,
                                                      CleanerSupport::systemRoot(), {}, permanentlyDelete, trash_, false, {}, watch));
    }
    return outcomes;
}

// Separates two answers that callers treat differently: an empty set means that nothing relevant
// is mounted, while no value means that the state is unknown and every disk image has to be held.
// Without a disk image among the URLs the probe is not run.
std::optional<QSet<QString>> OldInstallerCleaner::mountedDiskImages(const std::vector<FileURL>& urls) const
{
    if (std::none_of(urls.begin(), urls.end(), &isDiskImage))
        return QSet<QString>();
    return mountProbe_();
}

QStringList OldInstallerCleaner::pathKeys(const FileURL& url)
{
    QStringList keys;
    // The path as given and its resolved form are both kept, because a mount or process may be
    // recorded under either. Where no link is involved the two give the same key twice, which does
    // no harm to lookups.
    for (const FileURL& form : {url, resolvingLinks(url)}) {
        const QString key = SafetyBlocklistRules::canonicalPathKey(form);
        keys.append(key);
        if (const QString stripped = stripDataVolume(key); !stripped.isEmpty())
            keys.append(stripped);
    }
    return keys;
}

// One shared key is enough for a match. The set must hold keys made by pathKeys, as
// mountedImageKeys does; raw paths may not compare equal.
bool OldInstallerCleaner::matchesMounted(const FileURL& url, const QSet<QString>& mountedKeys)
{
    const QStringList keys = pathKeys(url);
    return std::any_of(keys.begin(), keys.end(), [&](const QString& key) { return mountedKeys.contains(key); });
}

QSet<QString> OldInstallerCleaner::mountedImageKeys(const std::vector<FileURL>& images)
{
    QSet<QString> keys;
    for (const FileURL& image : images) {
        for (const QString& key : pathKeys(image))
            keys.insert(key);
    }
    return keys;
}

std::optional<QSet<QString>> OldInstallerCleaner::queryLiveMountedImagePaths()
{
    const auto images = LoopDeviceImages::backingFiles(FileURL::fromPath(QString::fromLatin1(LoopDeviceImages::liveSysBlock)));
    if (!images)
        return std::nullopt;
    return mountedImageKeys(*images);
}

// A failed read looks the same as no mounts in this form. Code that decides whether an image may
// be removed needs the optional result of queryLiveMountedImagePaths instead.
QSet<QString> OldInstallerCleaner::liveMountedImagePaths()
{
    return queryLiveMountedImagePaths().value_or(QSet<QString>());
}

// Answers from the names alone, without touching the file system, by replaying the rules of
// InstallerWalk on each part of the path. A change to the walk's handling of hidden names, depth,
// package folders or blocked extensions must be made here too, or the two will disagree.
bool OldInstallerCleaner::offersPlace(const FileURL& url, const FileURL& downloads)
{
    const std::vector<std::string> root = SafetyBlocklistRules::nativeComponents(downloads);
    const std::vector<std::string> path = SafetyBlocklistRules::nativeComponents(url);
    // Comparing whole components keeps /home/u/Downloads2/a.deb from counting as inside
    // /home/u/Downloads. The Downloads folder itself is refused as well, so the path has at least
    // one part below the root from here on.
    if (path.size() <= root.size() || !std::equal(root.begin(), root.end(), path.begin()))
        return false;
    // The walk lists the entries of Downloads (level 0) and of the folders it enters, down to level
    // deepestEnteredLevel + 1.
    for (std::size_t k = root.size(); k < path.size(); ++k) {
        const std::string& name = path[k];
        // The first name below Downloads has level 0, so x.deb in Downloads/a/b/c has level 3 and
        // is the deepest that passes.
        if (FolderNames::isHidden(name) || k - root.size() > std::size_t(deepestEnteredLevel) + 1)
            return false;
        const QString extension = FolderNames::lowerCaseExtension(name);
        // Only names with a further part behind them are treated as folders here; the last name is
        // judged after the loop. For Downloads/Tool.pkg/Contents/data the answer is true at
        // Tool.pkg, before the deeper names are looked at.
        if (k + 1 < path.size() && (extension == QLatin1String("pkg") || extension == QLatin1String("mpkg")))
            return true; // a package folder is offered whole
        if (k + 1 < path.size() && !extension.isEmpty() && SafetyBlocklistRules::blockedPackageExtensions().contains(extension))
            return false;
    }
    return SafetyBlocklistRules::installerExtensions().contains(FolderNames::lowerCaseExtension(path.back()));
}

// An item exactly seven days old qualifies, and one of six days and 23 hours does not. A missing
// modification time never ticks, nor does one in the future, whose distance to now is negative.
bool OldInstallerCleaner::ticksByAge(const FileURL& url, const std::optional<QDateTime>& modifiedAt, const QDateTime& now)
{
    return !isApplicationImage(url) && modifiedAt && modifiedAt->msecsTo(now) >= safeAgeMilliseconds;
}

bool OldInstallerCleaner::isDiskImage(const FileURL& url)
{
    return FolderNames::lowerCaseExtension(url.lastComponentNative()) == QLatin1String("dmg");
}

bool OldInstallerCleaner::isApplicationImage(const FileURL& url)
{
    return FolderNames::lowerCaseExtension(url.lastComponentNative()) == QLatin1String("appimage");
}

// A snapshot that holds the process table is used as it is, so that a scan with many steps need
// not read the table again. The empty set returned without an AppImage says nothing about what is
// running; callers look at it only for AppImages.
QSet<QString> OldInstallerCleaner::runningImages(const std::vector<FileURL>& urls,
                                                 const RunningAppsSnapshot& running) const
{
    if (std::none_of(urls.begin(), urls.end(), &isApplicationImage))
        return {};
    if (running.holdsProcessTable)
        return running.executablePaths;
    return runningPaths_();
}

LauncherTargets OldInstallerCleaner::launchedFiles(const std::vector<FileURL>& urls) const
{
    if (std::none_of(urls.begin(), urls.end(), &isApplicationImage))
        return {};
    return launchers_();
}
