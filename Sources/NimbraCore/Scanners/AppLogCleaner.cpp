#include "NimbraCore/Scanners/AppLogCleaner.h"

#include "NimbraCore/Infrastructure/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/SafetyPolicyGuard.h"
#include "NimbraCore/Scanners/AppCacheCleaner.h"
#include "NimbraCore/Scanners/CacheEntryScanner.h"
#include "NimbraCore/Scanners/CleanerSupport.h"

#include <QUuid>

#include <algorithm>

namespace {

using Case = DeletionOperationContext::Case;

// What may follow an application's name in the name of one of its logs ("Editor-2024.log").
constexpr char16_t nameSeparators[] = {u'-', u'.', u'_', u' '};

bool isAppleName(const QString& name)
{
    return AppCacheCleaner::nameKey(name).startsWith(QLatin1String("com.apple."));
}

FileURL systemRoot()
{
    return FileURL::fromPath(QStringLiteral("/"));
}

} // namespace

AppLogCleaner::AppLogCleaner(FileURL homeDirectory, TrashFunction trash, bool mergesLiveProcesses,
                             RunningProcessInspector::Enumerator processes)
    : home_(std::move(homeDirectory)), trash_(std::move(trash)), mergesLiveProcesses_(mergesLiveProcesses),
      processes_(std::move(processes))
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

FileURL AppLogCleaner::logsFolder() const
{
    return home_.appendingNative("Library/Logs");
}

// --- Scan ----------------------------------------------------------------------------------------

CleanupCategorySummary AppLogCleaner::scan(const RunningAppsSnapshot& activeProcesses,
                                           const ScanProgressHandler& onProgress, std::stop_token stop)
{
    std::lock_guard lock(mutex_);
    const RunningAppsSnapshot snapshot = CleanerSupport::withLiveProcesses(activeProcesses, mergesLiveProcesses_, processes_);
    CleanupCategorySummary summary{CleanupCategoryKind::appLogs, QStringLiteral("App Logs"), {}, {}};

    const FileURL logs = logsFolder();
    const auto top = scanDirectory({logs, QStringLiteral("Scanning ~/Library/Logs"), 0.05, 0.65, 0, {},
                                    &AppLogCleaner::isExcludedTopLevelName},
                                   snapshot, onProgress, stop);
    if (!top)
        return summary;
    std::int64_t found = 0;
    for (const auto& c : top->candidates)
        found += c.allocatedBytes;
    const auto reports = scanDirectory({logs.appendingNative("DiagnosticReports"),
                                        QStringLiteral("Scanning ~/Library/Logs/DiagnosticReports"), 0.7, 0.28, found,
                                        QStringLiteral("DiagnosticReports / "), isAppleName},
                                       snapshot, onProgress, stop);

    summary.candidates = top->candidates;
    summary.warnings = top->warnings;
    if (reports) {
        summary.candidates.insert(summary.candidates.end(), reports->candidates.begin(), reports->candidates.end());
        summary.warnings += reports->warnings;
    }
    CleanerSupport::sortLargestFirst(summary.candidates);
    return summary;
}

std::optional<AppLogCleaner::FolderResult> AppLogCleaner::scanDirectory(const FolderScan& spec,
                                                                        const RunningAppsSnapshot& snapshot,
                                                                        const ScanProgressHandler& onProgress,
                                                                        std::stop_token stop) const
{
    const CleanerSupport::PhaseProgress progress(spec.phase, onProgress);
    progress.open(spec.baseBytes, spec.baseProgress);
    const auto excluded = [&](const QString& name) {
        return spec.isExcludedName(name) || isLiveLog(name, spec.folder.appending(name), snapshot);
    };
    const auto onItem = [&](const FileURL& url, std::int64_t, int done, int total, std::int64_t found) {
        progress.item(url, done, total, spec.baseBytes + found,
                      spec.baseProgress + spec.progressSpan * double(done) / double(std::max(total, 1)));
    };
    const EntryScan listing = CacheEntryScanner::scan(spec.folder, true, excluded, onItem, stop);
    if (stop.stop_requested())
        return std::nullopt;

    FolderResult result{{}, listing.warnings};
    for (const CacheEntry& entry : listing.entries) {
        if (auto made = candidate(entry, spec.displayPrefix, result.warnings))
            result.candidates.push_back(std::move(*made));
    }
    return result;
}

std::optional<CleanupCandidate> AppLogCleaner::candidate(const CacheEntry& entry, const QString& displayPrefix,
                                                         QStringList& warnings) const
{
    // Liveness was decided while listing; the guard only judges the path.
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::appLog), home_, systemRoot(), {});
    if (auto refusal = CleanerSupport::scanRefusal(guard, entry.url)) {
        warnings.append(*refusal);
        return std::nullopt;
    }
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::appLogs;
    c.displayName = displayPrefix + entry.url.lastComponent();
    c.subtitle = entry.url.deletingLastComponent().path();
    c.url = entry.url;
    c.allocatedBytes = entry.bytes;
    c.modifiedAt = entry.modifiedAt;
    c.safety = SafetyLevel::safe;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = true;
    return c;
}

// --- Clean ---------------------------------------------------------------------------------------

AppLogCleaner::OwnerEntry AppLogCleaner::ownerEntry(const FileURL& url) const
{
    const FileURL logs = logsFolder();
    const QStringList root = SafetyBlocklistRules::components(logs);
    const QStringList path = SafetyBlocklistRules::components(url);
    const auto n = root.size();
    if (path.size() <= n || SafetyBlocklistRules::key(path.mid(0, n)) != SafetyBlocklistRules::key(root))
        return {url.lastComponent(), url, false};
    const auto exact = SafetyBlocklistRules::nativeComponents(url);
    const FileURL top = logs.appendingNative(exact[size_t(n)]);
    if (AppCacheCleaner::nameKey(path[n]) == QLatin1String("diagnosticreports") && path.size() > n + 1)
        return {path[n + 1], top.appendingNative(exact[size_t(n) + 1]), true};
    return {path[n], top, false};
}

bool AppLogCleaner::isProtected(const FileURL& url, const RunningAppsSnapshot& fresh) const
{
    const OwnerEntry owner = ownerEntry(url);
    const bool excluded = owner.inDiagnosticReports ? isAppleName(owner.name) : isExcludedTopLevelName(owner.name);
    return excluded || isLiveLog(owner.name, owner.url, fresh);
}

std::vector<CleanupItemOutcome> AppLogCleaner::clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                     const RunningAppsProvider& processProvider, std::stop_token stop)
{
    std::lock_guard lock(mutex_);
    const auto cleanOne = [&](const CleanupCandidate& item, const RunningAppsSnapshot& fresh) {
        if (isProtected(item.url, fresh))
            return CleanerSupport::skipped(item, QStringLiteral("Protected or in use by a running app."));
        return GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appLog), home_, systemRoot(),
                                      fresh.executablePaths, permanentlyDelete, trash_, false);
    };
    return CleanerSupport::cleanEach(items, processProvider, mergesLiveProcesses_, processes_, stop, cleanOne);
}
