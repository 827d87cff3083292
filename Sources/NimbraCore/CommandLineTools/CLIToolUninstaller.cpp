#include "NimbraCore/CommandLineTools/CLIToolUninstaller.h"

#include "NimbraCore/CommandLineTools/CLIToolCommands.h"
#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"
#include "NimbraCore/CommandLineTools/CLIToolProtectionRules.h"
#include "NimbraCore/CommandLineTools/CLIToolScanner.h"
#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

namespace {

constexpr qsizetype failureDetailsLength = 16000;

bool saysPermissionDenied(const QString& text)
{
    return text.contains(QLatin1String("EACCES")) || text.contains(QLatin1String("EPERM"))
        || text.contains(QLatin1String("permission denied"), Qt::CaseInsensitive);
}

const CLIToolRecord* listedTool(const CLIToolScanResult& listing, const QString& id)
{
    for (const CLIToolRecord& record : listing.records) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

CleanupItemOutcome leftoverOutcome(const AppLeftoverItem& item, OutcomeStatus status, QString message)
{
    return CleanupItemOutcome::make(item.id, item.displayName, item.url, item.allocatedBytes, status, std::move(message));
}

} // namespace

CLIToolUninstaller::CLIToolUninstaller(CLIToolLocations locations, CLIToolRunner runner, Rescan rescan,
                                       LoginPathSource loginPath, TrustCheck isTrusted, TrashFunction trash)
    : locations_(std::move(locations)), runner_(std::move(runner)), rescan_(std::move(rescan)),
      loginPath_(std::move(loginPath)), isTrusted_(std::move(isTrusted)), trash_(std::move(trash))
{
}

std::vector<CleanupItemOutcome> CLIToolUninstaller::uninstall(const CLIToolRecord& record,
                                                              const std::vector<AppLeftoverItem>& leftovers,
                                                              bool permanently, std::stop_token stop)
{
    const std::lock_guard lock(mutex_);
    std::vector<CleanupItemOutcome> outcomes;
    if (const auto refusal = removePackage(record, stop)) {
        outcomes.push_back(CleanupItemOutcome::make(std::nullopt, record.name, record.installRoot, 0, refusal->status,
                                                    refusal->message));
        outcomes.back().details = refusal->details;
        for (const AppLeftoverItem& item : leftovers)
            outcomes.push_back(leftoverOutcome(item, OutcomeStatus::skipped,
                                               QStringLiteral("Not attempted: ") + refusal->message));
        return outcomes;
    }
    outcomes.push_back(CleanupItemOutcome::make(std::nullopt, record.name, record.installRoot, record.allocatedBytes,
                                                OutcomeStatus::succeeded,
                                                QStringLiteral("Removed with ") + displayName(record.manager)));
    const QString toolName = CLIToolListParsers::unscopedName(record.name);
    for (const AppLeftoverItem& item : leftovers)
        outcomes.push_back(removeLeftover(item, toolName, permanently, stop));
    return outcomes;
}

std::optional<CLIToolUninstaller::Verdict> CLIToolUninstaller::removePackage(const CLIToolRecord& record,
                                                                             std::stop_token stop)
{
    if (record.lockReason)
        return Verdict{OutcomeStatus::skipped, *record.lockReason};
    if (!CLIToolProtectionRules::isValidPackageName(record.name))
        return Verdict{OutcomeStatus::skipped, QStringLiteral("Unsupported package name")};
    const QString manager = displayName(record.manager);
    const CLIToolScanResult before = rescan_(record.manager, stop);
    // A listing that failed because it was stopped is a cancellation, not a broken package list.
    if (!before.listingSucceeded && stop.stop_requested())
        return Verdict{OutcomeStatus::skipped, QStringLiteral("Cancelled")};
    if (!before.listingSucceeded)
        return Verdict{OutcomeStatus::failed, QStringLiteral("Could not re-read the ") + manager + QStringLiteral(" package list")};
    const CLIToolRecord* current = listedTool(before, record.id);
    if (!current)
        return Verdict{OutcomeStatus::skipped, QStringLiteral("No longer installed")};
    if (current->version != record.version)
        return Verdict{OutcomeStatus::skipped, QStringLiteral("Changed since scan, refresh")};
    if (current->lockReason)
        return Verdict{OutcomeStatus::skipped, *current->lockReason};
    if (!isTrusted_(current->managerExecutable))
        return Verdict{OutcomeStatus::skipped, manager + QStringLiteral(" executable is not trusted")};
    if (stop.stop_requested())
        return Verdict{OutcomeStatus::skipped, QStringLiteral("Cancelled")};
    if (auto failure = runRemoval(*current, stop))
        return failure;
    return confirmRemoval(record, *current, stop);
}

std::optional<CLIToolUninstaller::Verdict> CLIToolUninstaller::runRemoval(const CLIToolRecord& current,
                                                                          std::stop_token stop)
{
    const QString loginPath = loginPath_ ? loginPath_() : QString();
    ProcessOutput output;
    try {
        output = runner_(CLIToolCommands::uninstallInvocation(current, locations_, loginPath), stop);
    } catch (const CancellationError&) {
        return Verdict{OutcomeStatus::failed, QStringLiteral("Cancelled")};
    } catch (const std::exception& error) {
        return Verdict{OutcomeStatus::failed, QString::fromUtf8(error.what())};
    }
    if (output.exitCode != 0)
        return Verdict{OutcomeStatus::failed, failureLine(output, current.manager), failureDetails(output)};
    return std::nullopt;
}

std::optional<CLIToolUninstaller::Verdict> CLIToolUninstaller::confirmRemoval(const CLIToolRecord& record,
                                                                              const CLIToolRecord& current,
                                                                              std::stop_token stop)
{
    // The command has run: a stop now must not hide whether the package is still there.
    const CLIToolScanResult after = rescan_(record.manager, std::stop_token());
    if (!after.listingSucceeded)
        return Verdict{OutcomeStatus::failed,
                       QStringLiteral("Uninstall finished but removal could not be confirmed. Refresh the list.")};
    const CLIToolRecord* remaining = listedTool(after, record.id);
    if (!remaining)
        return std::nullopt;
    if (remaining->version == current.version)
        return Verdict{OutcomeStatus::failed, record.name + QStringLiteral(" is still installed after the uninstall command")};
    return Verdict{OutcomeStatus::failed, QStringLiteral("Version ") + current.version
                                              + QStringLiteral(" was removed, but another version (") + remaining->version
                                              + QStringLiteral(") of ") + record.name
                                              + QStringLiteral(" remains installed")};
}

CleanupItemOutcome CLIToolUninstaller::removeLeftover(const AppLeftoverItem& item, const QString& toolName,
                                                      bool permanently, std::stop_token stop) const
{
    if (stop.stop_requested())
        return leftoverOutcome(item, OutcomeStatus::skipped, QStringLiteral("Cancelled"));
    if (item.isSharedLocked)
        return leftoverOutcome(item, OutcomeStatus::skipped,
                               item.note.value_or(QStringLiteral("Shared with another package")));
    // Counted only for the outcome: an error part way leaves what went removed.
    const RemovalWatch tally = RemovalWatch::tallyOnly();
    try {
        const auto result = GuardedRemoval::perform(item.url, DeletionOperationContext::cliToolLeftover(toolName),
                                                    locations_.home, FileURL::fromPath(QStringLiteral("/")), {},
                                                    permanently, trash_, false, {}, item.identity, tally);
        if (result == GuardedRemoval::RemovalResult::alreadyGone)
            return leftoverOutcome(item, OutcomeStatus::skipped, QStringLiteral("Already removed."));
        CleanupItemOutcome removed = leftoverOutcome(item, OutcomeStatus::succeeded,
                                                     permanently ? QStringLiteral("Deleted") : QStringLiteral("Moved to Trash"));
        removed.movedToTrash = !permanently;
        return removed;
    } catch (const SafetyViolationError& refusal) {
        return leftoverOutcome(item, OutcomeStatus::skipped, refusal.errorDescription());
    } catch (const FdTreeRemover::Failure& failure) {
        return GuardedRemoval::withFreedPart(
            leftoverOutcome(item, GuardedRemoval::statusOf(failure), failure.errorDescription()), tally, 0,
            item.allocatedBytes);
    } catch (const std::exception& error) {
        return GuardedRemoval::withFreedPart(
            leftoverOutcome(item, GuardedRemoval::statusOf(error), QString::fromUtf8(error.what())), tally, 0,
            item.allocatedBytes);
    }
}

QString CLIToolUninstaller::failureMessage(const ProcessOutput& output)
{
    return output.failureMessage();
}

QString CLIToolUninstaller::failureLine(const ProcessOutput& output, CLIToolManager manager)
{
    const QString opening = displayName(manager) + QStringLiteral(" could not remove the package");
    if (saysPermissionDenied(output.stderrText) || saysPermissionDenied(output.stdoutText))
        return opening + QStringLiteral(": permission denied.");
    return opening + QStringLiteral(" (exit code ") + QString::number(output.exitCode) + QStringLiteral(").");
}

std::optional<QString> CLIToolUninstaller::failureDetails(const ProcessOutput& output)
{
    QStringList parts;
    for (const QString& stream : {output.stderrText, output.stdoutText}) {
        if (const QString trimmed = stream.trimmed(); !trimmed.isEmpty())
            parts << trimmed;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('\n')).left(failureDetailsLength);
}

CLIToolUninstaller::TrustCheck CLIToolUninstaller::liveIsTrusted()
{
    return [](const FileURL& url) { return LoginShellPathResolver::isTrustedExecutable(url); };
}

CLIToolUninstaller::Rescan CLIToolUninstaller::rescanThrough(std::shared_ptr<const CLIToolScanner> scanner)
{
    return [scanner = std::move(scanner)](CLIToolManager manager, std::stop_token stop) {
        return scanner->scan(manager, false, std::move(stop));
    };
}
