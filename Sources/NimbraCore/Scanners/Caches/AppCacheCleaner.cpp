#include "NimbraCore/Scanners/Caches/AppCacheCleaner.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrashInfo.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Scanners/AI/AIAgentDataSpecs.h"
#include "NimbraCore/Scanners/AI/AIModelSpecs.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Caches/RunningProgramKeys.h"
#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"
#include "NimbraCore/Scanners/Support/CleanupRunShare.h"

#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

// Passes on the Trash's progress once the caches have reported theirs, with the caches' bytes
// added, so that the step shows one phase after the other while both are measured at once. Until
// then it keeps the Trash's first update (its opening) and its latest.
class TrashProgressAfterCaches {
public:
    explicit TrashProgressAfterCaches(ScanProgressHandler target) : target_(std::move(target)) {}

    [[nodiscard]] ScanProgressHandler handler()
    {
        if (!target_)
            return {};
        return [this](const ScanProgressUpdate& update) {
            const std::lock_guard lock(mutex_);
            if (cachesBytes_)
                target_(withCaches(update));
            else if (!opening_)
                opening_ = update;
            else
                latest_ = update;
        };
    }

    void release(std::int64_t cachesBytes)
    {
        const std::lock_guard lock(mutex_);
        cachesBytes_ = cachesBytes;
        if (!target_)
            return;
        for (const auto& held : {opening_, latest_}) {
            if (held)
                target_(withCaches(*held));
        }
    }

private:
    [[nodiscard]] ScanProgressUpdate withCaches(ScanProgressUpdate update) const
    {
        update.foundBytes += *cachesBytes_;
        return update;
    }

    ScanProgressHandler target_;
    std::mutex mutex_;
    std::optional<std::int64_t> cachesBytes_;
    std::optional<ScanProgressUpdate> opening_;
    std::optional<ScanProgressUpdate> latest_;
};

Q_LOGGING_CATEGORY(appCacheLog, "korvane.appcache")

using Case = DeletionOperationContext::Case;

const QString& protectedOrInUse()
{
    static const QString text = QStringLiteral("Protected or in use by a running app.");
    return text;
}

QString foldedCacheName(const QString& name)
{
    return AppCacheCleaner::sanitize(name).normalized(QString::NormalizationForm_C).toCaseFolded();
}

// The keys of the user's own running programs (RunningProgramKeys) for the latest snapshot,
// made again only when a snapshot differs from the one they were made for. Used under the
// cleaner's lock.
class LiveProgramKeys {
public:
    const RunningProgramKeys& of(const RunningAppsSnapshot& fresh) const
    {
        // A run hands every item a copy of one snapshot: its sets share their data and compare
        // at once, and the applications are compared in order rather than as sets.
        const bool same = keys_ && snapshot_.executablePaths == fresh.executablePaths
            && snapshot_.othersOnlyExecutablePaths == fresh.othersOnlyExecutablePaths && snapshot_.apps == fresh.apps;
        if (!same) {
            snapshot_ = fresh;
            keys_ = std::make_shared<const RunningProgramKeys>(fresh.usersOwn());
        }
        return *keys_;
    }

private:
    mutable RunningAppsSnapshot snapshot_;
    mutable std::shared_ptr<const RunningProgramKeys> keys_;
};

CleanupCandidate entryCandidate(const CacheEntry& entry, CleanupCategoryKind category, const FileURL& folder)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = category;
    c.displayName = entry.url.lastComponent();
    c.subtitle = folder.path();
    c.url = entry.url;
    c.allocatedBytes = entry.bytes;
    c.modifiedAt = entry.modifiedAt;
    if (category == CleanupCategoryKind::trash) {
        c.safety = SafetyLevel::caution;
        c.deletionMethod = DeletionMethod::permanent;
        c.isSelectedByDefault = false;
        c.warningNote = QStringLiteral("Emptying the Trash deletes this permanently.");
    } else {
        c.safety = SafetyLevel::safe;
        c.deletionMethod = DeletionMethod::trash;
        c.isSelectedByDefault = true;
    }
    CleanerSupport::takeMeasured(c, entry.footprint, entry.unreadable, entry.heldElsewhere,
                                 entry.sharedEstimated);
    return c;
}

// The candidates the guard accepts; a refusal becomes a warning, in the listing's order. Judged on
// the sizing pool's threads, each with its own chain of folders: judging costs far more than the
// rest of the step's end, which would otherwise wait for one thread to judge every entry.
std::vector<CleanupCandidate> acceptedCandidates(const EntryScan& listing, const SafetyPolicyGuard& guard,
                                                 CleanupCategoryKind category, const FileURL& folder,
                                                 QStringList& warnings)
{
    std::vector<std::optional<QString>> refusals(listing.entries.size());
    SizingWorkerPool::shared().forEachIndex<ValidatedPathWalker::FolderChain>(
        listing.entries.size(), [&](size_t i, ValidatedPathWalker::FolderChain& folders) {
            refusals[i] = CleanerSupport::scanRefusal(guard, listing.entries[i].url, &folders);
        });
    std::vector<CleanupCandidate> candidates;
    candidates.reserve(listing.entries.size());
    for (size_t i = 0; i < listing.entries.size(); ++i) {
        if (refusals[i])
            warnings.append(*refusals[i]);
        else
            candidates.push_back(entryCandidate(listing.entries[i], category, folder));
    }
    CleanerSupport::sortLargestFirst(candidates);
    return candidates;
}

// What the measuring walk found each entry holds besides what its program makes again, or that
// a known writer rebuilds it.
class HeldUserData {
public:
    // `gathered`: the evidence, still being gathered while the folder is listed and its entries
    // checked; the first entry measured waits for it. `folder`: the folder whose entries are
    // measured, resolved once for all of them.
    HeldUserData(std::future<PreselectionEvidence>& gathered, const FileURL& folder)
        : evidence_(gathered.share()),
          folderWithoutLinks_(UserDataJudge::pathWithoutLinks(folder.native()).value_or(std::string()))
    {
    }

    // Read on the measuring threads, where nothing may be thrown: a gathering that failed in a way
    // its source did not catch is said as one it caught is.
    [[nodiscard]] const PreselectionEvidence& evidence() const
    {
        try {
            return evidence_.get();
        } catch (...) {
            static const PreselectionEvidence failed = [] {
                PreselectionEvidence none;
                none.unheard.append(QString::fromLatin1(PreselectionEvidence::failedWarning));
                return none;
            }();
            return failed;
        }
    }

    [[nodiscard]] CacheEntryScanner::EntryMeasure measure()
    {
        return [this](const FileURL& url, const CacheEntryScanner::CancelCheck& isCancelled) {
            UserDataJudge::Measured measured =
                UserDataJudge::measure(url, isCancelled, evidence(), {}, folderWithoutLinks_);
            if (measured.note || measured.rebuiltNote) {
                std::lock_guard lock(mutex_);
                notes_.emplace(url, Notes{std::move(measured.note), std::move(measured.rebuiltNote)});
            }
            return std::move(measured.measurement);
        };
    }

    // A cache that also holds what its program cannot make again stays whole, for the user to
    // review; its note says what it holds (before a note on what could not be measured). One its
    // writer rebuilds stays ticked, its note saying so.
    void mark(std::vector<CleanupCandidate>& candidates) const
    {
        for (CleanupCandidate& c : candidates) {
            const auto found = notes_.find(c.url);
            if (found == notes_.end())
                continue;
            const QString& note = found->second.caution ? *found->second.caution : *found->second.rebuilt;
            if (found->second.caution) {
                c.safety = SafetyLevel::caution;
                c.isSelectedByDefault = false;
            }
            c.warningNote = c.warningNote ? note + QLatin1Char('\n') + *c.warningNote : note;
        }
    }

private:
    struct Notes {
        std::optional<QString> caution;
        std::optional<QString> rebuilt;
    };
    const std::shared_future<PreselectionEvidence> evidence_; // read by the measuring threads at once
    const std::string folderWithoutLinks_;
    std::mutex mutex_;
    std::unordered_map<FileURL, Notes> notes_;
};

// Whether the Trash's files/ folder was the same entry when its listing began (`before`) and once its
// items were measured and their identities read (`after`), and every item lies on its volume: a
// volume unmounted and another mounted in its place meanwhile leaves the figures of one and the
// entries of the other.
bool onSameVolume(const std::vector<CleanupCandidate>& candidates, const std::optional<ItemIdentity>& before,
                  const std::optional<ItemIdentity>& after)
{
    if (!before || !after || !before->isSameEntryAs(*after))
        return false;
    return std::all_of(candidates.begin(), candidates.end(), [&](const CleanupCandidate& c) {
        return !c.identity || (c.identity->key.device == before->key.device && c.identity->mount == before->mount);
    });
}

QString volumeChangedWarning(const FileURL& volume)
{
    return QStringLiteral("The volume at %1 changed while it was scanned: its Trash is listed at the next scan.")
        .arg(volume.path());
}

// A trashed item is known by where it came from: its original name and folder, and the date it was
// trashed, as its .trashinfo records them (the file manager's "Original location"). An item without
// a description keeps its name in the Trash and shows no date. An item of a volume's Trash says
// which volume on a line before the Trash's note.
void describeTrashItems(std::vector<CleanupCandidate>& candidates, const TrashFolder& trash)
{
    std::vector<std::string> names;
    names.reserve(candidates.size());
    for (const CleanupCandidate& c : candidates)
        names.push_back(c.url.lastComponentNative());
    const auto descriptions = FreedesktopTrashInfo::describe(trash.folder, names, trash.topDirectory);
    for (size_t i = 0; i < candidates.size(); ++i) {
        CleanupCandidate& c = candidates[i];
        c.modifiedAt.reset();
        if (trash.volume)
            c.warningNote = QString::fromLatin1(AppCacheCleaner::volumeTrashOpening) + trash.volume->path() + QLatin1Char('\n')
                + c.warningNote.value_or(QString());
        if (!descriptions[i])
            continue;
        c.modifiedAt = descriptions[i]->deletedAt;
        const auto& original = descriptions[i]->originalPath;
        if (original && !original->lastComponent().isEmpty()) {
            c.displayName = original->lastComponent();
            c.subtitle = original->deletingLastComponent().path();
        }
    }
}

} // namespace

AppCacheCleaner::AppCacheCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses,
                                 RunningProcessInspector::Enumerator processes, PreselectionEvidenceSource evidence,
                                 TrashFolderFinder trashFolders)
    : home_(std::move(homeDirectory)), trash_(std::move(trash)), mergesLiveProcesses_(mergesLiveProcesses),
      processes_(std::move(processes)), evidence_(std::move(evidence)), trashFolders_(std::move(trashFolders))
{
}

// --- Names ---------------------------------------------------------------------------------------

QString AppCacheCleaner::sanitize(const QString& text)
{
    QList<uint> kept = text.toUcs4();
    kept.removeIf([](uint scalar) { return QChar::category(char32_t(scalar)) == QChar::Other_Format; });
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

QString AppCacheCleaner::nameKey(const QString& text)
{
    return sanitize(text).toLower();
}

const QSet<QString>& AppCacheCleaner::excludedNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> set = SafetyBlocklistRules::appleCacheNames();
        for (const char* name : {"google", "homebrew", "ms-playwright", "org.swift.swiftpm", "pip", "pypoetry"})
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}

bool AppCacheCleaner::isExcludedName(const QString& name)
{
    const QString key = nameKey(name);
    return key.startsWith(QLatin1String("com.apple.")) || excludedNames().contains(key);
}

bool AppCacheCleaner::isLive(const QString& cacheName, const FileURL& folder, const RunningAppsSnapshot& snapshot)
{
    return RunningProgramKeys(snapshot).cacheUser(cacheName, folder).has_value();
}

QSet<QString> AppCacheCleaner::namesTakenElsewhere(const PlatformLocations& places)
{
    std::vector<FileURL> taken = PackageManagerCacheSpecs::activeFolders(places);
    taken.push_back(places.homebrewCache());
    for (const FileURL& folder : AIModelSpecs::detectionFolders(places))
        taken.push_back(folder);
    for (const QString& relative : AIAgentDataSpecs::detectionPaths())
        taken.push_back(places.home().appending(relative));
    const QString cacheKey = SafetyBlocklistRules::canonicalPathKey(places.cacheHome());
    QSet<QString> names;
    for (const FileURL& folder : taken) {
        // ~/.cache/lm-studio is taken as well where ~/.cache is a link to the caches folder.
        const QString key = SafetyBlocklistRules::canonicalPathKey(places.reachedPath(folder));
        if (SafetyBlocklistRules::isStrictlyBelow(key, cacheKey))
            names.insert(SafetyBlocklistRules::segments(QStringView(key).mid(cacheKey.size())).first());
    }
    return names;
}

bool AppCacheCleaner::isTakenElsewhere(const QString& name, const QSet<QString>& taken)
{
    return taken.contains(foldedCacheName(name));
}

// --- Folders and phases --------------------------------------------------------------------------

FileURL AppCacheCleaner::cachesFolder() const
{
    return BasePlaceRule::livePlaces(home_).cacheHome();
}

QString AppCacheCleaner::cachesPhase() const
{
    return QStringLiteral("Scanning ") + ScanPathFormatter::compact(cachesFolder(), home_);
}

QString AppCacheCleaner::trashPhase() const
{
    return QStringLiteral("Scanning ") + ScanPathFormatter::compact(BasePlaceRule::livePlaces(home_).trashFolder(), home_);
}

// --- Scans ---------------------------------------------------------------------------------------

AppCacheCleaner::ScanResult AppCacheCleaner::scan(const RunningAppsSnapshot& activeProcesses,
                                                  const ScanProgressHandler& onProgress, std::stop_token stop)
{
    std::lock_guard lock(mutex_);
    // What the settings and the installed programs say is gathered while the processes are read and
    // the caches folder is listed.
    const auto gatherEvidence = [this] {
        return PreselectionEvidenceSources::gathered(evidence_, BasePlaceRule::livePlaces(home_));
    };
    std::future<PreselectionEvidence> evidence;
    try {
        evidence = std::async(std::launch::async, gatherEvidence);
    } catch (const std::system_error&) {
        evidence = std::async(std::launch::deferred, gatherEvidence); // no thread to be had: when awaited
    }
    // The Trash is measured while the caches are; its progress follows theirs. It starts before the
    // processes are read, so that the measuring threads it may start first are ready by the time
    // the caches' walk needs them.
    TrashProgressAfterCaches trashProgress(onProgress);
    const auto scanTrashFolder = [&] { return scanTrashEntries(0.65, 0.98, 0, trashProgress.handler(), stop); };
    std::future<CleanupCategorySummary> trash;
    try {
        trash = std::async(std::launch::async, scanTrashFolder);
    } catch (const std::system_error&) {
        trash = std::async(std::launch::deferred, scanTrashFolder); // no thread to be had: after the caches
    }
    const RunningAppsSnapshot snapshot = CleanerSupport::withLiveProcesses(activeProcesses, mergesLiveProcesses_, processes_);
    ScanResult result;
    result.appCaches = scanCaches(snapshot, evidence, onProgress, stop);
    trashProgress.release(result.appCaches.totalBytes());
    result.trash = trash.get();
    return result;
}

CleanupCategorySummary AppCacheCleaner::scanTrash(const ScanProgressHandler& onProgress, std::stop_token stop)
{
    std::lock_guard lock(mutex_);
    return scanTrashEntries(0.05, 0.98, 0, onProgress, stop);
}

CleanupCategorySummary AppCacheCleaner::scanCaches(const RunningAppsSnapshot& snapshot,
                                                   std::future<PreselectionEvidence>& gathered,
                                                   const ScanProgressHandler& onProgress, std::stop_token stop) const
{
    const PlatformLocations places = BasePlaceRule::livePlaces(home_);
    const FileURL folder = places.cacheHome();
    const CleanerSupport::PhaseProgress progress(cachesPhase(), onProgress);
    progress.open(0, 0.05);
    if (auto refusal = places.refusal(folder))
        return {CleanupCategoryKind::appCaches, QStringLiteral("App Caches"), {}, {*refusal}};
    const QSet<QString> taken = namesTakenElsewhere(places);
    // Only the user's own programs keep the user's caches busy; one left out for that is said.
    const RunningProgramKeys running(snapshot.usersOwn());
    QStringList inUse;
    const auto excluded = [&](const QString& name) {
        if (isExcludedName(name) || isTakenElsewhere(name, taken))
            return true;
        const FileURL url = folder.appending(name);
        const std::optional<QString> user = running.cacheUser(name, url);
        if (user)
            inUse.append(RunningProgramKeys::skippedWarning(url, *user));
        return user.has_value();
    };
    const auto onItem = [&](const FileURL& url, std::int64_t, int done, int total, std::int64_t found) {
        progress.item(url, done, total, found, 0.05 + 0.6 * double(done) / double(std::max(total, 1)));
    };
    HeldUserData held(gathered, folder);
    // Made while the evidence may still be gathered, rather than after the walk.
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::appCache), home_, FileURL::fromPath("/"), {});
    const EntryScan listing = CacheEntryScanner::scan(folder, true, excluded, onItem, stop, held.measure());

    CleanupCategorySummary summary{CleanupCategoryKind::appCaches, QStringLiteral("App Caches"), {}, listing.warnings};
    summary.warnings += held.evidence().unheard;
    summary.candidates = acceptedCandidates(listing, guard, CleanupCategoryKind::appCaches, folder, summary.warnings);
    held.mark(summary.candidates);
    summary.warnings += inUse;
    return summary;
}

std::vector<TrashFolder> AppCacheCleaner::trashFolders() const
{
    if (trashFolders_)
        return trashFolders_();
    const FileURL home = BasePlaceRule::livePlaces(home_).trashFolder();
    return {{home, home.deletingLastComponent(), std::nullopt}};
}

CleanupCategorySummary AppCacheCleaner::scanTrashEntries(double lower, double upper, std::int64_t baseBytes,
                                                         const ScanProgressHandler& onProgress,
                                                         std::stop_token stop) const
{
    const PlatformLocations places = BasePlaceRule::livePlaces(home_);
    if (auto refusal = places.refusal(places.dataHome())) {
        CleanerSupport::PhaseProgress(trashPhase(), onProgress).open(baseBytes, lower);
        return {CleanupCategoryKind::trash, QStringLiteral("Trash"), {}, {*refusal}};
    }
    // Each Trash folder takes an equal part of the step's progress, after the bytes of those before it.
    const std::vector<TrashFolder> folders = trashFolders();
    CleanupCategorySummary summary{CleanupCategoryKind::trash, QStringLiteral("Trash"), {}, {}};
    const double part = (upper - lower) / double(folders.size());
    for (size_t k = 0; k < folders.size() && !stop.stop_requested(); ++k) {
        CleanupCategorySummary found = scanTrashFolder(folders[k], lower + part * double(k), lower + part * double(k + 1),
                                                       baseBytes + summary.totalBytes(), onProgress, stop);
        CleanerSupport::appendMoved(summary.candidates, std::move(found.candidates));
        summary.warnings += found.warnings;
    }
    CleanerSupport::sortLargestFirst(summary.candidates);
    return summary;
}

CleanupCategorySummary AppCacheCleaner::scanTrashFolder(const TrashFolder& trash, double lower, double upper,
                                                        std::int64_t baseBytes, const ScanProgressHandler& onProgress,
                                                        std::stop_token stop) const
{
    const CleanerSupport::PhaseProgress progress(trashPhase(), onProgress);
    progress.open(baseBytes, lower);
    const FileURL folder = trash.files();
    const std::optional<ItemIdentity> found = ItemIdentityReading::ofEntry(folder);
    const auto onItem = [&](const FileURL& url, std::int64_t, int done, int total, std::int64_t found) {
        progress.item(url, done, total, baseBytes + found,
                      lower + (upper - lower) * double(done) / double(std::max(total, 1)));
    };
    const EntryScan listing = CacheEntryScanner::scan(folder, false, {}, onItem, stop);

    CleanupCategorySummary summary{CleanupCategoryKind::trash, QStringLiteral("Trash"), {}, listing.warnings};
    const std::vector<FileURL> volumes = trash.volume ? std::vector<FileURL>{folder} : std::vector<FileURL>{};
    const SafetyPolicyGuard guard(DeletionOperationContext::trash(volumes), home_, FileURL::fromPath("/"), {});
    summary.candidates = acceptedCandidates(listing, guard, CleanupCategoryKind::trash, folder, summary.warnings);
    // The items are held to what was measured: read now, their identities would otherwise be read
    // as the scan hands them over, from whatever the volume's mount point then shows.
    CleanerSupport::recordIdentities(summary.candidates);
    if (trash.volume && !onSameVolume(summary.candidates, found, ItemIdentityReading::ofEntry(folder))) {
        summary.candidates.clear();
        summary.warnings.append(volumeChangedWarning(*trash.volume));
    }
    describeTrashItems(summary.candidates, trash);
    return summary;
}

// --- Cleans --------------------------------------------------------------------------------------

AppCacheCleaner::TopLevel AppCacheCleaner::topLevelCache(const FileURL& url, const FileURL& folder)
{
    const QStringList root = SafetyBlocklistRules::components(folder);
    const QStringList path = SafetyBlocklistRules::components(url);
    if (path.size() > root.size() && SafetyBlocklistRules::key(path.mid(0, root.size())) == SafetyBlocklistRules::key(root)) {
        const auto exact = SafetyBlocklistRules::nativeComponents(url);
        return {path[root.size()], folder.appendingNative(exact[size_t(root.size())])};
    }
    return {url.lastComponent(), url};
}

std::vector<CleanupItemOutcome> AppCacheCleaner::cleanCaches(const std::vector<CleanupCandidate>& items,
                                                             bool permanentlyDelete,
                                                             const RunningAppsProvider& processProvider,
                                                             std::stop_token stop, const RemovalWatch& watch,
                                                             CleanupRunShare* run)
{
    std::lock_guard lock(mutex_);
    std::optional<PlatformLocations> ownPlaces;
    const PlatformLocations& places = run ? run->places(home_) : ownPlaces.emplace(BasePlaceRule::livePlaces(home_));
    const std::function<QSet<QString>()> takenNow = [&] { return namesTakenElsewhere(places); };
    const QSet<QString> taken = run ? run->once(this, takenNow) : takenNow();
    // The places are read once for the whole clean, as for the scan, not again for each item.
    const FileURL folder = places.cacheHome();
    const QString folderKey = SafetyBlocklistRules::canonicalPathKey(folder);
    // Gathered when the first cache offered as one is judged again, once for the run where there is one.
    std::optional<PreselectionEvidence> ownEvidence;
    const auto evidence = [&]() -> const PreselectionEvidence& {
        return CleanupRunShare::evidenceFor(run, this, [&] { return PreselectionEvidenceSources::gathered(evidence_, places); },
                                            ownEvidence);
    };
    // The running programs' keys, made again only for another snapshot: a run's items share one.
    std::optional<LiveProgramKeys> ownKeys;
    const auto programKeys = [&](const RunningAppsSnapshot& fresh) -> const RunningProgramKeys& {
        const LiveProgramKeys& keys = run ? run->once<LiveProgramKeys>(this, [] { return LiveProgramKeys(); })
                                          : ownKeys ? *ownKeys : ownKeys.emplace();
        return keys.of(fresh);
    };
    const auto cleanOne = [&](const CleanupCandidate& item, const RunningAppsSnapshot& fresh) {
        const TopLevel owner = topLevelCache(item.url, folder);
        if (isExcludedName(owner.name) || isTakenElsewhere(owner.name, taken)
            || programKeys(fresh).cacheUser(owner.name, owner.url).has_value())
            return CleanerSupport::skipped(item, protectedOrInUse());
        // A cache offered as one is judged again where it may have changed: what it holds now may
        // be unsaved work. One the user ticked with its note shown goes as chosen.
        const bool inCaches = SafetyBlocklistRules::isStrictlyBelow(SafetyBlocklistRules::canonicalPathKey(item.url),
                                                                    folderKey);
        if (item.safety == SafetyLevel::safe && inCaches && !CleanerSupport::isUnchangedSinceScan(item)) {
            if (auto held = UserDataJudge::note(item.url, evidence()))
                return CleanerSupport::skipped(item, *held);
        }
        return CleanerSupport::removeGuarded(run, item, DeletionOperationContext::of(Case::appCache), home_,
                                             fresh.executablePaths, permanentlyDelete, trash_, watch);
    };
    return CleanerSupport::cleanEach(items, processProvider, mergesLiveProcesses_, processes_, stop, cleanOne);
}

std::vector<CleanupItemOutcome> AppCacheCleaner::emptyTrash(const std::vector<CleanupCandidate>& items,
                                                            std::stop_token stop, const RemovalWatch& watch,
                                                            const RunningAppsProvider& processProvider)
{
    std::lock_guard lock(mutex_);
    const RunningAppsSnapshot given = processProvider ? processProvider() : RunningAppsSnapshot{};
    const QSet<QString> executables =
        CleanerSupport::withLiveProcesses(given, mergesLiveProcesses_, processes_).executablePaths;
    // Read afresh: a volume unmounted since the scan takes its Trash out of what may be removed.
    const std::vector<TrashFolder> folders = trashFolders();
    std::vector<FileURL> volumes;
    for (const TrashFolder& folder : folders) {
        if (folder.volume)
            volumes.push_back(folder.files());
    }
    const DeletionOperationContext context = DeletionOperationContext::trash(std::move(volumes));
    std::vector<CleanupItemOutcome> outcomes;
    for (const CleanupCandidate& item : items) {
        if (stop.stop_requested())
            break;
        outcomes.push_back(emptyOne(item, folders, context, executables, watch));
    }
    return outcomes;
}

CleanupItemOutcome AppCacheCleaner::emptyOne(const CleanupCandidate& item, const std::vector<TrashFolder>& folders,
                                             const DeletionOperationContext& context, const QSet<QString>& executables,
                                             const RemovalWatch& watch) const
{
    CleanupItemOutcome outcome = GuardedRemoval::remove(item, context, home_, FileURL::fromPath("/"), executables, true,
                                                        {}, true, {}, watch);
    const auto trash = TrashFolders::holding(folders, item.url);
    if (outcome.status == OutcomeStatus::succeeded && trash) {
        if (const int error = FreedesktopTrashInfo::removeForGoneEntry(trash->folder, item.url.lastComponentNative()))
            qCWarning(appCacheLog, "Trash description of %s left behind: %s", item.url.c_str(), ::strerror(error));
    }
    return outcome;
}
