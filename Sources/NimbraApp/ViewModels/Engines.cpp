/*
 * Builds the cleaner engines, turns them into an ordered list of scan steps and sends each item to
 * be cleaned to the engine that owns its category. For a scan, stepTable() gives one runner per
 * step, each holding its engine by shared pointer, and every runner is wrapped so that entry
 * identities are recorded before the findings leave. For a clean, clean() first asks what running
 * processes use, then picks the source of the running applications, then switches on the category.
 * Both paths begin with requireEveryEngine(), so an incomplete set stops the program before any
 * work.
 */
#include "NimbraApp/ViewModels/Engines.h"

#include "NimbraApp/ViewModels/CurrentOwnerTable.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"
#include "NimbraCore/Scanners/AI/AIModelCleaner.h"
#include "NimbraCore/Scanners/Caches/AppCacheCleaner.h"
#include "NimbraCore/Scanners/Logs/AppLogCleaner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Support/CleanupRunShare.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"
#include "NimbraStatusKit/Link/MenuBarHelperLocator.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupDriver.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileCleaner.h"
#include "NimbraCore/Scanners/Personal/LargeFileCleaner.h"
#include "NimbraCore/Scanners/Personal/OldInstallerCleaner.h"
#include "NimbraCore/Scanners/Personal/PersonalWalkShare.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheCleaner.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactCleaner.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactScanner.h"
#include "NimbraCore/Scanners/TemporaryFiles/TemporaryFilesCleaner.h"
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

using K = CleanupCategoryKind;

// The summaries moved in: a list built from braces would copy every candidate.
ScanStepOutput outputOf(CleanupCategorySummary summary, std::optional<CleanupCategorySummary> second = std::nullopt,
                        std::optional<DockerSizeInfo> docker = std::nullopt)
{
    ScanStepOutput output;
    // The exact count keeps the second push_back from reallocating and moving the first summary
    // again.
    output.summaries.reserve(second ? 2 : 1);
    output.summaries.push_back(std::move(summary));
    if (second)
        output.summaries.push_back(std::move(*second));
    output.docker = std::move(docker);
    return output;
}

ScanStepOutput single(CleanupCategorySummary summary)
{
    return outputOf(std::move(summary));
}

// What a step runs, and whether it looks at the running programs.
struct StepRun {
    ScanStepRunner runner;
    // Set only through blind() and seeing(), so it agrees with the kind of function that was
    // wrapped; scanSteps() copies it into the ScanStep.
    bool readsRunningApps;
};

using BlindRunner = std::function<ScanStepOutput(const std::vector<FileURL>& scanRoots,
                                                 const ScanProgressHandler& onProgress, std::stop_token stop)>;

// A step that never looks at the running programs is never handed them: it cannot come to depend
// on them while the store starts it before they are read.
StepRun blind(BlindRunner run)
{
    // The adapter takes the snapshot as an unnamed parameter and drops it, so both kinds of step
    // end up with the one ScanStepRunner signature.
    return {[run = std::move(run)](const std::vector<FileURL>& roots, const RunningAppsSnapshot&,
                                   const ScanProgressHandler& onProgress,
                                   std::stop_token stop) { return run(roots, onProgress, std::move(stop)); },
            false};
}

StepRun seeing(ScanStepRunner run)
{
    // The function already has the full signature and is passed on as it is; only the flag differs
    // from what blind() gives.
    return {std::move(run), true};
}

// A step filled by one engine whose scan gives one summary.
template <class Cleaner>
StepRun singleSummaryRunner(std::shared_ptr<Cleaner> cleaner)
{
    // The lambda holds its own shared pointer, so a step can still run after the Engines set it
    // was built from is gone.
    return blind([cleaner](const std::vector<FileURL>&, const ScanProgressHandler& onProgress, std::stop_token stop) {
        return single(cleaner->scan(onProgress, stop));
    });
}

// A step filled by one engine that leaves alone what the running applications hold.
template <class Cleaner>
StepRun runningAppsRunner(std::shared_ptr<Cleaner> cleaner)
{
    // Fits an engine whose scan takes the snapshot first and returns one summary. An engine with
    // another argument order, such as old installers, or with two summaries, such as app caches,
    // needs a runner of its own.
    return seeing([cleaner](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                            const ScanProgressHandler& onProgress, std::stop_token stop) {
        return single(cleaner->scan(snapshot, onProgress, std::move(stop)));
    });
}

StepRun projectsRunner(const Engines& engines)
{
    // Project artifacts are the one step that looks at the scan roots; the other runners leave
    // that parameter unnamed.
    return blind([scanner = engines.projectScanner](const std::vector<FileURL>& roots, const ScanProgressHandler& onProgress,
                                                    std::stop_token stop) {
        return single(scanner->scan(roots, onProgress, std::move(stop)));
    });
}

StepRun appCachesRunner(const Engines& engines)
{
    return seeing([cleaner = engines.appCache](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                               const ScanProgressHandler& onProgress, std::stop_token stop) {
        // One scan yields two summaries, so this step's output holds the app caches first and the
        // Trash second. clean() later sends both categories back to this same engine.
        auto found = cleaner->scan(snapshot, onProgress, std::move(stop));
        return outputOf(std::move(found.appCaches), std::move(found.trash));
    });
}

// Old installers reads the running programs only when it finds an application image, and then
// takes them from the scan's snapshot.
StepRun oldInstallersRunner(const Engines& engines)
{
    return seeing([cleaner = engines.oldInstallers](const std::vector<FileURL>&, const RunningAppsSnapshot& snapshot,
                                                    const ScanProgressHandler& onProgress, std::stop_token stop) {
        return single(cleaner->scan(onProgress, std::move(stop), snapshot));
    });
}

StepRun dockerRunner(const Engines& engines)
{
    return blind([driver = engines.docker](const std::vector<FileURL>&, const ScanProgressHandler& onProgress,
                                           std::stop_token stop) {
        DockerCleanupDriver::Inspection found = driver->inspect(onProgress, std::move(stop));
        // The size comes from the same inspection as the summary, so both describe one look at the
        // host. It is empty when the inspection has neither a located runtime nor a raw image.
        std::optional<DockerSizeInfo> size = Engines::sizeInfo(found.snapshot);
        return outputOf(std::move(found.summary), std::nullopt, std::move(size));
    });
}

// Every step's findings leave with the identity of the entries they name, whichever engine found
// them, so that a removal can tell the item the user reviewed from another put in its place.
ScanStepRunner recordingIdentities(ScanStepRunner runner)
{
    return [runner = std::move(runner)](const std::vector<FileURL>& roots, const RunningAppsSnapshot& snapshot,
                                        const ScanProgressHandler& onProgress, std::stop_token stop) {
        // The engine's scan must have returned before the loop below can record anything, and both
        // happen in one call, so no caller sees a summary without its identities. The loop covers
        // the whole list because a step may give two summaries.
        ScanStepOutput output = runner(roots, snapshot, onProgress, std::move(stop));
        for (CleanupCategorySummary& summary : output.summaries)
            CleanerSupport::recordIdentities(summary.candidates);
        return output;
    };
}

// A row holds a plain function pointer and no engine, so one table serves every Engines set; the
// engine is picked when scanSteps() calls run with the set at hand.
struct StepRow {
    const char* id;
    const char* title;
    // Empty for the steps outside the developer categories, such as app logs or old installers.
    std::optional<CleanupCategoryKind> developerCategory;
    StepRun (*run)(const Engines&);
};

// The rows are built at the first call and kept, and their order is the order of the scan steps.
// The count is part of the array type: a new step needs the 12 raised here and in the definition
// below. A count larger than the rows given would still compile and leave a last row with a null
// run pointer, which scanSteps() would call.
const std::array<StepRow, 12>& stepTable()
{
    static const std::array<StepRow, 12> rows = {{
        {"projects", "Project artifacts", K::projectArtifacts, &projectsRunner},
        {"xcode", "Xcode & Simulators", K::xcodeAndSimulators,
         [](const Engines& e) { return runningAppsRunner(e.xcode); }},
        {"packages", "Package managers", K::packageManagers,
         [](const Engines& e) { return singleSummaryRunner(e.packages); }},
        {"aiModels", "AI Models", K::aiModels, [](const Engines& e) { return runningAppsRunner(e.aiModels); }},
        {"aiAgentData", "AI Agents & Workspaces", K::aiAgentData,
         [](const Engines& e) { return runningAppsRunner(e.aiAgentData); }},
        {"appCaches", "App caches & Trash", std::nullopt, &appCachesRunner},
        {"appLogs", "App logs", std::nullopt, [](const Engines& e) { return runningAppsRunner(e.appLogs); }},
        {"temporaryFiles", "Temporary files", std::nullopt,
         [](const Engines& e) { return runningAppsRunner(e.temporaryFiles); }},
        {"oldInstallers", "Old installers", std::nullopt, &oldInstallersRunner},
        {"largeFiles", "Large & Old Files", std::nullopt,
         [](const Engines& e) { return singleSummaryRunner(e.largeFiles); }},
        {"duplicateFiles", "Duplicate files", std::nullopt,
         [](const Engines& e) { return singleSummaryRunner(e.duplicates); }},
        {"docker", "Docker & Containers", K::docker, &dockerRunner},
    }};
    return rows;
}

// The cleans that run a tool see the run's stop token, so Cancel ends the tool. One stopped before
// it began gives no outcome; the item then says so instead of vanishing from the report.
std::vector<CleanupItemOutcome> orNotStarted(std::vector<CleanupItemOutcome> outcomes, const CleanupCandidate& candidate)
{
    // Only an empty list is filled in. An engine that reported anything, a failure included, keeps
    // its outcomes as they are.
    if (outcomes.empty()) {
        outcomes.push_back(CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, 0,
                                                    OutcomeStatus::skipped,
                                                    QStringLiteral("Cancelled before it started; nothing was removed.")));
    }
    return outcomes;
}

// The given owners, or those of the system root, read once when first asked.
AppLogCleaner::OwnerTableProvider ownersOf(AppLogCleaner::OwnerTableProvider given, const FileURL& home,
                                           const FileURL& systemRoot)
{
    if (given)
        return given;
    // The table sits behind a shared pointer because a std::function can be copied: every copy
    // then asks the same table, and the owners are not read again for each.
    const auto owners = std::make_shared<CurrentOwnerTable>(BasePlaceRule::livePlaces(home), systemRoot);
    return [owners] { return owners->get(); };
}

} // namespace

Engines Engines::live(const LiveOptions& options, InstalledOwners installedOwners)
{
    // The fallbacks are settled once, up front, so that the engines which take a trash function, a
    // system root or a process list all work with the same one.
    const TrashFunction trash = options.trash ? options.trash : GuardedRemoval::trashOf(options.home);
    const FileURL systemRoot = options.systemRoot.isEmpty() ? FileURL::fromPath(QStringLiteral("/")) : options.systemRoot;
    const RunningProcessInspector::Enumerator processes = options.processes ? options.processes : RunningProcessInspector::live();
    Engines engines;
    engines.projectScanner = std::make_shared<ProjectArtifactScanner>(options.home);
    engines.projects = std::make_shared<ProjectArtifactCleaner>(options.home, trash);
    engines.xcode = std::make_shared<XcodeCacheCleaner>(options.home, trash, XcodeCacheCleaner::SimulatorFunctions{}, true);
    engines.aiModels = std::make_shared<AIModelCleaner>(options.home, trash, true);
    // The lambda copies the home, so it stays valid after the options are gone, and it looks for
    // the folders when it is called, not while the engines are being built.
    const auto trashFolders = options.trashFolders ? options.trashFolders
                                                   : [home = options.home] { return TrashFolders::find(TrashFolders::live(home)); };
    engines.appCache = std::make_shared<AppCacheCleaner>(options.home, trash, true, processes,
                                                         PreselectionEvidenceSources::live(systemRoot), trashFolders);
    engines.appLogs = std::make_shared<AppLogCleaner>(options.home, trash, true, processes,
                                                      AppLogCleaner::OpenFilesProbe(),
                                                      ownersOf(std::move(installedOwners), options.home, systemRoot),
                                                      AppLogCleaner::liveLaunchers(options.home, systemRoot),
                                                      PreselectionEvidenceSources::live(systemRoot));
    engines.temporaryFiles = std::make_shared<TemporaryFilesCleaner>(
        options.home, options.temporaryRoot.value_or(TemporaryFilesCleaner::defaultRoot()), systemRoot, ::getuid(),
        TemporaryFilesCleaner::defaultMinimumBytes, trash, true);
    engines.oldInstallers = std::make_shared<OldInstallerCleaner>(options.home, trash);
    engines.packages = std::make_shared<PackageManagerCacheCleaner>(
        options.home, trash, PackageManagerCacheCleaner::livePnpmResolver(), HomebrewCleanupSupport::liveResolver(),
        HomebrewCleanupSupport::liveRunner(), PackageManagerCacheCleaner::RunningPathsProvider(), ProcessRunFunction(),
        PreselectionEvidenceSources::live(systemRoot));
    // The two steps start together and walk the same personal folders: one walk serves both, and
    // keeps only the files one of them could offer.
    const auto personalWalks = std::make_shared<PersonalWalkShare>(std::vector<PersonalWalkShare::Minimum>{
        {1, LargeFileCleaner::defaultMinimumBytes}, {DuplicateFileCleaner::defaultMinimumBytes, 1}});
    // Each of the two engines must get the same minimum that went into the share above. With a
    // lower one, an engine would expect files that the common walk had not kept.
    engines.largeFiles = std::make_shared<LargeFileCleaner>(options.home, LargeFileCleaner::defaultMinimumBytes,
                                                            std::nullopt, trash, personalWalks);
    engines.duplicates = std::make_shared<DuplicateFileCleaner>(
        options.home, DuplicateFileCleaner::defaultMinimumBytes, std::nullopt, trash, personalWalks);
    DockerCleanupDependencies docker = DockerCleanupDependencies::live();
    // An image that fails this test is dropped without an error, and the trim image from the live
    // dependencies stays.
    if (DockerCommands::pinnedDigest(options.dockerTrimImage))
        docker.trimImage = options.dockerTrimImage;
    engines.docker = std::make_shared<DockerCleanupDriver>(options.home, std::move(docker), systemRoot);
    engines.aiAgentData = std::make_shared<AIAgentDataCleaner>(options.home, trash, true, AIAgentDataCleaner::Clock(),
                                                               options.aiSessionRetentionDays,
                                                               &AIAgentDataCleaner::liveWorktreeStatus);
    // The reader must be set before the next line wraps it. Both are kept: clean() hands the plain
    // reader to a run's share, and asks the wrapped one for an item cleaned without a share.
    engines.processesInUseReader = options.processesInUse ? options.processesInUse : ProcessesInUse::live(ownPrograms());
    engines.processesInUse = std::make_shared<ProcessesInUse::Recent>(engines.processesInUseReader, options.processesInUseAge);
    engines.processTable = processes;
    engines.readingAge = options.processesInUseAge;
    return engines;
}

void Engines::requireEveryEngine() const
{
    // The list is kept by hand. A new engine needs an entry here, or a null pointer would get
    // through to the step or the switch case that uses it.
    const std::pair<const char*, bool> present[] = {
        {"projectScanner", bool(projectScanner)}, {"projects", bool(projects)}, {"xcode", bool(xcode)},
        {"packages", bool(packages)}, {"aiModels", bool(aiModels)}, {"aiAgentData", bool(aiAgentData)},
        {"appCache", bool(appCache)}, {"appLogs", bool(appLogs)}, {"temporaryFiles", bool(temporaryFiles)},
        {"oldInstallers", bool(oldInstallers)}, {"largeFiles", bool(largeFiles)}, {"duplicates", bool(duplicates)},
        {"docker", bool(docker)}, {"processesInUse", bool(processesInUse)},
    };
    for (const auto& [name, isPresent] : present) {
        // qFatal does not return, so the message names the first missing engine in the order of
        // the list.
        if (!isPresent)
            qFatal("Engines: the %s engine is missing", name);
    }
}

std::vector<ScanStep> Engines::scanSteps() const
{
    requireEveryEngine();
    std::vector<ScanStep> steps;
    steps.reserve(stepTable().size());
    for (const auto& row : stepTable()) {
        // Binds the row to this set's engine. The runner copies the shared pointer, so replacing
        // an engine in the set later does not change steps that were already built.
        StepRun run = row.run(*this);
        // Moving the runner out leaves the flag of the same StepRun untouched, so it can still be
        // read at the end of this line's braces.
        steps.push_back({QString::fromLatin1(row.id), QString::fromUtf8(row.title), row.developerCategory,
                         recordingIdentities(std::move(run.runner)), run.readsRunningApps});
    }
    return steps;
}

// Handles one item from start to end. The engines work on lists, so each gets a list of one, and
// the outcomes that come back are all about this candidate.
std::vector<CleanupItemOutcome> Engines::clean(const CleanupCandidate& candidate, const CleanupOptions& options) const
{
    requireEveryEngine();
    // The engines that start no tool are not handed the run's stop token, which would let them
    // return no outcome at all; the watch still ends a long removal between two entries. Its bytes
    // are estimated from a sample of the entries: they show how far an item has come, and a
    // stopped or failed item's part freed, while the items of a run cost about rm's one call per
    // entry.
    const RemovalWatch watch = RemovalWatch::estimating(options.stop, options.onRemovalProgress);
    const bool permanently = options.permanentlyDelete;
    // Null when the item is cleaned outside a run. The pointer is only borrowed: the options keep
    // the share alive during the call.
    CleanupRunShare* const run = options.run.get();
    if (goesByPath(candidate)) {
        // Both sources accept a reading of the same age, since live() stores processesInUseAge in
        // readingAge and also builds the Recent with it.
        const auto inUse = run ? run->processesInUse(processesInUseReader, readingAge) : processesInUse->current();
        if (auto kept = inUse->keptOutcome(candidate))
            return {std::move(*kept)};
    }
    // A run asks the host for its running applications (and lists the processes) once for many
    // items, not before each.
    const RunningAppsProvider provider = !run ? options.processProvider()
                                              : RunningAppsProvider([run, host = options.processProvider(), this] {
                                                    // The share and this set are captured as bare
                                                    // pointers, so the provider is good only while this
                                                    // call lasts and an engine must not keep it.
                                                    return run->runningApps(host, processTable, readingAge);
                                                });
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // category that has no case.
    switch (candidate.category) {
    case K::appCaches:
        // Caches and logs also take the share itself, besides the provider, so that the evidence
        // behind their judgements is read once for the whole run.
        return appCache->cleanCaches({candidate}, permanently, provider, {}, watch, run);
    case K::trash:
        // Outside a run the Trash gets an empty provider, not the host's; within one it uses the
        // run's shared reading.
        return appCache->emptyTrash({candidate}, {}, watch, run ? provider : RunningAppsProvider());
    case K::appLogs:
        return appLogs->clean({candidate}, permanently, provider, {}, watch, run);
    case K::temporaryFiles:
        return temporaryFiles->clean({candidate}, permanently, provider, {}, watch);
    case K::packageManagers:
        return orNotStarted(packages->clean({candidate}, permanently, options.stop, watch), candidate);
    case K::projectArtifacts:
        // This is the one category that is handed the allowed roots.
        return orNotStarted(projects->clean({candidate}, permanently, options.allowedRoots, options.stop, watch),
                            candidate);
    case K::xcodeAndSimulators:
        return xcode->clean({candidate}, permanently, provider, options.stop, watch);
    case K::docker:
        // The driver takes neither the permanent flag nor the watch, so that choice and the byte
        // progress play no part for containers. Of its result only the item outcomes are passed
        // on.
        return docker->executeCleanup(candidate, options.quitHandler(), options.stop).itemOutcomes;
    case K::aiModels:
        return aiModels->clean({candidate}, permanently, provider, {}, watch);
    case K::aiAgentData:
        return orNotStarted(aiAgentData->clean({candidate}, permanently, provider, options.stop, watch),
                            candidate);
    case K::oldInstallers:
        // This engine and the next two take no provider of running applications; for them the
        // in-use check above is the part of clean() that looks at processes.
        return oldInstallers->clean({candidate}, permanently, {}, watch);
    case K::largeFiles:
        return largeFiles->clean({candidate}, permanently, {}, watch);
    case K::duplicateFiles:
        return duplicates->clean({candidate}, permanently, {}, watch);
    case K::appUninstaller:
        break;
    }
    // Reached by the uninstaller category, which breaks out of the switch. The item gets a skipped
    // outcome, so it still shows in the report with nothing removed.
    return {CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, 0, OutcomeStatus::skipped,
                                     QStringLiteral("Apps are removed from the Uninstaller screen."))};
}

// False makes clean() pass over the in-use check, so a container item goes to its driver without
// one. The two categories are tested first, and isRemovedByPath() is not asked about them.
bool Engines::goesByPath(const CleanupCandidate& candidate)
{
    return candidate.category != K::docker && candidate.category != K::appUninstaller
        && CleanerSupport::isRemovedByPath(candidate);
}

std::vector<std::string> Engines::ownPrograms()
{
    const std::string self = OpenFileTable::resolvedPath(FileURL::fromNative("/proc/self/exe"));
    // An unchanged path is taken to mean that the link could not be resolved. The list is then
    // empty, and no process is set apart as the program's own.
    if (self == "/proc/self/exe")
        return {};
    const FileURL executable = FileURL::fromNative(self);
    std::vector<std::string> programs{self};
    // With the program at /opt/app/bin/main, the helper is looked up from /opt/app/bin. If none is
    // found, the list holds this program alone. The helper's path is resolved too, because a
    // process's exe link names the real file and not a symbolic link to it.
    if (const auto helper = MenuBarHelperLocator::helperExecutableURL(executable.deletingLastComponent(), executable))
        programs.push_back(OpenFileTable::resolvedPath(*helper));
    return programs;
}

// st_size is the file's length, holes included: a sparse image 64 GB long with 10 GB written gives
// 64 GB, which sizeInfo() reports beside the allocated bytes. For a symbolic link it is the length
// of the link's text. When lstat fails, sizeInfo() uses the physical size for both figures.
std::optional<std::int64_t> Engines::logicalSizeWithoutFollowing(const FileURL& url)
{
    struct stat status {};
    if (::lstat(url.c_str(), &status) != 0)
        return std::nullopt;
    return std::int64_t(status.st_size);
}
