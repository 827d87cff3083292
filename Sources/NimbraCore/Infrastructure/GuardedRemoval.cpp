#include "NimbraCore/Infrastructure/GuardedRemoval.h"

#include "NimbraCore/Infrastructure/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/SafetyPolicyGuard.h"
#include "NimbraCore/Platform/FreedesktopTrash.h"

namespace GuardedRemoval {

namespace {

bool isDiskImageName(const std::string& name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toLower().endsWith(QLatin1String(".dmg"));
}

void moveToTrash(const SafetyPolicyGuard& guard, const FileURL& target, const TrashFunction& trash)
{
    const auto second = guard.resolve(target);
    if (const auto* freedesktop = trash.target<FreedesktopTrash>()) {
        if (!second)
            throw SafetyViolationError::outsideAllowedRoots(target);
        freedesktop->moveEntry(second->parentFD(), second->name(), target);
        return;
    }
    trash(target);
}

} // namespace

RemovalResult perform(const FileURL& target, const DeletionOperationContext& context, const FileURL& homeDirectory,
                      const FileURL& systemRoot, const QSet<QString>& runningExecutablePaths, bool permanently,
                      const TrashFunction& trash, bool repairPermissions, const std::function<void()>& afterValidation)
{
    const SafetyPolicyGuard guard(context, homeDirectory, systemRoot, runningExecutablePaths);
    const auto location = guard.resolve(target);
    if (!location)
        throw SafetyViolationError::outsideAllowedRoots(target);
    if (afterValidation)
        afterValidation();
    if (!location->leafExists())
        return RemovalResult::alreadyGone;
    if (permanently) {
        const bool regularFileOnly = context.kind == DeletionOperationContext::Case::personalFile
            || (context.kind == DeletionOperationContext::Case::oldInstaller && isDiskImageName(location->name()));
        FdTreeRemover::remove(location->name(), location->parentFD(), repairPermissions, regularFileOnly,
                              location->expectedOwnerUID(), location->regularOrDirectoryOnly(), 0);
        return RemovalResult::removed;
    }
    moveToTrash(guard, target, trash);
    return RemovalResult::removed;
}

CleanupItemOutcome remove(const CleanupCandidate& candidate, const DeletionOperationContext& context,
                          const FileURL& homeDirectory, const FileURL& systemRoot,
                          const QSet<QString>& runningExecutablePaths, bool permanently, const TrashFunction& trash,
                          bool repairPermissions, const std::function<void()>& afterValidation)
{
    const auto outcome = [&](OutcomeStatus status, std::optional<QString> message) {
        return CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, candidate.allocatedBytes,
                                        status, std::move(message));
    };
    try {
        const RemovalResult result = perform(candidate.url, context, homeDirectory, systemRoot, runningExecutablePaths,
                                             permanently, trash, repairPermissions, afterValidation);
        if (result == RemovalResult::alreadyGone)
            return outcome(OutcomeStatus::skipped, QStringLiteral("Already removed."));
        return outcome(OutcomeStatus::succeeded, std::nullopt);
    } catch (const SafetyViolationError& refusal) {
        return outcome(OutcomeStatus::skipped, refusal.errorDescription());
    } catch (const FdTreeRemover::Failure& failure) {
        return outcome(statusOf(failure), failure.errorDescription());
    } catch (const FreedesktopTrash::Failure& failure) {
        return outcome(statusOf(failure), failure.errorDescription());
    } catch (const std::exception& error) {
        return outcome(OutcomeStatus::failed, QString::fromUtf8(error.what()));
    }
}

OutcomeStatus statusOf(const std::exception& error)
{
    if (dynamic_cast<const SafetyViolationError*>(&error))
        return OutcomeStatus::skipped;
    if (const auto* failure = dynamic_cast<const FdTreeRemover::Failure*>(&error))
        return failure->keptMountedFolder() ? OutcomeStatus::skipped : OutcomeStatus::failed;
    if (const auto* failure = dynamic_cast<const FreedesktopTrash::Failure*>(&error))
        return failure->reason() == FreedesktopTrash::Failure::Reason::holdsMount ? OutcomeStatus::skipped
                                                                                  : OutcomeStatus::failed;
    return OutcomeStatus::failed;
}

const TrashFunction& systemTrash()
{
    static const TrashFunction trash = FreedesktopTrash(FreedesktopTrash::live());
    return trash;
}

} // namespace GuardedRemoval
