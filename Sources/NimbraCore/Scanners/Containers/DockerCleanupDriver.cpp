/*
 * Frees space in the desktop application's disk image through its own daemon, and routes
 * candidates of other runtimes to executeExternalRuntimeCleanup. One DockerCleanupOutcome passes
 * by reference through the steps: measure the image, get the daemon to answer, prune, quit the
 * application if this run started it, measure again. Steps fail by throwing, and executeCleanup
 * turns the exception into text so that the quit and the second measurement still happen. The
 * finished outcome is then condensed into a single item result.
 */
#include "NimbraCore/Scanners/Containers/DockerCleanupDriver.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupError.h"
#include "NimbraCore/Scanners/Containers/DockerCommands.h"
#include "NimbraCore/Scanners/Containers/DockerRawLocator.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The timeouts are fractional seconds, which do not convert implicitly to the clock's integer
// ticks. The cast drops what is smaller than a tick.
Clock::duration ticks(std::chrono::duration<double> span)
{
    return std::chrono::duration_cast<Clock::duration>(span);
}

// Sleeps for the interval, or less once stop is requested, which then ends the caller.
void pauseUnlessStopped(std::chrono::duration<double> interval, std::stop_token stop)
{
    // Mutex and condition variable are local, so no other thread notifies them. With a predicate
    // that stays false, a spurious wake-up goes back to waiting, and just the timeout or the stop
    // request ends the wait.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, ticks(interval), [] { return false; });
    // The wait returns false for a timeout and for a stop alike, so the token itself has to be
    // asked.
    if (stop.stop_requested())
        throw CancellationError();
}

// Exit code 0 is not enough: a run that prints nothing but white space gave no version and counts
// as not ready.
bool answersWithVersion(const ProcessOutput& output)
{
    return output.exitCode == 0 && !output.stdoutText.trimmed().isEmpty();
}

} // namespace

DockerCleanupDriver::DockerCleanupDriver(FileURL home, DockerCleanupDependencies dependencies,
                                         std::optional<FileURL> systemRoot)
    : home_(std::move(home)), deps_(std::move(dependencies)), systemRoot_(std::move(systemRoot))
{
}

DockerCleanupDriver::CleanupResult DockerCleanupDriver::executeCleanup(const CleanupCandidate& candidate,
                                                                       const QuitHandler& quitAppHandler,
                                                                       std::stop_token stop) const
{
    const CliCleanupAction& action = candidate.cliAction;
    // A prune action that names no runtime, or names the desktop application, falls through to the
    // desktop cleanup below.
    if (action.kind() == CliCleanupAction::Case::containerRuntimePrune && action.runtime()
        && action.runtime()->kind() != ContainerRuntimeKind::Case::dockerDesktop)
        return executeExternalRuntimeCleanup(*action.runtime(), std::move(stop));
    return executeCleanup(quitAppHandler, std::move(stop));
}

DockerCleanupDriver::CleanupResult DockerCleanupDriver::executeCleanup(const QuitHandler& quitAppHandler,
                                                                       std::stop_token stop) const
{
    DockerCleanupOutcome outcome;
    const std::optional<FileURL> raw = DockerRawLocator::locate(home_);
    // Both refusals come before any measurement or docker command. The image is located first all
    // the same, because itemOutcome reports its path.
    if (DockerCommands::isHostOverridden(deps_.environment)) {
        outcome.failure = DockerCleanupError::hostOverride().errorDescription();
    } else if (!raw) {
        outcome.failure = DockerCleanupError::rawNotFound().errorDescription();
    } else {
        outcome.beforeBytes = ApfsSizeCalculator::measureAllocatedBytes(*raw);
        try {
            ensureDaemon(outcome, stop);
            prune(QString::fromLatin1(DockerCommands::dockerDesktopContext), true, outcome, stop);
        } catch (const std::exception& error) {
            outcome.failure = describe(error);
        }
        // A desktop application this run started is quit again, however the prune ended.
        if (outcome.startedDocker)
            quitAndWait(outcome, quitAppHandler);
        // Measured after the wait for the quit, and also after a failure, so the figure covers
        // everything this run did to the image.
        outcome.afterBytes = ApfsSizeCalculator::measureAllocatedBytes(*raw);
    }
    return {outcome, {itemOutcome(outcome, raw)}};
}

DockerCleanupDriver::Readiness DockerCleanupDriver::checkReadiness(const QString& context, std::stop_token stop) const
{
    if (!ContainerRuntimeLocator::isValidContextName(context))
        return {};
    try {
        const ProcessOutput output = deps_.run(DockerCommands::infoArguments(context), DockerCommands::infoTimeout, stop);
        // The error text is kept beside the verdict because notRunningMessage tells a refused
        // socket from a silent daemon by it.
        return {answersWithVersion(output), output.stderrText};
    } catch (const std::exception&) {
        // This swallows a cancellation too. Callers that must tell a stop from a silent daemon
        // have to test the token themselves.
        return {};
    }
}

bool DockerCleanupDriver::daemonReady(const QString& context, std::stop_token stop) const
{
    return checkReadiness(context, std::move(stop)).ready;
}

void DockerCleanupDriver::ensureDaemon(DockerCleanupOutcome& outcome, std::stop_token stop) const
{
    const QString context = QString::fromLatin1(DockerCommands::dockerDesktopContext);
    // Returning here leaves startedDocker false, so an application that was already running is not
    // quit afterwards.
    if (daemonReady(context, stop))
        return;
    // Set before the launch, so that a failed start is still followed by a quit.
    outcome.startedDocker = true;
    if (deps_.launchDocker)
        deps_.launchDocker(stop);
    // The time starts when the launch call has returned. It is checked between probes, so the last
    // probe and pause can run past it.
    const Clock::time_point deadline = Clock::now() + ticks(deps_.readyTimeout);
    while (Clock::now() < deadline) {
        if (daemonReady(context, stop))
            return;
        pauseUnlessStopped(deps_.pollInterval, stop);
    }
    throw DockerCleanupError::daemonNotReady();
}

bool DockerCleanupDriver::backendExited() const
{
    // Taken once, so that all backend names are compared with the same listing.
    const QSet<QString> paths = deps_.runningExecutablePaths ? deps_.runningExecutablePaths() : QSet<QString>();
    for (const char* name : DockerCommands::backendProcessNames)
        if (RunningProcessInspector::isRunning(QString::fromLatin1(name), paths))
            return false;
    return true;
}

// Runs without the caller's stop token: a cancelled cleanup still quits what it started.
void DockerCleanupDriver::quitAndWait(DockerCleanupOutcome& outcome, const QuitHandler& handler) const
{
    // An empty handler counts as a refusal, and the fallback quit then takes its place.
    const bool accepted = handler && handler();
    if (!accepted && deps_.fallbackQuit)
        deps_.fallbackQuit();
    const Clock::time_point deadline = Clock::now() + ticks(deps_.exitTimeout);
    bool exited = false;
    while (!exited && Clock::now() < deadline) {
        exited = backendExited();
        if (!exited)
            std::this_thread::sleep_for(ticks(deps_.pollInterval));
    }
    // Records that the processes were seen to be gone, not that the quit request was accepted.
    outcome.quitDocker = exited;
    if (!exited)
        outcome.warnings.append(QStringLiteral("Docker processes were still running after 30s."));
}

CleanupItemOutcome DockerCleanupDriver::itemOutcome(const DockerCleanupOutcome& outcome,
                                                    const std::optional<FileURL>& raw) const
{
    // Without an image the result still needs a path, so the default location below the home
    // folder is named.
    return singleOutcome(outcome, ContainerRuntimeKind::dockerDesktop().displayName(),
                         raw.value_or(home_.appendingNative(DockerRawLocator::linuxDefaultRelative)));
}

// The reclaimed bytes are reported also for a failed run: the prune may have freed space before the
// step that failed.
CleanupItemOutcome DockerCleanupDriver::singleOutcome(const DockerCleanupOutcome& outcome, const QString& displayName,
                                                      const FileURL& url)
{
    CleanupItemOutcome item{QUuid::createUuid(), std::nullopt, displayName, url, outcome.reclaimedBytes(),
                            OutcomeStatus::succeeded, std::nullopt};
    // A failure takes precedence: the item then carries its text alone, and the warnings remain in
    // the outcome. Warnings by themselves leave the status at succeeded.
    if (outcome.failure) {
        item.status = OutcomeStatus::failed;
        item.message = outcome.failure;
    } else if (!outcome.warnings.isEmpty()) {
        item.message = outcome.warnings.join(QLatin1Char('\n'));
    }
    return item;
}

QString DockerCleanupDriver::describe(const std::exception& error)
{
    // The known error types are tested first, because their own descriptions are preferred to the
    // generic what() text.
    if (dynamic_cast<const CancellationError*>(&error))
        return QStringLiteral("Cancelled");
    if (const auto* docker = dynamic_cast<const DockerCleanupError*>(&error))
        return docker->errorDescription();
    if (const auto* process = dynamic_cast<const ProcessRunnerError*>(&error))
        return process->errorDescription();
    return QString::fromUtf8(error.what());
}
