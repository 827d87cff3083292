#include "NimbraCore/Scanners/AppLogCleaner.h"

#include "NimbraCore/Infrastructure/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/SafetyPolicyGuard.h"
#include "NimbraCore/Models/ScanCancellationFlag.h"
#include "NimbraCore/Models/ScanPathFormatter.h"
#include "NimbraCore/Platform/Desktop/ConversationPrograms.h"
#include "NimbraCore/Platform/Files/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/TextFileSample.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"
#include "NimbraCore/Scanners/AppCacheCleaner.h"
#include "NimbraCore/Scanners/CacheEntryScanner.h"
#include "NimbraCore/Scanners/CleanerSupport.h"
#include "NimbraCore/Scanners/FolderNames.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledOwnerTable.h"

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

// What may follow an application's name in the name of one of its logs ("Editor-2024.log").
constexpr char16_t nameSeparators[] = {u'-', u'.', u'_', u' '};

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

// A store keeps its journal beside its tables, directly in its folder: these many of a log folder's
// files tell a store from a folder of logs without reading a large one whole.
constexpr int sampledFilesPerLogFolder = 4;

using OwnerTablePointer = std::shared_ptr<const InstalledOwnerTable>;

// The owner table at once; one that cannot be read knows no owner, and the well-known programs are
// still recognised.
OwnerTablePointer ownersNow(const AppLogCleaner::OwnerTableProvider& provider)
{
    try {
        return provider ? provider() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The owner table read on a thread of its own while the scan walks (or, with no thread to be had,
// when it is awaited).
std::future<OwnerTablePointer> ownersInBackground(const AppLogCleaner::OwnerTableProvider& provider)
{
    const auto read = [provider] { return ownersNow(provider); };
    if (provider) {
        try {
            return std::async(std::launch::async, read);
        } catch (const std::system_error&) {
            // Read when awaited, below.
        }
    }
    return std::async(std::launch::deferred, read);
}

// Each regular file among the first directly inside the open folder begins with text.
bool folderFilesReadAsText(int folderFd)
{
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    if (FolderNames::listSorted(folderFd, names, &types) != 0)
        return false;
    int sampled = 0;
    for (size_t i = 0; i < names.size() && sampled < sampledFilesPerLogFolder; ++i) {
        struct stat st {};
        const bool regular = types[i] == DT_REG
            || (types[i] == DT_UNKNOWN && ::fstatat(folderFd, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(st.st_mode));
        if (!regular)
            continue;
        if (!TextFileSample::beginsWithText(folderFd, names[i].c_str()))
            return false;
        ++sampled;
    }
    return true;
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
// one warning. Links are never followed.
std::optional<std::vector<std::string>> listedLogNames(const FileURL& folder, OwnedDescriptor& fd, QStringList& warnings)
{
    fd = OwnedDescriptor(::open(folder.c_str(), noFollowFolderFlags));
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
                             OwnerTableProvider owners)
    : home_(std::move(homeDirectory)), trash_(std::move(trash)), mergesLiveProcesses_(mergesLiveProcesses),
      processes_(std::move(processes)),
      openFiles_(openFiles ? std::move(openFiles) : OpenFilesProbe([] { return OpenFileTable().openFiles(); })),
      owners_(std::move(owners))
{
}

bool AppLogCleaner::isExcludedTopLevelName(const QString& name)
{
    const QString key = AppCacheCleaner::nameKey(name);
    return key.startsWith(QLatin1String("com.apple.")) || key == QLatin1String("coresimulator")
        || key == QLatin1String("diagnosticreports") || key == QLatin1String("homebrew");
}

bool AppLogCleaner::isLiveLog(const QString& name, const FileURL& url, const RunningAppsSnapshot& snapshot)
{
    if (AppCacheCleaner::isLive(name, url, snapshot))
        return true;
    const QString key = AppCacheCleaner::nameKey(name);
    return std::any_of(snapshot.apps.begin(), snapshot.apps.end(), [&key](const RunningAppProcessInfo& app) {
        const QString appKey = AppCacheCleaner::nameKey(app.sanitizedName);
        if (appKey.isEmpty())
            return false;
        return std::any_of(std::begin(nameSeparators), std::end(nameSeparators),
                           [&](char16_t separator) { return key.startsWith(appKey + QChar(separator)); });
    });
}

bool AppLogCleaner::isRecordKeeper(const QString& name, const InstalledOwnerTable* owners)
{
    const QString key = AppCacheCleaner::nameKey(name);
    return PlatformLocations::sharedDesktopEntryNames().contains(key) || ConversationPrograms::isKnownFolderName(key)
        || (owners && owners->keepsConversations(key));
}

bool AppLogCleaner::readsAsLogText(const FileURL& url, bool isFolder)
{
    if (!isFolder)
        return TextFileSample::beginsWithText(AT_FDCWD, url.c_str());
    const OwnedDescriptor fd(::open(url.c_str(), noFollowFolderFlags));
    return fd && folderFilesReadAsText(fd.get());
}

// --- Scan ----------------------------------------------------------------------------------------

CleanupCategorySummary AppLogCleaner::scan(const RunningAppsSnapshot& activeProcesses,
                                           const ScanProgressHandler& onProgress, std::stop_token stop)
{
    std::lock_guard lock(mutex_);
    std::future<OwnerTablePointer> owners = ownersInBackground(owners_);
    const RunningAppsSnapshot snapshot = CleanerSupport::withLiveProcesses(activeProcesses, mergesLiveProcesses_, processes_);
    const PlatformLocations places = PlatformLocations::live(home_);
    CleanupCategorySummary summary{CleanupCategoryKind::appLogs, QStringLiteral("App Logs"), {}, {}};

    if (onProgress)
        onProgress(ScanProgressUpdate{scanningLogsPhase(), std::nullopt, 0, std::nullopt, 0, 0.05});
    QStringList warnings;
    std::vector<FoundLog> found = findLogs(places, snapshot, openFiles_(), warnings, stop);
    if (stop.stop_requested())
        return summary;
    const OwnerTablePointer table = owners.get();
    std::erase_if(found, [&table](const FoundLog& log) {
        return !log.owner.isEmpty() && isRecordKeeper(log.owner, table.get());
    });
    if (onProgress)
        onProgress(ScanProgressUpdate{measuringLogsPhase(), std::nullopt, 0, int(found.size()), 0, 0.4});

    MeasuredLogs measured = measureTextLogs(found, onProgress, stop);
    if (stop.stop_requested())
        return summary;

    summary.warnings = warnings;
    CacheEntryScanner::appendUnreadable(measured.each, summary.warnings);
    // Liveness was decided while walking; the guard only judges the paths. Built once: its rules
    // cost far more to make than one judgement.
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::appLog), places, CleanerSupport::systemRoot(), {});
    ValidatedPathWalker::FolderChain folders;
    for (size_t i = 0; i < found.size(); ++i) {
        if (!measured.isText[i])
            continue;
        auto& each = measured.each[i];
        if (each.unreadable.empty() && ApfsSizeCalculator::holdsNothing(found[i].url, each.bytes))
            continue;
        if (auto made = candidate(found[i], each.bytes, guard, folders, summary.warnings)) {
            CleanerSupport::takeMeasured(*made, std::move(each.footprint), each.unreadable);
            summary.candidates.push_back(std::move(*made));
        }
    }
    CleanerSupport::sortLargestFirst(summary.candidates);
    return summary;
}

AppLogCleaner::MeasuredLogs AppLogCleaner::measureTextLogs(const std::vector<FoundLog>& found,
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
    MeasuredLogs measured{std::vector<ApfsSizeCalculator::Measurement>(found.size()), std::vector<char>(found.size(), 0)};
    // Read on the measuring threads: one small read per log file costs about what measuring it does.
    const CacheEntryScanner::ItemMeasure measure = [&](size_t i) -> std::optional<std::int64_t> {
        if (!readsAsLogText(found[i].url, found[i].isFolder))
            return std::nullopt;
        measured.each[i] = ApfsSizeCalculator::measure(urls[i], isCancelled);
        return measured.each[i].bytes;
    };
    const auto sizes = CacheEntryScanner::measureConcurrently(urls, measure, isCancelled, onItem);
    for (size_t i = 0; i < found.size(); ++i) {
        measured.isText[i] = sizes[i] ? 1 : 0;
        if (!sizes[i])
            measured.each[i] = {};
    }
    return measured;
}

std::vector<AppLogCleaner::FoundLog> AppLogCleaner::findLogs(const PlatformLocations& places,
                                                             const RunningAppsSnapshot& snapshot,
                                                             const std::vector<FileURL>& openFiles,
                                                             QStringList& warnings, std::stop_token stop) const
{
    std::vector<FoundLog> found;
    for (const FileURL& base : places.logBaseFolders()) {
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
                || isRecordKeeper(owner, nullptr) || isLiveLog(owner, application, snapshot))
                continue;
            if (!resolvedBase)
                resolvedBase = OpenFileTable::resolvedPath(base);
            collectApplicationLogs(application, OpenFileTable::resolvedChild(*resolvedBase, name), openFiles, found,
                                   warnings);
        }
    }
    struct stat st {};
    const FileURL session = places.previousSessionErrors();
    if (::lstat(session.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !OpenFileTable::holdsOpen(session, openFiles))
        found.push_back({session, {}, CleanerSupport::modificationTime(st, Qt::UTC), false});
    // A base folder inside another one would list its logs twice.
    std::vector<FoundLog> unique;
    std::unordered_set<FileURL> seen;
    for (FoundLog& log : found) {
        if (seen.insert(log.url).second)
            unique.push_back(std::move(log));
    }
    return unique;
}

void AppLogCleaner::collectApplicationLogs(const FileURL& application, const std::string& resolvedApplication,
                                           const std::vector<FileURL>& openFiles, std::vector<FoundLog>& found,
                                           QStringList& warnings) const
{
    OwnedDescriptor fd;
    const auto names = listedLogNames(application, fd, warnings);
    // A log entry is never a link: the folder's resolved path is each entry's parent.
    for (const std::string& name : names.value_or(std::vector<std::string>{})) {
        const auto entry = logEntryFound(fd.get(), name);
        if (entry && !OpenFileTable::holdsOpenIn(resolvedApplication, name, openFiles))
            found.push_back({application.appendingNative(name), application.lastComponent(), entry->first, entry->second});
    }
}

std::optional<CleanupCandidate> AppLogCleaner::candidate(const FoundLog& log, std::int64_t bytes,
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
    c.safety = SafetyLevel::safe;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = true;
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

bool AppLogCleaner::isProtected(const FileURL& url, const RunningAppsSnapshot& fresh) const
{
    const OwnerEntry owner = ownerEntry(url, PlatformLocations::live(home_));
    if (isExcludedTopLevelName(owner.name) || isLiveLog(owner.name, owner.url, fresh)
        || OpenFileTable::holdsOpen(url, openFiles_()))
        return true;
    if (isRecordKeeper(owner.name, ownersNow(owners_).get()))
        return true;
    // What is gone, or is no file or folder, the guard reports as such.
    struct stat st {};
    const bool present = ::lstat(url.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    return present && !readsAsLogText(url, S_ISDIR(st.st_mode));
}

std::vector<CleanupItemOutcome> AppLogCleaner::clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                     const RunningAppsProvider& processProvider, std::stop_token stop,
                                                     const RemovalWatch& watch)
{
    std::lock_guard lock(mutex_);
    const auto cleanOne = [&](const CleanupCandidate& item, const RunningAppsSnapshot& fresh) {
        if (isProtected(item.url, fresh))
            return CleanerSupport::skipped(item, QStringLiteral("Protected or in use by a running app."));
        return GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appLog), home_, CleanerSupport::systemRoot(),
                                      fresh.executablePaths, permanentlyDelete, trash_, false, {}, watch);
    };
    return CleanerSupport::cleanEach(items, processProvider, mergesLiveProcesses_, processes_, stop, cleanOne);
}
