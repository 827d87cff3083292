/*
 * Validates an item, removes it for good or moves it to the Trash, and turns the result into an
 * outcome. Both remove() forms hand their work to outcomeOf() as a callback that ends in
 * performGuarded(). That resolves the path, runs the hook, compares the identity, and then calls
 * moveToTrash(), which validates again, or removePermanently(). The identity check needs the
 * parent descriptor of a resolved location, so resolving comes first. Refusals and failures travel
 * up as exceptions to outcomeOf(), where statusOf() and withFreedPart() decide how errors count
 * and which bytes were freed.
 */
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"

#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace GuardedRemoval {

namespace {

bool isDiskImageName(const std::string& name)
{
    // Lower case first, so that "Tool.DMG" counts as well.
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toLower().endsWith(QLatin1String(".dmg"));
}

// Whether the entry at the path is now a link, reached through folders that are none: the walk
// refuses such a leaf before any identity can be compared, yet it is another entry than the item
// the scan found (which was no link).
bool leafBecameLink(const FileURL& target, const ItemIdentity& identity)
{
    // An item that was a link when scanned has not become one, so the guard's own refusal stands.
    if (identity.type == S_IFLNK)
        return false;
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(target);
    // The last piece is used as the entry's name below, which "." or ".." could not be.
    const bool plain = std::none_of(pieces.begin(), pieces.end(), [](const std::string& piece) {
        return piece.empty() || piece == "." || piece == "..";
    });
    if (pieces.empty() || !plain)
        return false;
    // The walk stops one piece short: for /a/b/c it opens /a/b, and c is then examined without
    // being followed. If the walk or the examination fails, the answer is false and resolveItem()
    // passes on the first refusal.
    const ValidatedPathWalker::FolderWalk parents = ValidatedPathWalker::openFolders(pieces, pieces.size() - 1);
    struct stat st {};
    return parents.error == 0 && ::fstatat(parents.folder.get(), pieces.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(st.st_mode);
}

// Throws changedSinceScan for another entry by the name; false when no entry is left.
bool isStillTheItem(const ValidatedLocation& location, const std::optional<ItemIdentity>& identity,
                    const FileURL& target)
{
    // With no identity to compare, whatever has the name now counts as the item.
    if (!identity)
        return location.leafExists();
    switch (checkIdentity(location, *identity)) {
    case IdentityCheck::same: return true;
    case IdentityCheck::gone: return false;
    case IdentityCheck::changed: break;
    }
    throw SafetyViolationError::changedSinceScan(target);
}

RemovalResult moveToTrash(const SafetyPolicyGuard& guard, const FileURL& target, const TrashFunction& trash,
                          const std::optional<ItemIdentity>& identity)
{
    // The first validation may be out of date by now, as the hook has run since. The move works
    // from the parent descriptor of this second one.
    const auto second = resolveItem(guard, target, identity);
    // target() gives a pointer only if the function holds a FreedesktopTrash itself. One wrapped
    // in a lambda gives null and is called with the URL like any other function.
    const auto* freedesktop = trash.target<FreedesktopTrash>();
    // The Freedesktop move and the identity check both read the location, so either of them needs
    // one. A plain function without an identity uses only the URL and can go on. This test is what
    // allows second to be dereferenced below.
    if (!second && (freedesktop || identity))
        throw SafetyViolationError::outsideAllowedRoots(target);
    if (identity && !isStillTheItem(*second, identity, target))
        return RemovalResult::alreadyGone;
    if (freedesktop) {
        freedesktop->moveEntry(second->parentFD(), second->name(), target);
        return RemovalResult::removed;
    }
    trash(target);
    return RemovalResult::removed;
}

void removePermanently(const ValidatedLocation& location, const DeletionOperationContext& context,
                       bool repairPermissions, const std::optional<ItemIdentity>& identity, const RemovalWatch& watch,
                       const FileURL& target)
{
    // A personal file must be a regular file, and so must an old installer whose name ends in
    // .dmg. An old installer with another name may also be a folder as far as this flag goes.
    const bool regularFileOnly = context.kind == DeletionOperationContext::Case::personalFile
        || (context.kind == DeletionOperationContext::Case::oldInstaller && isDiskImageName(location.name()));
    try {
        FdTreeRemover::remove(location.name(), location.parentFD(), repairPermissions, regularFileOnly,
                              location.expectedOwnerUID(), location.regularOrDirectoryOnly(), 0, identity, watch);
    } catch (const FdTreeRemover::Failure& failure) {
        // Reported as the same refusal that isStillTheItem() throws, so outcomeOf() counts a
        // change noticed this late as skipped too.
        if (failure.changedEntry())
            throw SafetyViolationError::changedSinceScan(target);
        // The remover was given only a name and a descriptor, so the folder's path is added here:
        // for /data/old/item that is /data/old.
        if (failure.keptMountedFolder())
            throw failure.placedIn(target.deletingLastComponent().native());
        throw;
    }
}

RemovalResult performGuarded(const SafetyPolicyGuard& guard, const FileURL& target, bool permanently,
                             const TrashFunction& trash, bool repairPermissions,
                             const std::function<void()>& afterValidation, const std::optional<ItemIdentity>& identity,
                             const RemovalWatch& watch)
{
    // Taken from the guard, so the removal follows the same context the path was validated under.
    const DeletionOperationContext& context = guard.context();
    const auto location = resolveItem(guard, target, identity);
    if (!location)
        throw SafetyViolationError::outsideAllowedRoots(target);
    // The hook runs before the existence and identity checks, so a change it makes to the item on
    // disk is seen by them.
    if (afterValidation)
        afterValidation();
    // A missing leaf ends here as alreadyGone, while another entry under the name leaves through
    // the exception from isStillTheItem().
    if (!location->leafExists() || !isStillTheItem(*location, identity, target))
        return RemovalResult::alreadyGone;
    if (!permanently)
        return moveToTrash(guard, target, trash, identity);
    removePermanently(*location, context, repairPermissions, identity, watch, target);
    return RemovalResult::removed;
}

// The outcome of the candidate's removal by `perform`: succeeded with the candidate's bytes, or
// what the error says (remove()).
CleanupItemOutcome outcomeOf(const CleanupCandidate& candidate, bool permanently, const RemovalWatch& watch,
                             const std::function<RemovalResult()>& perform)
{
    const auto outcome = [&](OutcomeStatus status, std::optional<QString> message) {
        return CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, candidate.allocatedBytes,
                                        status, std::move(message));
    };
    // The watch may already hold the bytes of earlier items. If it stands at 500 now and at 800
    // when an error ends this item, 300 belong to this one.
    const std::int64_t tallyBefore = watch.tally().bytes;
    const auto ended = [&](const std::exception& error, QString message) {
        return withFreedPart(outcome(statusOf(error), std::move(message)), watch, tallyBefore, candidate.allocatedBytes);
    };
    // The specific types are caught before std::exception because they bring their own
    // errorDescription(). A refusal goes straight to skipped, while the other errors go through
    // ended(), which adds the bytes freed before a stop or failure.
    try {
        if (perform() == RemovalResult::alreadyGone)
            return outcome(OutcomeStatus::skipped, QStringLiteral("Already removed."));
        CleanupItemOutcome removed = outcome(OutcomeStatus::succeeded, std::nullopt);
        removed.movedToTrash = !permanently;
        return removed;
    } catch (const SafetyViolationError& refusal) {
        return outcome(OutcomeStatus::skipped, refusal.errorDescription());
    } catch (const FdTreeRemover::Failure& failure) {
        return ended(failure, failure.errorDescription());
    } catch (const FreedesktopTrash::Failure& failure) {
        return ended(failure, failure.errorDescription());
    } catch (const std::exception& error) {
        return ended(error, QString::fromUtf8(error.what()));
    }
}

} // namespace

RemovalResult perform(const FileURL& target, const DeletionOperationContext& context, const FileURL& homeDirectory,
                      const FileURL& systemRoot, const QSet<QString>& runningExecutablePaths, bool permanently,
                      const TrashFunction& trash, bool repairPermissions, const std::function<void()>& afterValidation,
                      const std::optional<ItemIdentity>& identity, const RemovalWatch& watch)
{
    const SafetyPolicyGuard guard(context, homeDirectory, systemRoot, runningExecutablePaths);
    return performGuarded(guard, target, permanently, trash, repairPermissions, afterValidation, identity, watch);
}

CleanupItemOutcome remove(const CleanupCandidate& candidate, const DeletionOperationContext& context,
                          const FileURL& homeDirectory, const FileURL& systemRoot,
                          const QSet<QString>& runningExecutablePaths, bool permanently, const TrashFunction& trash,
                          bool repairPermissions, const std::function<void()>& afterValidation,
                          const RemovalWatch& watch)
{
    return outcomeOf(candidate, permanently, watch, [&] {
        return perform(candidate.url, context, homeDirectory, systemRoot, runningExecutablePaths, permanently, trash,
                       repairPermissions, afterValidation, candidate.identity, watch);
    });
}

CleanupItemOutcome remove(const CleanupCandidate& candidate, const DeletionOperationContext& context,
                          const SafetyBlocklistRules& rules, const QSet<QString>& runningExecutablePaths,
                          bool permanently, const TrashFunction& trash, bool repairPermissions,
                          const std::function<void()>& afterValidation, const RemovalWatch& watch)
{
    return outcomeOf(candidate, permanently, watch, [&] {
        // Built inside the callback, so an exception thrown while making the guard also becomes an
        // outcome.
        const SafetyPolicyGuard guard(context, rules, runningExecutablePaths);
        return performGuarded(guard, candidate.url, permanently, trash, repairPermissions, afterValidation,
                              candidate.identity, watch);
    });
}

std::optional<ValidatedLocation> resolveItem(const SafetyPolicyGuard& guard, const FileURL& target,
                                             const std::optional<ItemIdentity>& identity)
{
    try {
        return guard.resolve(target);
    } catch (const SafetyViolationError& refusal) {
        // The refusal is reworded only if the item has an identity, the guard refused a link, and
        // the leaf itself is that link. A link further up the path keeps the guard's own error.
        if (identity && refusal.kind() == SafetyViolationError::Case::symlinkRejected && leafBecameLink(target, *identity))
            throw SafetyViolationError::changedSinceScan(target);
        throw;
    }
}

IdentityCheck checkIdentity(const ValidatedLocation& location, const ItemIdentity& identity)
{
    return checkIdentity(location.parentFD(), location.name(), identity);
}

IdentityCheck checkIdentity(int folder, const std::string& name, const ItemIdentity& identity)
{
    const std::optional<ItemIdentity> now = ItemIdentityReading::at(folder, name.c_str());
    // errno must be read before another call can overwrite it. Only ENOENT proves that the entry
    // is gone; an error such as EACCES counts as changed, which leaves the item alone.
    if (!now)
        return errno == ENOENT ? IdentityCheck::gone : IdentityCheck::changed;
    return identity.isSameEntryAs(*now) ? IdentityCheck::same : IdentityCheck::changed;
}

OutcomeStatus statusOf(const std::exception& error)
{
    if (dynamic_cast<const SafetyViolationError*>(&error))
        return OutcomeStatus::skipped;
    if (const auto* failure = dynamic_cast<const FdTreeRemover::Failure*>(&error)) {
        // A stop is looked at before the mounts, so a failure that reports both counts by the
        // stop. With something already removed it gives stopped, otherwise skipped.
        if (failure->wasStopped())
            return failure->removedSomething() ? OutcomeStatus::stopped : OutcomeStatus::skipped;
        // Left alone for safety: a skip while nothing else went, else the item failed part way.
        if (failure->keptMountedFolder() || failure->cannotSeeMounts())
            return failure->removedSomething() ? OutcomeStatus::failed : OutcomeStatus::skipped;
        return OutcomeStatus::failed;
    }
    if (const auto* failure = dynamic_cast<const FreedesktopTrash::Failure*>(&error)) {
        using Reason = FreedesktopTrash::Failure::Reason;
        // The move is a single rename, so there is no partly moved item to tell apart as there is
        // for the remover above.
        return failure->reason() == Reason::holdsMount || failure->reason() == Reason::unseenMounts
            ? OutcomeStatus::skipped
            : OutcomeStatus::failed;
    }
    return OutcomeStatus::failed;
}

CleanupItemOutcome withFreedPart(CleanupItemOutcome outcome, const RemovalWatch& watch, std::int64_t tallyBefore,
                                 std::int64_t itemBytes)
{
    // A succeeded or skipped outcome keeps the bytes it came with.
    if (outcome.status != OutcomeStatus::stopped && outcome.status != OutcomeStatus::failed)
        return outcome;
    const std::int64_t freed = watch.tally().bytes - tallyBefore;
    // An estimate can exceed the item's size: 700 counted for an item of 500 gives 500. A negative
    // size is raised to 0 first, because std::clamp needs an upper bound that is not below the
    // lower one.
    outcome.reclaimedBytes = std::clamp<std::int64_t>(freed, 0, std::max<std::int64_t>(itemBytes, 0));
    return outcome;
}

const TrashFunction& systemTrash()
{
    // Made on the first call and kept, so the returned reference stays valid for later callers.
    // C++ makes this initialisation happen once even if threads race for it.
    static const TrashFunction trash = FreedesktopTrash(FreedesktopTrash::live());
    return trash;
}

TrashFunction trashOf(const FileURL& home)
{
    return FreedesktopTrash(FreedesktopTrash::live(home));
}

} // namespace GuardedRemoval
