#include "NimbraCore/Scanners/Logs/AppLogCleaner.h"

#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Models/Scanning/ScanCancellationFlag.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Platform/Desktop/Launchers/ConversationPrograms.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"
#include "NimbraCore/Scanners/Caches/AppCacheCleaner.h"
#include "NimbraCore/Scanners/Logs/AppLogWriters.h"
#include "NimbraCore/Scanners/Logs/LogHeads.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Caches/RunningProgramKeys.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Scanners/Support/CleanupRunShare.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <system_error>
#include <unordered_set>

namespace {

using Case = DeletionOperationContext::Case;

const QString& scanningLogsPhase()
{
    static const QString text = QStringLiteral("Scanning application logs");
    return text;
}

const QString& measuringLogsPhase()
{
    static const QString text = QStringLiteral("Measuring logs");
    return text;
}

// A nested folder this deep is not read to its end: each level holds a descriptor open.
constexpr int deepestCheckedLevel = 16;

using OwnerTablePointer = std::shared_ptr<const InstalledOwnerTable>;
using LogContents = AppLogCleaner::LogContents;

const QString& unknownWriterNote()
{
    static const QString text = QStringLiteral(
        "Korvane cannot tell which program wrote this log. Some programs keep conversations in folders like this. "
        "Review before removing.");
    return text;
}

const QString& uncheckedFolderNote()
{
    static const QString text =
        QStringLiteral("This folder holds too many files to check each one. Review before removing.");
    return text;
}

const QString& largeCompressedLogNote()
{
    static const QString text =
        QStringLiteral("A compressed log here is too large to check to its end. Review before removing.");
    return text;
}

// Who writes logs, as far as this system tells, at once. A table or launchers that cannot be read
// know no one: then only the well-known programs and logs are told apart.
struct LogWriterSources {
    OwnerTablePointer owners;
    std::vector<DesktopLaunchers::Launcher> launchers;
};

LogWriterSources writerSourcesNow(const AppLogCleaner::OwnerTableProvider& owners,
                                  const AppLogCleaner::LaunchersProvider& launchers)
{
    LogWriterSources sources;
    try {
        sources.owners = owners ? owners() : nullptr;
    } catch (const std::exception&) {
    }
    try {
        if (launchers)
            sources.launchers = launchers();
    } catch (const std::exception&) {
    }
    return sources;
}

// The writers read on a thread of their own while the scan walks (or, with no thread to be had,
// when they are awaited).
std::future<LogWriterSources> writerSourcesInBackground(const AppLogCleaner::OwnerTableProvider& owners,
                                                        const AppLogCleaner::LaunchersProvider& launchers)
{
    const auto read = [owners, launchers] { return writerSourcesNow(owners, launchers); };
    if (owners || launchers) {
        try {
            return std::async(std::launch::async, read);
        } catch (const std::system_error&) {
            // Read when awaited, below.
        }
    }
    return std::async(std::launch::deferred, read);
}

AppLogWriters writersOf(LogWriterSources sources)
{
    return AppLogWriters(std::move(sources.owners), sources.launchers);
}

// A log folder or log file, by its name and type, with its last modification; links and other
// entries never are.
std::optional<std::pair<QDateTime, bool>> logEntryFound(int folderFd, const std::string& name)
{
    if (FolderNames::isHidden(name))
        return std::nullopt;
    // The name rules out most entries before the file system is asked what they are.
    const QString text = FolderNames::decoded(name);
    const bool folderName = PlatformLocations::isLogFolderName(text);
    const bool fileName = PlatformLocations::isLogFileName(text);
    struct stat st {};
    if ((!folderName && !fileName) || ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    const bool isLog = S_ISDIR(st.st_mode) ? folderName : S_ISREG(st.st_mode) && (fileName || folderName);
    if (!isLog)
        return std::nullopt;
    return std::pair{CleanerSupport::modificationTime(st, Qt::UTC), S_ISDIR(st.st_mode)};
}

bool isRealFolder(int folderFd, const std::string& name)
{
    struct stat st {};
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// The sorted names of a folder; a missing folder lists nothing silently, any other failure adds
// one warning. Links are never followed. With a name, the folder is that entry of the open folder
// `parentFd` (which `folder` names too): opened there, its path is not looked up again.
std::optional<std::vector<std::string>> listedLogNames(const FileURL& folder, OwnedDescriptor& fd, QStringList& warnings,
                                                       int parentFd = AT_FDCWD, const char* name = nullptr)
{
    fd = OwnedDescriptor(name ? ::openat(parentFd, name, noFollowFolderFlags) : ::open(folder.c_str(), noFollowFolderFlags));
    std::vector<std::string> names;
    const int error = fd ? FolderNames::listSorted(fd.get(), names) : errno;
    if (error == 0)
        return names;
    if (error != ENOENT && error != ENOTDIR && error != ELOOP)
        warnings.append(CleanerSupport::cannotRead(folder, error));
    return std::nullopt;
}

} // namespace

AppLogCleaner::AppLogCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses,
                             RunningProcessInspector::Enumerator processes, OpenFilesProbe openFiles,
                             OwnerTableProvider owners, LaunchersProvider launchers, PreselectionEvidenceSource evidence)
    : home_(std::move(homeDirectory)), trash_(std::move(trash)), mergesLiveProcesses_(mergesLiveProcesses),
      processes_(std::move(processes)),
      openFiles_(openFiles ? std::move(openFiles) : OpenFilesProbe([] { return OpenFileTable().openFiles(); })),
      owners_(std::move(owners)), launchers_(std::move(launchers)), evidence_(std::move(evidence))
{
}

AppLogCleaner::LaunchersProvider AppLogCleaner::liveLaunchers(const FileURL& home, const FileURL& systemRoot)
{
    return [home, systemRoot] {
        QStringList ignored; // a folder that cannot be read names no program
        // The writers of logs are known by untranslated keys only.
        return DesktopLaunchers(BasePlaceRule::livePlaces(home), systemRoot).read(ignored, DesktopEntry::Keys::unlocalized);
    };
}

bool AppLogCleaner::isExcludedTopLevelName(const QString& name)
{
    const QString key = AppCacheCleaner::nameKey(name);
    return key.startsWith(QLatin1String("com.apple.")) || key == QLatin1String("coresimulator")
        || key == QLatin1String("diagnosticreports") || key == QLatin1String("homebrew");
}

bool AppLogCleaner::isLiveLog(const QString& name, const FileURL& url, const RunningAppsSnapshot& snapshot)
{
    return RunningProgramKeys(snapshot).logUser(name, url).has_value();
}

bool AppLogCleaner::isRecordKeeper(const QString& name)
{
    const QString key = AppCacheCleaner::nameKey(name);
    return PlatformLocations::sharedDesktopEntryNames().contains(key) || ConversationPrograms::isKnownFolderName(key);
}

AppLogCleaner::LogContents AppLogCleaner::contentsOf(const FileURL& url, bool isFolder)
{
    return LogTreeReading::read(url, isFolder, maximumCheckedEntries, deepestCheckedLevel, false).contents;
}

QStringList AppLogCleaner::notes()
{
    return {unknownWriterNote(), uncheckedFolderNote(), largeCompressedLogNote()};
}

// --- Scan ----------------------------------------------------------------------------------------

CleanupCategorySummary AppLogCleaner::scan(const RunningAppsSnapshot& activeProcesses,
                                           const ScanProgressHandler& onProgress, std::stop_token stop)
{
    std::lock_guard lock(mutex_);
    std::future<LogWriterSources> sources = writerSourcesInBackground(owners_, launchers_);
    const RunningAppsSnapshot snapshot = CleanerSupport::withLiveProcesses(activeProcesses, mergesLiveProcesses_, processes_);
    const PlatformLocations places = BasePlaceRule::livePlaces(home_);
    CleanupCategorySummary summary{CleanupCategoryKind::appLogs, QStringLiteral("App Logs"), {}, {}};

    if (onProgress)
        onProgress(ScanProgressUpdate{scanningLogsPhase(), std::nullopt, 0, std::nullopt, 0, 0.05});
    QStringList warnings;
    const std::vector<FileURL> openFiles =
        CleanerSupport::heldByProcesses(activeProcesses, &OpenFileTable::Holdings::openFiles, openFiles_);
    std::vector<FoundLog> found = findLogs(places, snapshot, openFiles, warnings, stop);
    if (stop.stop_requested())
        return summary;
    const AppLogWriters writers = writersOf(sources.get());
    std::erase_if(found, [&writers](const FoundLog& log) {
        return !log.owner.isEmpty() && writers.writerOf(log.owner) == AppLogWriters::Writer::keepsConversations;
    });
    if (onProgress)
        onProgress(ScanProgressUpdate{measuringLogsPhase(), std::nullopt, 0, int(found.size()), 0, 0.4});

    // A writer's word is taken only with the lines it wrote: a vouched log is read for a conversation.
    std::vector<bool> vouched(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        vouched[i] = AppLogWriters::isWellKnownDiagnosticLog(places, found[i].url)
            || (!found[i].owner.isEmpty() && writers.writerOf(found[i].owner) == AppLogWriters::Writer::known);
    }
    const PreselectionEvidence evidence = PreselectionEvidenceSources::gathered(evidence_, places);
    MeasuredLogs measured = measureTextLogs(found, vouched, evidence, onProgress, stop);
    if (stop.stop_requested())
        return summary;

    summary.warnings = warnings;
    summary.warnings += evidence.unheard;
    CacheEntryScanner::appendUnreadable(measured.each, summary.warnings);
    // Liveness was decided while walking; the guard only judges the paths. Built once: its rules
    // cost far more to make than one judgement.
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::appLog), places, CleanerSupport::systemRoot(), {});
    // The logs are judged on the sizing pool's threads, each with its own chain of folders: judging
    // thousands of paths costs far more than reading the logs did, and on one thread it would end
    // the scan alone. What they make is taken in found order, as one thread would have made it.
    std::vector<std::optional<CleanupCandidate>> made(found.size());
    std::vector<QStringList> refusals(found.size());
    SizingWorkerPool::shared().forEachIndex<ValidatedPathWalker::FolderChain>(
        found.size(), [&](size_t i, ValidatedPathWalker::FolderChain& folders) {
            if (measured.contents[i] == LogContents::notText)
                return;
            auto& each = measured.each[i];
            if (each.unreadable.empty() && ApfsSizeCalculator::holdsNothing(found[i].url, each.bytes))
                return;
            made[i] = candidate(found[i], each.bytes, vouched[i], measured.contents[i], measured.judged[i], guard, folders,
                                refusals[i]);
            if (made[i]) {
                CleanerSupport::takeMeasured(*made[i], std::move(each.footprint), each.unreadable);
                made[i]->identity = measured.identities[i]; // read through the descriptor that measured it
            }
        });
    summary.candidates.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        summary.warnings += refusals[i];
        if (made[i])
            summary.candidates.push_back(std::move(*made[i]));
    }
    CleanerSupport::sortLargestFirst(summary.candidates);
    return summary;
}

AppLogCleaner::MeasuredLogs AppLogCleaner::measureTextLogs(const std::vector<FoundLog>& found,
                                                           const std::vector<bool>& readingLines,
                                                           const PreselectionEvidence& evidence,
                                                           const ScanProgressHandler& onProgress, std::stop_token stop)
{
    std::vector<FileURL> urls;
    for (const FoundLog& log : found)
        urls.push_back(log.url);
    const CleanerSupport::PhaseProgress progress(measuringLogsPhase(), onProgress);
    const auto onItem = [&](const FileURL& url, std::int64_t, int done, int total, std::int64_t bytes) {
        progress.item(url, done, total, bytes, 0.4 + 0.58 * double(done) / double(std::max(total, 1)));
    };
    const auto isCancelled = [&stop] { return stop.stop_requested(); };
    MeasuredLogs measured{std::vector<ApfsSizeCalculator::Measurement>(found.size()),
                          std::vector<LogContents>(found.size(), LogContents::notText),
                          std::vector<std::optional<ItemIdentity>>(found.size()),
                          std::vector<std::optional<QString>>(found.size())};
    // Read on the measuring threads, each log by the thread that measures it. A log read to its end
    // was measured on the way; a folder too large to read takes the judge's measurement.
    const CacheEntryScanner::ItemMeasure measure = [&](size_t i) -> std::optional<std::int64_t> {
        // The one judge says what the log holds, as it says it of every item offered. It goes
        // first: it reads the beginnings of a folder's files together, and the reading of the
        // lines below asks what it read rather than reading each file again.
        const LogHeads heads(readingLines[i], maximumCheckedEntries);
        UserDataJudge::Measured judged =
            UserDataJudge::measure(urls[i], isCancelled, evidence, heads.witness(), found[i].folderWithoutLinks,
                                   UserDataJudge::TextRule::contentsTell);
        LogTreeReading::Reading reading = LogTreeReading::read(found[i].url, found[i].isFolder, maximumCheckedEntries,
                                                               deepestCheckedLevel, true, readingLines[i], &heads);
        measured.contents[i] = reading.contents;
        measured.identities[i] = reading.identity;
        if (reading.contents == LogContents::notText)
            return std::nullopt;
        measured.each[i] = reading.measurement ? std::move(*reading.measurement) : std::move(judged.measurement);
        measured.judged[i] = std::move(judged.note);
        return measured.each[i].bytes;
    };
    const auto sizes = CacheEntryScanner::measureConcurrently(urls, measure, isCancelled, onItem);
    for (size_t i = 0; i < found.size(); ++i) {
        if (!sizes[i]) {
            measured.contents[i] = LogContents::notText;
            measured.each[i] = {};
        }
    }
    return measured;
}

std::vector<AppLogCleaner::FoundLog> AppLogCleaner::findLogs(const PlatformLocations& places,
                                                             const RunningAppsSnapshot& snapshot,
                                                             const std::vector<FileURL>& openFiles,
                                                             QStringList& warnings, std::stop_token stop) const
{
    std::vector<FoundLog> found;
    // Only the user's own programs keep the user's logs busy; the logs left out for that are said.
    const RunningProgramKeys running(snapshot.usersOwn());
    for (const FileURL& base : places.logBaseFolders()) {
        if (auto refusal = places.refusal(base)) {
            warnings.append(*refusal);
            continue;
        }
        OwnedDescriptor fd;
        const auto names = listedLogNames(base, fd, warnings);
        // An application folder is never a link (isRealFolder): resolving the base once resolves each.
        std::optional<std::string> resolvedBase;
        for (const std::string& name : names.value_or(std::vector<std::string>{})) {
            if (stop.stop_requested())
                return {};
            const QString owner = FolderNames::decoded(name);
            const FileURL application = base.appendingNative(name);
            if (FolderNames::isHidden(name) || !isRealFolder(fd.get(), name) || isExcludedTopLevelName(owner)
                || isRecordKeeper(owner))
                continue;
            if (!resolvedBase)
                resolvedBase = OpenFileTable::resolvedPath(base);
            // Whether a program keeps the folder busy is asked only of one that holds logs.
            std::vector<FoundLog> logs;
            QStringList listing;
            collectApplicationLogs(fd.get(), application, OpenFileTable::resolvedChild(*resolvedBase, name), openFiles,
                                   logs, listing);
            const std::optional<QString> user = logs.empty() ? std::nullopt : running.logUser(owner, application);
            for (FoundLog& log : logs) {
                if (user)
                    warnings.append(RunningProgramKeys::skippedWarning(log.url, *user));
                else
                    found.push_back(std::move(log));
            }
            if (!user)
                warnings += listing;
        }
    }
    struct stat st {};
    const FileURL session = places.previousSessionErrors();
    if (::lstat(session.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !OpenFileTable::holdsOpen(session, openFiles))
        found.push_back({session, {}, CleanerSupport::modificationTime(st, Qt::UTC), false, {}});
    // A base folder inside another one would list its logs twice.
    std::vector<FoundLog> unique;
    std::unordered_set<FileURL> seen;
    for (FoundLog& log : found) {
        if (seen.insert(log.url).second)
            unique.push_back(std::move(log));
    }
    return unique;
}

void AppLogCleaner::collectApplicationLogs(int baseFd, const FileURL& application, const std::string& resolvedApplication,
                                           const std::vector<FileURL>& openFiles, std::vector<FoundLog>& found,
                                           QStringList& warnings) const
{
    OwnedDescriptor fd;
    const auto names = listedLogNames(application, fd, warnings, baseFd, application.lastComponentNative().c_str());
    // A log entry is never a link: the folder's resolved path is each entry's parent.
    for (const std::string& name : names.value_or(std::vector<std::string>{})) {
        const auto entry = logEntryFound(fd.get(), name);
        if (entry && !OpenFileTable::holdsOpenIn(resolvedApplication, name, openFiles))
            found.push_back({application.appendingNative(name), application.lastComponent(), entry->first, entry->second,
                             resolvedApplication});
    }
}

std::optional<CleanupCandidate> AppLogCleaner::candidate(const FoundLog& log, std::int64_t bytes, bool vouched,
                                                         LogContents contents, const std::optional<QString>& judged,
                                                         const SafetyPolicyGuard& guard,
                                                         ValidatedPathWalker::FolderChain& folders, QStringList& warnings)
{
    if (auto refusal = CleanerSupport::scanRefusal(guard, log.url, &folders)) {
        warnings.append(*refusal);
        return std::nullopt;
    }
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::appLogs;
    c.displayName = log.owner.isEmpty() ? log.url.lastComponent() : log.owner + QStringLiteral(" / ") + log.url.lastComponent();
    c.subtitle = log.url.deletingLastComponent().path();
    c.url = log.url;
    c.allocatedBytes = bytes;
    c.modifiedAt = log.modifiedAt;
    // What the judge finds (conversations, typed commands, documents), or lines of a compressed
    // member that read as a conversation, outweigh the word of whoever vouched for their writer.
    const bool trusted = vouched && contents != LogContents::conversation && !judged;
    const bool checked = contents == LogContents::text;
    c.safety = trusted && checked ? SafetyLevel::safe : SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = trusted && checked;
    // A writer nothing here names may keep the user's conversations in what looks like a log.
    if (judged)
        c.warningNote = judged;
    else if (!trusted)
        c.warningNote = unknownWriterNote();
    else if (contents == LogContents::tooManyEntries)
        c.warningNote = uncheckedFolderNote();
    else if (!checked)
        c.warningNote = largeCompressedLogNote();
    return c;
}

// --- Clean ---------------------------------------------------------------------------------------

AppLogCleaner::OwnerEntry AppLogCleaner::ownerEntry(const FileURL& url, const PlatformLocations& places) const
{
    const auto path = SafetyBlocklistRules::nativeComponents(url);
    const QString key = SafetyBlocklistRules::canonicalPathKey(url);
    for (const FileURL& base : places.logBaseFolders()) {
        const auto root = SafetyBlocklistRules::nativeComponents(base);
        const bool below = path.size() > root.size() && std::equal(root.begin(), root.end(), path.begin())
            && SafetyBlocklistRules::isStrictlyBelow(key, SafetyBlocklistRules::canonicalPathKey(base));
        if (below)
            return {FolderNames::decoded(path[root.size()]), base.appendingNative(path[root.size()])};
    }
    return {url.lastComponent(), url};
}

bool AppLogCleaner::isProtected(const FileURL& url, const PlatformLocations& places, const RunningAppsSnapshot& fresh,
                                std::optional<AppLogWriters>& writers) const
{
    const OwnerEntry owner = ownerEntry(url, places);
    if (isExcludedTopLevelName(owner.name) || isLiveLog(owner.name, owner.url, fresh.usersOwn())
        || OpenFileTable::holdsOpen(url, openFiles_()))
        return true;
    if (isRecordKeeper(owner.name))
        return true;
    // A log offered with caution is removable once the user ticked it; only a writer now known to
    // keep conversations, or a file that no longer reads as text, holds it back.
    // Read once per clean, when the first item gets this far: reading every launcher takes a while.
    if (!writers)
        writers.emplace(writersOf(writerSourcesNow(owners_, launchers_)));
    if (writers->writerOf(owner.name) == AppLogWriters::Writer::keepsConversations)
        return true;
    // What is gone, or is no file or folder, the guard reports as such.
    struct stat st {};
    const bool present = ::lstat(url.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    return present && contentsOf(url, S_ISDIR(st.st_mode)) == LogContents::notText;
}

std::vector<CleanupItemOutcome> AppLogCleaner::clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                     const RunningAppsProvider& processProvider, std::stop_token stop,
                                                     const RemovalWatch& watch, CleanupRunShare* run)
{
    std::lock_guard lock(mutex_);
    std::optional<AppLogWriters> writers;
    // The places are read once for the whole clean, as for the scan, not again for each item.
    std::optional<PlatformLocations> ownPlaces;
    const PlatformLocations& places = run ? run->places(home_) : ownPlaces.emplace(BasePlaceRule::livePlaces(home_));
    // Gathered when the first log offered as safe is judged again, once for the run where there is one.
    std::optional<PreselectionEvidence> ownEvidence;
    const auto evidence = [&]() -> const PreselectionEvidence& {
        return CleanupRunShare::evidenceFor(run, this, [&] { return PreselectionEvidenceSources::gathered(evidence_, places); },
                                            ownEvidence);
    };
    const auto cleanOne = [&](const CleanupCandidate& item, const RunningAppsSnapshot& fresh) {
        if (isProtected(item.url, places, fresh, writers))
            return CleanerSupport::skipped(item, QStringLiteral("Protected or in use by a running app."));
        // A log offered as safe is judged again where it may have changed, as a cache is: what it
        // holds now may be the user's. One the user ticked with its note shown goes as chosen.
        if (item.safety == SafetyLevel::safe && !CleanerSupport::isUnchangedSinceScan(item)) {
            if (auto held = UserDataJudge::note(item.url, evidence(), UserDataJudge::TextRule::contentsTell))
                return CleanerSupport::skipped(item, *held);
        }
        return CleanerSupport::removeGuarded(run, item, DeletionOperationContext::of(Case::appLog), home_,
                                             fresh.executablePaths, permanentlyDelete, trash_, watch);
    };
    return CleanerSupport::cleanEach(items, processProvider, mergesLiveProcesses_, processes_, stop, cleanOne);
}
