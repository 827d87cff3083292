/*
 * Carries out the prune inside one docker context and checks that the volumes came through it. The
 * volume names are listed first, then the system and the build cache are pruned, the desktop image
 * is trimmed on request, and the names are listed again for comparison. A failure up to the system
 * prune is thrown, while a failed trim or second listing becomes a warning, because space has been
 * freed by then. A cancellation is passed on at every step.
 */
#include "NimbraCore/Scanners/Containers/DockerCleanupDriver.h"

#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupError.h"
#include "NimbraCore/Scanners/Containers/DockerCommands.h"

#include <QRegularExpression>

namespace {

// A command can finish normally although a stop came in meanwhile, so the token is also tested
// between the steps.
void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw CancellationError();
}

// Every line break Unicode knows; names are otherwise taken as printed.
QSet<QString> lines(const QString& text)
{
    // The pair \r\n is listed first so that it matches as one break. Empty pieces are dropped, so
    // "a\r\nb\n" gives the two names a and b.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    const QStringList pieces = text.split(breaks, Qt::SkipEmptyParts);
    return QSet<QString>(pieces.begin(), pieces.end());
}

} // namespace

void DockerCleanupDriver::prune(const QString& context, bool includeFstrim, DockerCleanupOutcome& outcome,
                                std::stop_token stop) const
{
    // Tested here as well because prune is public and can be called without the checks of the
    // cleanup functions.
    if (!ContainerRuntimeLocator::isValidContextName(context))
        throw DockerCleanupError::invalidContext(context);
    // If this listing fails, its exception leaves before anything has been deleted.
    const QSet<QString> before = volumeNames(context, stop);
    const ProcessOutput system = deps_.run(DockerCommands::systemPruneArguments(context), DockerCommands::pruneTimeout, stop);
    if (system.exitCode != 0)
        throw DockerCleanupError::commandFailed(QStringLiteral("system prune"), system.stderrText);
    // Set at once, so that a later step that throws does not hide that the system prune went
    // through.
    outcome.pruneSucceeded = true;
    const ProcessOutput builder = deps_.run(DockerCommands::builderPruneArguments(context), DockerCommands::pruneTimeout, stop);
    // A bad exit code is only a warning here, but an exception from the run itself still ends the
    // prune.
    if (builder.exitCode != 0)
        outcome.warnings.append(QStringLiteral("builder prune failed: ") + builder.stderrText);
    // Done before the volumes are compared, so that the comparison covers the trim too.
    if (includeFstrim)
        trim(outcome, stop);
    throwIfStopped(stop);
    compareVolumes(context, before, outcome, stop);
}

QSet<QString> DockerCleanupDriver::volumeNames(const QString& context, std::stop_token stop) const
{
    const ProcessOutput output = deps_.run(DockerCommands::volumeListArguments(context), DockerCommands::volumeListTimeout, stop);
    // A failed listing must not pass for an empty one. Empty before the prune, it would make the
    // comparison succeed whatever was lost; empty afterwards, it would report existing volumes as
    // missing.
    if (output.exitCode != 0)
        throw DockerCleanupError::commandFailed(QStringLiteral("volume ls"), output.stderrText);
    return lines(output.stdoutText);
}

// A second listing that fails proves nothing about the volumes: the check is then reported as not
// run, never as volumes lost.
void DockerCleanupDriver::compareVolumes(const QString& context, const QSet<QString>& before,
                                         DockerCleanupOutcome& outcome, std::stop_token stop) const
{
    QSet<QString> after;
    try {
        after = volumeNames(context, stop);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        outcome.warnings.append(QStringLiteral("The volume check did not run: ") + describe(error));
        // volumesPreserved stays without a value, which keeps "not checked" apart from true and
        // false.
        return;
    }
    throwIfStopped(stop);
    // Asks whether all earlier names are still there. With a and b before, finding a, b and c
    // passes, and finding a alone does not.
    outcome.volumesPreserved = after.contains(before);
    if (!*outcome.volumesPreserved)
        outcome.warnings.append(QStringLiteral("A Docker volume is missing after cleanup."));
}

// A run that ended with a bad exit code is still returned, so callers have to check both for a
// value and for the code.
std::optional<ProcessOutput> DockerCleanupDriver::attempt(const QStringList& arguments,
                                                          std::chrono::duration<double> timeout,
                                                          std::stop_token stop) const
{
    try {
        return deps_.run(arguments, timeout, std::move(stop));
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The trim container runs privileged in the virtual machine: only the image pinned by digest runs,
// present or pulled, and only once its repository digests show that it is that image.
void DockerCleanupDriver::trim(DockerCleanupOutcome& outcome, std::stop_token stop) const
{
    const QString& image = deps_.trimImage;
    const auto digest = DockerCommands::pinnedDigest(image);
    if (!digest) {
        outcome.warnings.append(QStringLiteral("The trim image is not pinned by digest. Pruned, but Docker.raw was not trimmed."));
        return;
    }
    // Made once and kept, because the removal must name the same container that the trim started.
    const QString name = DockerCommands::makeFstrimContainerName();
    // Remembers whether the image is this run's own. One that was there before is left in place.
    bool pulled = false;
    auto inspection = attempt(DockerCommands::imageInspectArguments(image), DockerCommands::imageInspectTimeout, stop);
    if (!inspection || inspection->exitCode != 0) {
        const auto pull = attempt(DockerCommands::pullArguments(image), DockerCommands::pullTimeout, stop);
        if (!pull || pull->exitCode != 0) {
            outcome.warnings.append(
                QStringLiteral("alpine could not be pulled (offline?). Pruned, but Docker.raw was not trimmed."));
            return;
        }
        pulled = true;
        // Inspected again after the pull, since the digest check below needs the data of the image
        // that has just arrived.
        inspection = attempt(DockerCommands::imageInspectArguments(image), DockerCommands::imageInspectTimeout, stop);
    }
    if (!inspection || inspection->exitCode != 0 || !DockerCommands::repositoryDigestsHold(inspection->stdoutText, *digest)) {
        outcome.warnings.append(
            QStringLiteral("The trim image does not match its pinned digest. Pruned, but Docker.raw was not trimmed."));
        // An image pulled by this run is removed again even after a stop, hence the fresh token.
        if (pulled)
            (void)attempt(DockerCommands::removeImageArguments(image), DockerCommands::removalTimeout, {});
        return;
    }
    std::optional<ProcessOutput> result;
    try {
        result = attempt(DockerCommands::fstrimArguments(name, image), DockerCommands::fstrimTimeout, stop);
    } catch (const CancellationError&) {
        // The other ways out of this attempt reach the removal at the end; a cancellation would
        // skip it.
        removeTrimLeftovers(name, pulled);
        throw;
    }
    if (!result)
        outcome.warnings.append(QStringLiteral("fstrim was interrupted."));
    else if (result->exitCode == 0)
        outcome.fstrimRan = true;
    else
        outcome.warnings.append(QStringLiteral("fstrim failed: ") + result->stderrText);
    removeTrimLeftovers(name, pulled);
}

// Without the caller's stop token: a cancelled trim still leaves no container behind, and no image
// that this run pulled.
void DockerCleanupDriver::removeTrimLeftovers(const QString& containerName, bool pulled) const
{
    (void)attempt(DockerCommands::removeContainerArguments(containerName), DockerCommands::removalTimeout, {});
    // After the container, because docker normally refuses to remove an image that a container
    // still uses.
    if (pulled)
        (void)attempt(DockerCommands::removeImageArguments(deps_.trimImage), DockerCommands::removalTimeout, {});
}
