/*
 * Turns the container runtimes found on the computer into cleanup candidates, and prunes the
 * runtimes other than the desktop application. The scan measures each located runtime, adds it to
 * the snapshot and to the candidates together, and passes over an engine that gives no figure.
 * Sizes come from two sources: the allocated size of a disk image, or the answer of the native
 * engine's daemon. The external cleanup uses the same sources before and after the prune, so that
 * the two figures can be compared. Problems travel as warning or failure texts in the results
 * instead of as exceptions.
 */
#include "NimbraCore/Scanners/Containers/DockerCleanupDriver.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupError.h"
#include "NimbraCore/Scanners/Containers/DockerCommands.h"
#include "NimbraCore/Scanners/Containers/DockerDiskUsage.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

using RuntimeCase = ContainerRuntimeKind::Case;

// In the scan an override is just a warning and the runtimes are still measured. The refusal comes
// later, when the cleanup tests the same environment.
const QString hostOverrideWarning = QStringLiteral("DOCKER_HOST is set. Container cleanup is disabled.");

void report(const ScanProgressHandler& onProgress, ScanProgressUpdate update)
{
    // The handler is optional, and calling an empty std::function would throw.
    if (onProgress)
        onProgress(update);
}

// The apparent length, which for a sparse file can be far above its allocated size: an image may
// be 64 GB long with 10 GB on disk. A symbolic link is not followed, so its own length counts. If
// lstat fails, the caller's fallback is returned.
std::int64_t lengthWithoutFollowing(const FileURL& url, std::int64_t fallback)
{
    struct stat info{};
    return ::lstat(url.c_str(), &info) == 0 ? std::int64_t(info.st_size) : fallback;
}

bool isPermissionProblem(const QString& stderrText)
{
    return stderrText.contains(QLatin1String("permission denied"), Qt::CaseInsensitive);
}

struct CandidateTexts {
    QString subtitle;
    QString warningNote;
};

CandidateTexts textsFor(const ContainerRuntimeKind& kind)
{
    const QString title = kind.runtimeTitle();
    switch (kind.kind()) {
    case RuntimeCase::dockerDesktop:
        return {QStringLiteral("Physical size of Docker.raw. The reclaimable part depends on unused images and build cache."),
                QStringLiteral("Prunes unused images, containers and build cache, then trims the disk image. Volumes are kept.")};
    case RuntimeCase::colima:
        return {QStringLiteral("Physical size of Colima disk image (") + kind.contextName()
                    + QStringLiteral(" context). Prunes unused images and build cache."),
                QStringLiteral("Prunes unused images, stopped containers and build cache in ") + title
                    + QStringLiteral(". Volumes are kept. Colima must be running.")};
    case RuntimeCase::dockerEngine:
        return {QStringLiteral("Unused images, stopped containers and build cache of the Docker Engine on this computer "
                               "(default context)."),
                QStringLiteral("Prunes unused images, stopped containers and build cache in Docker Engine. Volumes are "
                               "kept. Docker Engine must be running.")};
    }
    // Reached by a kind outside the three cases above; its candidate would then have empty texts.
    return {};
}

// The desktop application's image, else the first runtime's.
std::optional<FileURL> representativeImage(const std::vector<LocatedContainerRuntime>& runtimes)
{
    const auto desktop = std::find_if(runtimes.begin(), runtimes.end(), [](const LocatedContainerRuntime& runtime) {
        return runtime.kind.kind() == RuntimeCase::dockerDesktop;
    });
    if (desktop != runtimes.end())
        return desktop->diskImageURL;
    // The first in the order they were located, which need not be the largest.
    if (!runtimes.empty())
        return runtimes.front().diskImageURL;
    return std::nullopt;
}

} // namespace

CleanupCandidate DockerCleanupDriver::candidate(const ContainerRuntimeKind& kind, const FileURL& url, std::int64_t bytes)
{
    const CandidateTexts texts = textsFor(kind);
    // This choice decides the route of the cleanup: executeCleanup sends containerRuntimePrune
    // with an external runtime to executeExternalRuntimeCleanup, and dockerSafePrune to the
    // desktop cleanup.
    const CliCleanupAction action = kind.kind() == RuntimeCase::dockerDesktop ? CliCleanupAction::dockerSafePrune()
                                                                       : CliCleanupAction::containerRuntimePrune(kind);
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::docker;
    c.displayName = kind.displayName();
    c.subtitle = texts.subtitle;
    c.url = url;
    // The bytes on offer: for the native engine what its daemon calls reclaimable, for the others
    // the whole allocated image, of which a prune may free just a part.
    c.allocatedBytes = bytes;
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::cliPrune;
    c.isSelectedByDefault = false;
    c.warningNote = texts.warningNote;
    c.cliAction = action;
    return c;
}

QString DockerCleanupDriver::notRunningMessage(const ContainerRuntimeKind& kind, const QString& stderrText)
{
    switch (kind.kind()) {
    case RuntimeCase::colima: {
        const QString& profile = kind.profile();
        // The default profile needs no option. A profile "work" gives 'colima start --profile
        // work', the default one plain 'colima start'.
        const QString option = profile == QLatin1String("default") ? QString() : QStringLiteral(" --profile ") + profile;
        return QStringLiteral("Colima (") + profile + QStringLiteral(") is not running. Start it with 'colima start") + option
               + QStringLiteral("' to prune.");
    }
    case RuntimeCase::dockerEngine:
        // Tested first, because a daemon that refuses its socket may well be running, and advice
        // to start it would not help.
        if (isPermissionProblem(stderrText))
            return QStringLiteral("Docker Engine refused access to its socket. Add your user to the docker group to prune.");
        return QStringLiteral("Docker Engine is not running. Start it with 'sudo systemctl start docker' to prune.");
    case RuntimeCase::dockerDesktop: break;
    }
    return kind.runtimeTitle() + QStringLiteral(" is not running.");
}

// Does not throw: every exception, a cancellation included, becomes a reason. The text behind
// `problem` is written on failure and left untouched on success.
std::optional<DockerDiskUsage> DockerCleanupDriver::engineUsage(std::stop_token stop, QString* problem) const
{
    const QString context = ContainerRuntimeKind::dockerEngine().contextName();
    QString reason;
    try {
        const ProcessOutput output = deps_.run(DockerCommands::diskUsageArguments(context), DockerCommands::diskUsageTimeout, stop);
        if (output.exitCode == 0) {
            // An answer that cannot be parsed counts as a failure with its own reason, not as an
            // engine without data.
            if (std::optional<DockerDiskUsage> usage = DockerDiskUsage::parse(output.stdoutText))
                return usage;
            reason = QStringLiteral("its disk usage could not be read.");
        } else if (isPermissionProblem(output.stderrText)) {
            reason = QStringLiteral("permission denied on its socket; add your user to the docker group.");
        } else {
            reason = DockerCleanupError::commandFailed(QStringLiteral("system df"), output.stderrText.trimmed()).errorDescription();
        }
    } catch (const std::exception& error) {
        reason = describe(error);
    }
    if (problem)
        *problem = reason;
    return std::nullopt;
}

// The engine's data is read from its daemon; every other runtime is its disk image's allocated size.
std::int64_t DockerCleanupDriver::runtimeBytes(const ContainerRuntimeKind& kind, const FileURL& image,
                                               std::stop_token stop) const
{
    // A failed query yields the total of a default DockerDiskUsage and hides the failure. Where
    // the difference matters, engineUsage has to be called directly, as pruneExternalRuntime does
    // after its prune.
    if (kind.kind() == RuntimeCase::dockerEngine)
        return engineUsage(std::move(stop)).value_or(DockerDiskUsage{}).totalBytes;
    return ApfsSizeCalculator::measureAllocatedBytes(image);
}

std::optional<DockerCleanupDriver::MeasuredRuntime>
DockerCleanupDriver::measure(const ContainerRuntimeLocator::LocatedDisk& located, QStringList& warnings,
                             std::stop_token stop) const
{
    if (located.kind.kind() != RuntimeCase::dockerEngine) {
        ApfsSizeCalculator::Measurement image = ApfsSizeCalculator::measure(located.diskURL);
        // Copied out because it serves twice: as the physical size, and as the fallback should the
        // length not be readable.
        const std::int64_t physical = image.bytes;
        return MeasuredRuntime{{located.kind, located.diskURL, physical, lengthWithoutFollowing(located.diskURL, physical)},
                               std::move(image)};
    }
    QString problem;
    const std::optional<DockerDiskUsage> usage = engineUsage(std::move(stop), &problem);
    if (!usage) {
        // The reason already ends its own sentence, so it is appended as it stands.
        warnings.append(QStringLiteral("Skipped ") + located.kind.runtimeTitle() + QStringLiteral(": ") + problem);
        return std::nullopt;
    }
    // The total goes to the snapshot and the reclaimable part to the candidate. An engine with 20
    // GB of data, 6 GB of it unused, adds 20 to the physical sum and offers 6. With no sparse file
    // involved, physical size and length are the same.
    return MeasuredRuntime{{located.kind, located.diskURL, usage->totalBytes, usage->totalBytes}, {usage->reclaimableBytes, {}, {}}};
}

DockerCleanupDriver::Inspection DockerCleanupDriver::inspect(const ScanProgressHandler& onProgress,
                                                             std::stop_token stop) const
{
    const bool hostOverride = DockerCommands::isHostOverridden(deps_.environment);
    report(onProgress, {QStringLiteral("Locating container disk images"), std::nullopt, 0, std::nullopt, 0, 0.15});
    const std::vector<ContainerRuntimeLocator::LocatedDisk> located = ContainerRuntimeLocator::locateAll(home_, systemRoot_);
    Inspection found{{CleanupCategoryKind::docker, QString::fromLatin1(categoryTitle), {}, {}},
                     {std::nullopt, 0, hostOverride, {}}};
    // Past this point there is at least one runtime, so the progress fraction below has a divisor
    // of 1 or more.
    if (located.empty())
        return found;

    const int total = int(located.size());
    // Gathered apart from the summary, so that the warning about DOCKER_HOST can be put in front
    // of them.
    QStringList problems;
    for (int i = 0; i < total; ++i) {
        const auto& entry = located[size_t(i)];
        // Measuring takes the progress from 0.25 towards 0.90. With three runtimes the reports
        // carry 0.25, about 0.47 and about 0.68, and the one after the loop 0.95.
        report(onProgress, {QStringLiteral("Measuring ") + entry.kind.runtimeTitle(), entry.diskURL.lastComponent(), i,
                            total, found.snapshot.physicalBytes, 0.25 + 0.65 * double(i) / double(std::max(total, 1))});
        // A stop does not end the loop by an exception. An engine query that was cancelled shows
        // up as a skipped runtime with that reason.
        const std::optional<MeasuredRuntime> measured = measure(entry, problems, stop);
        if (!measured)
            continue;
        // Runtime and candidate are added in the same pass, after the check above, which keeps
        // them one to one.
        found.snapshot.runtimes.push_back(measured->runtime);
        found.summary.candidates.push_back(candidate(entry.kind, entry.diskURL, measured->offered.bytes));
        CleanerSupport::takeMeasured(found.summary.candidates.back(), measured->offered);
        CacheEntryScanner::appendUnreadable({measured->offered}, problems);
        found.snapshot.physicalBytes += measured->runtime.physicalBytes;
    }
    report(onProgress, {QStringLiteral("Measured container disk images"), std::nullopt, total, total,
                        found.snapshot.physicalBytes, 0.95});

    // Only the candidates are sorted. The snapshot's runtimes keep the order they were located in,
    // so from here on the same index no longer means the same runtime in both lists.
    CleanerSupport::sortLargestFirst(found.summary.candidates);
    found.snapshot.rawURL = representativeImage(found.snapshot.runtimes);
    if (hostOverride)
        found.summary.warnings.append(hostOverrideWarning);
    found.summary.warnings += problems;
    return found;
}

DockerCleanupDriver::CleanupResult DockerCleanupDriver::executeExternalRuntimeCleanup(const ContainerRuntimeKind& kind,
                                                                                      std::stop_token stop) const
{
    DockerCleanupOutcome outcome;
    // Resolved again at cleanup time instead of being taken from the candidate, so a runtime that
    // has gone since the scan is noticed.
    const std::optional<FileURL> image = ContainerRuntimeLocator::diskImageURL(kind, home_, systemRoot_);
    const QString context = kind.contextName();
    // The first refusal that applies is the one reported, and none of them runs a docker command.
    if (DockerCommands::isHostOverridden(deps_.environment))
        outcome.failure = DockerCleanupError::hostOverride().errorDescription();
    else if (!ContainerRuntimeLocator::isValidContextName(context))
        outcome.failure = DockerCleanupError::invalidContext(context).errorDescription();
    else if (!image)
        outcome.failure = DockerCleanupError::runtimeNotRunning(
                              kind.kind() == RuntimeCase::dockerEngine ? kind.runtimeTitle() + QStringLiteral(" was not found.")
                                                                : kind.runtimeTitle() + QStringLiteral(" disk image was not found."))
                              .errorDescription();
    else
        pruneExternalRuntime(kind, *image, outcome, std::move(stop));
    // Without an image the home folder fills the path of the result.
    return {outcome, {singleOutcome(outcome, kind.displayName(), image.value_or(home_))}};
}

void DockerCleanupDriver::pruneExternalRuntime(const ContainerRuntimeKind& kind, const FileURL& image,
                                               DockerCleanupOutcome& outcome, std::stop_token stop) const
{
    // Taken before the prune can change anything. For the native engine this already asks the
    // daemon.
    outcome.beforeBytes = runtimeBytes(kind, image, stop);
    const Readiness readiness = checkReadiness(kind.contextName(), stop);
    // checkReadiness reports a cancelled probe as not ready, and a stop can also arrive after a
    // good answer. The token is therefore tested in its own right before anything is deleted.
    const bool pruneBegins = readiness.ready && !stop.stop_requested();
    if (pruneBegins) {
        try {
            // No trim here: that step is meant for the desktop application's image.
            prune(kind.contextName(), false, outcome, stop);
        } catch (const std::exception& error) {
            outcome.failure = describe(error);
        }
    } else if (stop.stop_requested()) {
        // Tested before the message about a runtime that is not running, since a stopped probe
        // looks just like a silent daemon.
        outcome.failure = describe(CancellationError());
    } else {
        outcome.failure = notRunningMessage(kind, readiness.stderrText);
    }
    // Measured even after a cancellation of the prune, so that what it freed is still reported; an
    // engine that no longer answers is taken as unchanged rather than emptied. Without a prune the
    // runtime is as it was, and no docker is started after a stop to say so.
    if (!pruneBegins)
        outcome.afterBytes = outcome.beforeBytes;
    else if (kind.kind() == RuntimeCase::dockerEngine)
        outcome.afterBytes = engineUsage({}).value_or(DockerDiskUsage{outcome.beforeBytes, 0}).totalBytes;
    else
        outcome.afterBytes = runtimeBytes(kind, image, {});
    // The note is added only where nothing else explains the zero. A Colima image of 8 GB before
    // and after a successful prune gets it, but not when a warning is already present.
    if (outcome.pruneSucceeded && outcome.reclaimedBytes() == 0 && outcome.warnings.isEmpty())
        if (const std::optional<QString> note = unchangedImageNote(kind))
            outcome.warnings.append(*note);
}

std::optional<QString> DockerCleanupDriver::unchangedImageNote(const ContainerRuntimeKind& kind)
{
    switch (kind.kind()) {
    // Space freed inside the virtual machine stays allocated in the host's file until the blocks
    // are discarded, so an unchanged size does not mean that nothing was pruned.
    case RuntimeCase::colima:
        return QStringLiteral("Pruned unused images and build cache inside Colima. The sparse VM disk file may not shrink "
                              "immediately.");
    case RuntimeCase::dockerDesktop:
    // The engine's figure comes from its daemon and not from an image file, so there is no file to
    // explain.
    case RuntimeCase::dockerEngine: break;
    }
    return std::nullopt;
}
