#include "NimbraApp/ViewModels/Engines.h"

#include "NimbraCore/Infrastructure/GuardedRemoval.h"
#include "NimbraCore/Scanners/AIAgentDataCleaner.h"
#include "NimbraCore/Scanners/AIModelCleaner.h"
#include "NimbraCore/Scanners/AppCacheCleaner.h"
#include "NimbraCore/Scanners/AppLogCleaner.h"
#include "NimbraCore/Scanners/DockerCleanupDriver.h"
#include "NimbraCore/Scanners/DuplicateFileCleaner.h"
#include "NimbraCore/Scanners/LargeFileCleaner.h"
#include "NimbraCore/Scanners/OldInstallerCleaner.h"
#include "NimbraCore/Scanners/PersonalWalkShare.h"
#include "NimbraCore/Scanners/PackageManagers/PackageManagerCacheCleaner.h"
#include "NimbraCore/Scanners/ProjectArtifactCleaner.h"
#include "NimbraCore/Scanners/ProjectArtifactScanner.h"
#include "NimbraCore/Scanners/TemporaryFilesCleaner.h"
#include "NimbraCore/Scanners/XcodeCacheCleaner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <initializer_list>
#include <string_view>

namespace {

struct FilledCategory {
    CleanupCategoryKind kind;
    const char* title;
};

struct StepRow {
    const char* id;
    const char* title;
    std::optional<CleanupCategoryKind> developerCategory;
    std::array<std::optional<FilledCategory>, 2> fills;
};

using K = CleanupCategoryKind;

const std::array<StepRow, 12>& stepTable()
{
    static const std::array<StepRow, 12> rows = {{
        {"projects", "Project artifacts", K::projectArtifacts, {FilledCategory{K::projectArtifacts, "Project Artifacts"}}},
        {"xcode", "Xcode & Simulators", K::xcodeAndSimulators, {FilledCategory{K::xcodeAndSimulators, "Xcode & Simulators"}}},
        {"packages", "Package managers", K::packageManagers, {FilledCategory{K::packageManagers, "Package Manager Caches"}}},
        {"aiModels", "AI Models", K::aiModels, {FilledCategory{K::aiModels, "AI Models"}}},
        {"aiAgentData", "AI Agents & Workspaces", K::aiAgentData, {FilledCategory{K::aiAgentData, "AI Agents & Workspaces"}}},
        {"appCaches", "App caches & Trash", std::nullopt,
         {FilledCategory{K::appCaches, "App Caches"}, FilledCategory{K::trash, "Trash"}}},
        {"appLogs", "App logs", std::nullopt, {FilledCategory{K::appLogs, "App Logs"}}},
        {"temporaryFiles", "Temporary files", std::nullopt, {FilledCategory{K::temporaryFiles, "Temporary Files"}}},
        {"oldInstallers", "Old installers", std::nullopt, {FilledCategory{K::oldInstallers, "Old Installers"}}},
        {"largeFiles", "Large & Old Files", std::nullopt, {FilledCategory{K::largeFiles, "Large & Old Files"}}},
        {"duplicateFiles", "Duplicate files", std::nullopt, {FilledCategory{K::duplicateFiles, "Duplicate Files"}}},
        {"docker", "Docker & Containers", K::docker, {FilledCategory{K::docker, "Docker & Containers"}}},
    }};
    return rows;
}

// The output of a step whose engine is not part of this build: its categories, empty, each with a
// warning, so that a scan shows the gap instead of a clean result.
ScanStepRunner notBuiltRunner(const StepRow& row)
{
    std::vector<CleanupCategorySummary> summaries;
    for (const auto& fill : row.fills) {
        if (fill) {
            summaries.push_back({fill->kind, QString::fromUtf8(fill->title), {},
                                 {QStringLiteral("This scan module is not part of this build yet; nothing was scanned.")}});
        }
    }
    return [summaries](const std::vector<FileURL>&, const RunningAppsSnapshot&, const ScanProgressHandler&,
                       std::stop_token) { return ScanStepOutput{summaries, std::nullopt}; };
}

ScanStepOutput single(CleanupCategorySummary summary)
{
    return ScanStepOutput{{std::move(summary)}, std::nullopt};
}

// The runner of a step whose engine is part of this build; none otherwise.
std::optional<ScanStepRunner> builtRunner(const Engines& engines, std::string_view id)
{
    if (id == "projects" && engines.projectScanner) {
        return [scanner = engines.projectScanner](const std::vector<FileURL>& roots, const RunningAppsSnapshot&,
                                                  const ScanProgressHandler& onProgress, std::stop_token stop) {
            return single(scanner->scan(roots, onProgress, std::move(stop)));
        };
    }
    if (id == "appCaches" && engines.appCache) {
        return [cleaner = engines.appCache](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                            const ScanProgressHandler& onProgress, std::stop_token stop) {
            auto found = cleaner->scan(snapshot, onProgress, std::move(stop));
            return ScanStepOutput{{std::move(found.appCaches), std::move(found.trash)}, std::nullopt};
        };
    }
    if (id == "appLogs" && engines.appLogs) {
        return [cleaner = engines.appLogs](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                           const ScanProgressHandler& onProgress, std::stop_token stop) {
            return single(cleaner->scan(snapshot, onProgress, std::move(stop)));
        };
    }
    if (id == "temporaryFiles" && engines.temporaryFiles) {
        return [cleaner = engines.temporaryFiles](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                                  const ScanProgressHandler& onProgress, std::stop_token stop) {
            return single(cleaner->scan(snapshot, onProgress, std::move(stop)));
        };
    }
    return std::nullopt;
}

CleanupItemOutcome notBuiltOutcome(const CleanupCandidate& candidate)
{
    return CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, 0, OutcomeStatus::skipped,
                                    QStringLiteral("The cleaner for this item is not part of this build yet; "
                                                   "nothing was removed."));
}

// The cleans that run a tool see the run's stop token, so Cancel ends the tool. One stopped before
// it began gives no outcome; the item then says so instead of vanishing from the report.
std::vector<CleanupItemOutcome> orNotStarted(std::vector<CleanupItemOutcome> outcomes, const CleanupCandidate& candidate)
{
    if (outcomes.empty()) {
        outcomes.push_back(CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, 0,
                                                    OutcomeStatus::skipped,
                                                    QStringLiteral("Cancelled before it started; nothing was removed.")));
    }
    return outcomes;
}

// A step filled by one engine whose scan gives one summary.
template <class Cleaner>
ScanStepRunner singleSummaryRunner(std::shared_ptr<Cleaner> cleaner)
{
    return [cleaner](const std::vector<FileURL>&, const RunningAppsSnapshot&, const ScanProgressHandler& onProgress,
                     std::stop_token stop) { return ScanStepOutput{{cleaner->scan(onProgress, stop)}, std::nullopt}; };
}

} // namespace

Engines Engines::live(const LiveOptions& options)
{
    const TrashFunction trash = options.trash ? options.trash : GuardedRemoval::systemTrash();
    const FileURL systemRoot = options.systemRoot.isEmpty() ? FileURL::fromPath(QStringLiteral("/")) : options.systemRoot;
    Engines engines;
    engines.projectScanner = std::make_shared<ProjectArtifactScanner>(options.home);
    engines.projects = std::make_shared<ProjectArtifactCleaner>(options.home, trash);
    engines.xcode = std::make_shared<XcodeCacheCleaner>(options.home, trash, XcodeCacheCleaner::SimulatorFunctions{}, true);
    engines.aiModels = std::make_shared<AIModelCleaner>(options.home, trash, true);
    engines.appCache = std::make_shared<AppCacheCleaner>(options.home, trash, true);
    engines.appLogs = std::make_shared<AppLogCleaner>(options.home, trash, true);
    engines.temporaryFiles = std::make_shared<TemporaryFilesCleaner>(
        options.home, options.temporaryRoot.value_or(TemporaryFilesCleaner::defaultRoot()), systemRoot, ::getuid(),
        TemporaryFilesCleaner::defaultMinimumBytes, trash, true);
    engines.oldInstallers = std::make_shared<OldInstallerCleaner>(options.home, trash);
    engines.packages = std::make_shared<PackageManagerCacheCleaner>(
        options.home, trash, PackageManagerCacheCleaner::livePnpmResolver(), HomebrewCleanupSupport::liveResolver(),
        HomebrewCleanupSupport::liveRunner());
    // The two steps start together and walk the same personal folders: one walk serves both.
    const auto personalWalks = std::make_shared<PersonalWalkShare>();
    engines.largeFiles = std::make_shared<LargeFileCleaner>(options.home, LargeFileCleaner::defaultMinimumBytes,
                                                            std::nullopt, trash, personalWalks);
    engines.duplicates = std::make_shared<DuplicateFileCleaner>(
        options.home, DuplicateFileCleaner::defaultMinimumBytes, std::nullopt, trash, personalWalks);
    DockerCleanupDependencies docker = DockerCleanupDependencies::live();
    if (DockerCommands::pinnedDigest(options.dockerTrimImage))
        docker.trimImage = options.dockerTrimImage;
    engines.docker = std::make_shared<DockerCleanupDriver>(options.home, std::move(docker), systemRoot);
    engines.aiAgentData = std::make_shared<AIAgentDataCleaner>(options.home, trash, true, AIAgentDataCleaner::Clock(),
                                                               options.aiSessionRetentionDays,
                                                               &AIAgentDataCleaner::liveWorktreeStatus);
    return engines;
}

std::optional<ScanStepRunner> Engines::engineRunner(std::string_view stepID) const
{
    if (auto runner = builtRunner(*this, stepID))
        return runner;
    if (stepID == "xcode" && xcode) {
        return [cleaner = xcode](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                 const ScanProgressHandler& onProgress, std::stop_token stop) {
            return single(cleaner->scan(snapshot, onProgress, std::move(stop)));
        };
    }
    if (stepID == "aiModels" && aiModels) {
        return [cleaner = aiModels](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                    const ScanProgressHandler& onProgress, std::stop_token stop) {
            return single(cleaner->scan(snapshot, onProgress, std::move(stop)));
        };
    }
    if (stepID == "oldInstallers" && oldInstallers)
        return singleSummaryRunner(oldInstallers);
    if (stepID == "packages" && packages)
        return singleSummaryRunner(packages);
    if (stepID == "largeFiles" && largeFiles)
        return singleSummaryRunner(largeFiles);
    if (stepID == "duplicateFiles" && duplicates)
        return singleSummaryRunner(duplicates);
    if (stepID == "docker" && docker) {
        return [driver = docker](const std::vector<FileURL>&, const RunningAppsSnapshot&,
                                 const ScanProgressHandler& onProgress, std::stop_token stop) {
            DockerCleanupDriver::Inspection found = driver->inspect(onProgress, std::move(stop));
            return ScanStepOutput{{std::move(found.summary)}, sizeInfo(found.snapshot)};
        };
    }
    if (stepID == "aiAgentData" && aiAgentData) {
        return [cleaner = aiAgentData](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                       const ScanProgressHandler& onProgress, std::stop_token stop) {
            return single(cleaner->scan(snapshot, onProgress, std::move(stop)));
        };
    }
    return std::nullopt;
}

std::vector<ScanStep> Engines::scanSteps() const
{
    std::vector<ScanStep> steps;
    steps.reserve(stepTable().size());
    for (const auto& row : stepTable()) {
        steps.push_back({QString::fromLatin1(row.id), QString::fromUtf8(row.title), row.developerCategory,
                         engineRunner(row.id).value_or(notBuiltRunner(row))});
    }
    return steps;
}

std::vector<CleanupItemOutcome> Engines::clean(const CleanupCandidate& candidate, const CleanupOptions& options) const
{
    switch (candidate.category) {
    case K::appUninstaller:
        return {CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, 0, OutcomeStatus::skipped,
                                         QStringLiteral("Apps are removed from the Uninstaller screen."))};
    case K::appCaches:
        if (appCache)
            return appCache->cleanCaches({candidate}, options.permanentlyDelete, options.processProvider());
        break;
    case K::trash:
        if (appCache)
            return appCache->emptyTrash({candidate});
        break;
    case K::appLogs:
        if (appLogs)
            return appLogs->clean({candidate}, options.permanentlyDelete, options.processProvider());
        break;
    case K::temporaryFiles:
        if (temporaryFiles)
            return temporaryFiles->clean({candidate}, options.permanentlyDelete, options.processProvider());
        break;
    case K::packageManagers:
        if (packages)
            return orNotStarted(packages->clean({candidate}, options.permanentlyDelete, options.stop), candidate);
        break;
    case K::projectArtifacts:
        if (projects)
            return orNotStarted(projects->clean({candidate}, options.permanentlyDelete, options.allowedRoots, options.stop),
                                candidate);
        break;
    case K::xcodeAndSimulators:
        if (xcode)
            return xcode->clean({candidate}, options.permanentlyDelete, options.processProvider(), options.stop);
        break;
    case K::docker:
        if (docker)
            return docker->executeCleanup(candidate, options.quitHandler(), options.stop).itemOutcomes;
        break;
    case K::aiModels:
        if (aiModels)
            return aiModels->clean({candidate}, options.permanentlyDelete, options.processProvider());
        break;
    case K::aiAgentData:
        if (aiAgentData)
            return orNotStarted(
                aiAgentData->clean({candidate}, options.permanentlyDelete, options.processProvider(), options.stop),
                candidate);
        break;
    case K::oldInstallers:
        if (oldInstallers)
            return oldInstallers->clean({candidate}, options.permanentlyDelete);
        break;
    case K::largeFiles:
        if (largeFiles)
            return largeFiles->clean({candidate}, options.permanentlyDelete);
        break;
    case K::duplicateFiles:
        if (duplicates)
            return duplicates->clean({candidate}, options.permanentlyDelete);
        break;
    }
    return {notBuiltOutcome(candidate)};
}

std::optional<std::int64_t> Engines::logicalSizeWithoutFollowing(const FileURL& url)
{
    struct stat status {};
    if (::lstat(url.c_str(), &status) != 0)
        return std::nullopt;
    return std::int64_t(status.st_size);
}
