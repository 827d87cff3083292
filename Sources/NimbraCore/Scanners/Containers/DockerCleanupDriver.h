#pragma once

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Processes/ProcessOutput.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Cleanup/ContainerRuntimeKind.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Scanners/Containers/ContainerRuntimeLocator.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupDependencies.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupOutcome.h"
#include "NimbraCore/Scanners/Containers/DockerDiskUsage.h"
#include "NimbraCore/Scanners/Containers/DockerInspectionSnapshot.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// The engine of the container category. Its scan locates every local container runtime (the
// desktop application's disk image, each Colima profile and the native Docker Engine) and
// offers one caution candidate per runtime; its clean prunes one runtime through the runtime's own
// daemon, never deleting a file itself. For the desktop application that means: refuse when
// DOCKER_HOST points docker elsewhere, start the application when its daemon is silent, prune
// images, containers, networks and build cache (never volumes), trim the virtual machine's file
// systems so the disk image can shrink, check that no volume disappeared, and quit the application
// again when this run started it. The other runtimes are pruned the same way, without the start, the
// trim and the quit.
//
// The driver keeps no state between calls: every operation may be called from any worker thread,
// also while another one runs. All of them block (up to many minutes for a clean). Requesting stop
// ends the running docker command (its process group); the removal of a trim container and the quit
// of a desktop application this run started still run to their end, so their effects are complete
// when the call returns. No operation throws but prune().
class DockerCleanupDriver {
public:
    // Asks the desktop application to quit; true when at least one running copy accepted. Blocks.
    using QuitHandler = std::function<bool()>;

    struct CleanupResult {
        DockerCleanupOutcome outcome;
        std::vector<CleanupItemOutcome> itemOutcomes; // exactly one
    };
    struct Inspection {
        CleanupCategorySummary summary;
        DockerInspectionSnapshot snapshot;
    };

    static constexpr const char* categoryTitle = "Docker & Containers";

    // systemRoot: below it the native engine's socket is looked for; none leaves the engine out.
    DockerCleanupDriver(FileURL home, DockerCleanupDependencies dependencies,
                        std::optional<FileURL> systemRoot = std::nullopt);

    // The scan: one candidate per located runtime, largest first, and what was measured. The native
    // engine is measured by asking its daemon; when that fails it is left out with a warning.
    [[nodiscard]] Inspection inspect(const ScanProgressHandler& onProgress = {}, std::stop_token stop = {}) const;

    // Colima and native-engine candidates go to executeExternalRuntimeCleanup (the quit
    // handler is not used); every other candidate to the desktop application's cleanup.
    [[nodiscard]] CleanupResult executeCleanup(const CleanupCandidate& candidate, const QuitHandler& quitAppHandler,
                                               std::stop_token stop = {}) const;
    // The desktop application's cleanup. The handler may be empty.
    [[nodiscard]] CleanupResult executeCleanup(const QuitHandler& quitAppHandler, std::stop_token stop = {}) const;
    // The prune of one runtime other than the desktop application, through its context.
    [[nodiscard]] CleanupResult executeExternalRuntimeCleanup(const ContainerRuntimeKind& kind,
                                                              std::stop_token stop = {}) const;

    // Whether the daemon of the context answers with its version. Any error counts as no.
    [[nodiscard]] bool daemonReady(const QString& context, std::stop_token stop = {}) const;
    // Lists the volumes, prunes the system and the build cache, trims when asked, and compares the
    // volumes again, recording each step in `outcome`. Throws DockerCleanupError, ProcessRunnerError
    // or CancellationError when a step it cannot pass over fails.
    void prune(const QString& context, bool includeFstrim, DockerCleanupOutcome& outcome, std::stop_token stop) const;

private:
    struct Readiness {
        bool ready = false;
        QString stderrText; // of a run that answered without a version
    };
    // One measured runtime of an inspection, with what its candidate offers: a disk image measured
    // here, with what a sum needs of it and any folder in it that could not be read (an image that
    // is a folder), or the engine daemon's own figure, which tells only the bytes.
    struct MeasuredRuntime {
        LocatedContainerRuntime runtime;
        ApfsSizeCalculator::Measurement offered;
    };

    [[nodiscard]] Readiness checkReadiness(const QString& context, std::stop_token stop) const;
    void ensureDaemon(DockerCleanupOutcome& outcome, std::stop_token stop) const;
    [[nodiscard]] QSet<QString> volumeNames(const QString& context, std::stop_token stop) const;
    void compareVolumes(const QString& context, const QSet<QString>& before, DockerCleanupOutcome& outcome,
                        std::stop_token stop) const;
    // The output, or none when the run failed; only a cancellation is thrown.
    [[nodiscard]] std::optional<ProcessOutput> attempt(const QStringList& arguments, std::chrono::duration<double> timeout,
                                                       std::stop_token stop) const;
    void trim(DockerCleanupOutcome& outcome, std::stop_token stop) const;
    void removeTrimLeftovers(const QString& containerName, bool pulled) const;
    void quitAndWait(DockerCleanupOutcome& outcome, const QuitHandler& handler) const;
    [[nodiscard]] bool backendExited() const;
    [[nodiscard]] CleanupItemOutcome itemOutcome(const DockerCleanupOutcome& outcome, const std::optional<FileURL>& raw) const;

    // None for an engine whose daemon could not tell its size; the reason is then in `warnings`.
    [[nodiscard]] std::optional<MeasuredRuntime> measure(const ContainerRuntimeLocator::LocatedDisk& located,
                                                         QStringList& warnings, std::stop_token stop) const;
    // What the engine's daemon reports, or none with the reason in `problem`.
    [[nodiscard]] std::optional<DockerDiskUsage> engineUsage(std::stop_token stop, QString* problem = nullptr) const;
    [[nodiscard]] std::int64_t runtimeBytes(const ContainerRuntimeKind& kind, const FileURL& image,
                                            std::stop_token stop) const;
    void pruneExternalRuntime(const ContainerRuntimeKind& kind, const FileURL& image, DockerCleanupOutcome& outcome,
                              std::stop_token stop) const;
    // Why a sparse image may stay as large after a successful prune; none for runtimes without one.
    [[nodiscard]] static std::optional<QString> unchangedImageNote(const ContainerRuntimeKind& kind);
    [[nodiscard]] static CleanupCandidate candidate(const ContainerRuntimeKind& kind, const FileURL& url,
                                                    std::int64_t bytes);
    [[nodiscard]] static QString notRunningMessage(const ContainerRuntimeKind& kind, const QString& stderrText);
    [[nodiscard]] static QString describe(const std::exception& error);
    [[nodiscard]] static CleanupItemOutcome singleOutcome(const DockerCleanupOutcome& outcome, const QString& displayName,
                                                          const FileURL& url);

    FileURL home_;
    DockerCleanupDependencies deps_;
    std::optional<FileURL> systemRoot_;
};
