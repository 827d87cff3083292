#pragma once

#include "NimbraApp/ViewModels/CleanupOptions.h"
#include "NimbraApp/ViewModels/DockerSizeInfo.h"
#include "NimbraApp/ViewModels/ScanStep.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Infrastructure/Processes/ProcessesInUse.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Removal/TrashFolders.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ProjectArtifactScanner;
class ProjectArtifactCleaner;
class XcodeCacheCleaner;
class PackageManagerCacheCleaner;
class AIModelCleaner;
class AIAgentDataCleaner;
class AppCacheCleaner;
class AppLogCleaner;
class TemporaryFilesCleaner;
class OldInstallerCleaner;
class LargeFileCleaner;
class DuplicateFileCleaner;
class DockerCleanupDriver;
class InstalledOwnerTable;

// The cleaner engines, shared by the scan steps and the cleanup dispatch. Copies share the engines.
// A set is whole: only live() makes one. A caller may replace an engine with another (tests put one
// over a fixture home) but never with none: scanSteps() and clean() stop the program (qFatal) when
// an engine is missing, as that is a fault of the caller that a quiet step would only hide.
struct Engines {
    std::shared_ptr<ProjectArtifactScanner> projectScanner;
    std::shared_ptr<ProjectArtifactCleaner> projects;
    std::shared_ptr<XcodeCacheCleaner> xcode;
    std::shared_ptr<PackageManagerCacheCleaner> packages;
    std::shared_ptr<AIModelCleaner> aiModels;
    std::shared_ptr<AIAgentDataCleaner> aiAgentData;
    std::shared_ptr<AppCacheCleaner> appCache;
    std::shared_ptr<AppLogCleaner> appLogs;
    std::shared_ptr<TemporaryFilesCleaner> temporaryFiles;
    std::shared_ptr<OldInstallerCleaner> oldInstallers;
    std::shared_ptr<LargeFileCleaner> largeFiles;
    std::shared_ptr<DuplicateFileCleaner> duplicates;
    std::shared_ptr<DockerCleanupDriver> docker;
    // What running processes use, read right before an item that goes by its path (a program may
    // have started since the scan), or less than a second before it (ProcessesInUse::Recent).
    std::shared_ptr<ProcessesInUse::Recent> processesInUse;
    // The readers a cleanup run's share (CleanupOptions::run) reads through, and how long one of
    // its readings serves the items that follow it.
    ProcessesInUse::Reader processesInUseReader;
    RunningProcessInspector::Enumerator processTable;
    std::chrono::milliseconds readingAge = ProcessesInUse::Recent::defaultAge;

    // Where the live engines work. Empty values stand for the running system's own: the freedesktop
    // Trash of the home, the system temporary folder and "/".
    struct LiveOptions {
        FileURL home;
        TrashFunction trash;
        std::optional<FileURL> temporaryRoot;
        FileURL systemRoot;
        // The AI-session retention in days, read at each AI-agent scan and prune; empty reads 7.
        std::function<int()> aiSessionRetentionDays;
        // The container trim's image in place of DockerCommands::trimImage; used only when it is
        // pinned by digest.
        QString dockerTrimImage;
        // Replaces the reading of this system's process table (ProcessesInUse::live) when set.
        ProcessesInUse::Reader processesInUse = {};
        // Replaces the list of this system's processes (RunningProcessInspector::live) when set.
        RunningProcessInspector::Enumerator processes = {};
        // How long one reading of the process table serves the items that follow it.
        std::chrono::milliseconds processesInUseAge = ProcessesInUse::Recent::defaultAge;
        // Replaces the Trash folders of the home and this system's volumes (TrashFolders::live)
        // when set.
        std::function<std::vector<TrashFolder>()> trashFolders = {};
    };
    // The installed owners the log scan asks (see AppLogCleaner::OwnerTableProvider).
    using InstalledOwners = std::function<std::shared_ptr<const InstalledOwnerTable>()>;

    // Builds every engine of the program, once; starts nothing. Without installed owners, those of
    // the system root are read when first asked, and kept.
    [[nodiscard]] static Engines live(const LiveOptions& options, InstalledOwners installedOwners = {});

    // The twelve scan modules in their fixed order, whatever is detected; built at each call.
    [[nodiscard]] std::vector<ScanStep> scanSteps() const;

    // Hands the candidate to the one engine that owns its category and returns that engine's
    // outcomes unchanged. An item that goes by its path is first kept, as skipped, while a running
    // process uses it (ProcessesInUse::keptOutcome), the engine never asked. Korvane's own programs
    // (this one and its tray helper, told by their executables) use nothing. With a run share in
    // the options, the processes, the running applications and the judges' evidence are read
    // once for the run's items (CleanupRunShare), else afresh for this item. The engines that run a tool (pnpm, brew, git, docker) get the options'
    // stop token: a stop ends the tool's process group and the item fails as cancelled (or is
    // skipped as cancelled when stop came before it began). Blocking: call it from a worker
    // thread. Never throws.
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const CleanupCandidate& candidate,
                                                        const CleanupOptions& options) const;

    // The container disk-image size of an inspection: the located runtimes when there are any, else
    // the raw Docker Desktop image (its logical size read with lstat), else none. Generic over the
    // container driver's inspection record, which has rawURL, physicalBytes, hostOverrideActive and
    // runtimes (each with kind, physicalBytes and logicalBytes).
    template <class Inspection>
    [[nodiscard]] static std::optional<DockerSizeInfo> sizeInfo(const Inspection& inspection);

private:
    Engines() = default;
    // Stops the program when an engine of the set is missing.
    void requireEveryEngine() const;
    // Whether the candidate goes by its path (moved, deleted or cleaned in place by cargo), rather
    // than by a tool that chooses what to remove, or by the container driver or the uninstaller.
    [[nodiscard]] static bool goesByPath(const CleanupCandidate& candidate);
    // Korvane's own executables: this program's and the tray helper's beside it, links resolved.
    static std::vector<std::string> ownPrograms();
    // The apparent size of the file itself (a final link is not followed); none when unreadable.
    static std::optional<std::int64_t> logicalSizeWithoutFollowing(const FileURL& url);
};

template <class Inspection>
std::optional<DockerSizeInfo> Engines::sizeInfo(const Inspection& inspection)
{
    if (!inspection.runtimes.empty()) {
        DockerSizeInfo info;
        info.hostOverrideActive = inspection.hostOverrideActive;
        for (const auto& runtime : inspection.runtimes) {
            info.allocatedBytes += runtime.physicalBytes;
            info.logicalBytes += runtime.logicalBytes;
            info.runtimeNames.append(runtime.kind.runtimeTitle());
        }
        return info;
    }
    if (!inspection.rawURL)
        return std::nullopt;
    const std::int64_t physical = inspection.physicalBytes;
    return DockerSizeInfo{physical, logicalSizeWithoutFollowing(*inspection.rawURL).value_or(physical),
                          inspection.hostOverrideActive, {QStringLiteral("Docker Desktop")}};
}
