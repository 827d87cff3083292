#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedLocation.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Cleanup/DeletionOperationContext.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"

#include <QSet>
#include <QString>

#include <functional>

class SafetyBlocklistRules;
class SafetyPolicyGuard;

// Validation and removal in one call: the path is resolved by SafetyPolicyGuard, then removed
// permanently through the validated parent descriptor, or validated a second time and moved to the
// Trash. Blocking; callable from any thread.
//
// When the Trash function is systemTrash() (or any FreedesktopTrash), the move is made with renameat
// from the parent descriptor of the second validation, so a parent swapped for a link after the
// validation is never followed; any other Trash function (test fakes) receives the URL.
//
// An item with an identity must still be that entry: it is opened (a final link not followed)
// through the validated parent descriptor and compared right before it is moved or removed, and
// the permanent removal holds the entry it examines to it once more. Another entry by that name
// is left alone whole (SafetyViolationError::changedSinceScan). An item without one is removed as
// whatever the path names when it is validated.
namespace GuardedRemoval {

enum class RemovalResult { removed, alreadyGone };

// Throws SafetyViolationError (a refusal, or outsideAllowedRoots when the guard gives no location),
// FdTreeRemover::Failure, or the Trash function's error. afterValidation, when given, runs once
// right after the first validation succeeded, also when the leaf is missing. The watch looks on
// while a permanent removal goes entry by entry; a move to the Trash is one rename and tells it
// nothing.
RemovalResult perform(const FileURL& target, const DeletionOperationContext& context, const FileURL& homeDirectory,
                      const FileURL& systemRoot, const QSet<QString>& runningExecutablePaths, bool permanently,
                      const TrashFunction& trash, bool repairPermissions,
                      const std::function<void()>& afterValidation = {},
                      const std::optional<ItemIdentity>& identity = std::nullopt, const RemovalWatch& watch = {});

// perform() on the candidate's url and identity, turned into an outcome: succeeded with the
// candidate's bytes; skipped "Already removed.", with the refusal's text (changedSinceScanText for
// another entry by the name), with the text that names a mounted file or folder left alone
// (FdTreeRemover::keptMountText) or FdTreeRemover::unseenMountsText (nothing tells where a mount
// begins) when nothing else of the item went, or, when a stop came before anything went,
// FdTreeRemover::cancelledText; stopped with FdTreeRemover::stoppedText when a stop came part way;
// failed with the error's text (the entries that could not be removed: everything else of the item
// went), or with the kept mount's text when the rest of the item went. A stopped or failed outcome
// holds the bytes the watch counted (or estimated) as removed (withFreedPart). Never throws.
CleanupItemOutcome remove(const CleanupCandidate& candidate, const DeletionOperationContext& context,
                          const FileURL& homeDirectory, const FileURL& systemRoot,
                          const QSet<QString>& runningExecutablePaths, bool permanently, const TrashFunction& trash,
                          bool repairPermissions, const std::function<void()>& afterValidation = {},
                          const RemovalWatch& watch = {});

// remove() under the rules given, made for the home folder and root the other form takes: a run of
// many items reads the home's places once for all of them (CleanupRunShare::safetyRules).
CleanupItemOutcome remove(const CleanupCandidate& candidate, const DeletionOperationContext& context,
                          const SafetyBlocklistRules& rules, const QSet<QString>& runningExecutablePaths,
                          bool permanently, const TrashFunction& trash, bool repairPermissions,
                          const std::function<void()>& afterValidation = {}, const RemovalWatch& watch = {});

// The guard's answer for an item found with `identity`: its refusal of a link that took the item's
// place (the item was no link) becomes changedSinceScan; anything else as resolve() answers.
[[nodiscard]] std::optional<ValidatedLocation> resolveItem(const SafetyPolicyGuard& guard, const FileURL& target,
                                                           const std::optional<ItemIdentity>& identity);

// Whether the leaf of the validated location is the entry `identity` names: same, another entry
// (changed: another key, type or birth, so also one deleted and made again under its freed inode
// number), or no entry at all (gone). Examines the leaf relative to the location's parent
// descriptor without following a link (ItemIdentityReading::at); a leaf that cannot be examined for
// another reason counts as changed.
enum class IdentityCheck { same, changed, gone };
[[nodiscard]] IdentityCheck checkIdentity(const ValidatedLocation& location, const ItemIdentity& identity);
// The same for the entry `name` of an open folder.
[[nodiscard]] IdentityCheck checkIdentity(int folder, const std::string& name, const ItemIdentity& identity);

// How an error thrown by perform() counts in an outcome: skipped for a refusal, for a mounted
// file or folder left alone (by the remover or the Trash) or mounts nothing can tell while nothing
// else went, and for a stop before anything went; stopped for a stop after something went; failed
// for anything else.
OutcomeStatus statusOf(const std::exception& error);

// The outcome of an item whose removal an error or a stop ended, with what the removal under
// `watch` freed since the watch's tally stood at `tallyBefore` (never more than `itemBytes`; 0 when
// the watch counts nothing) when the outcome is stopped or failed: that part stays removed. Other
// outcomes are returned as they are.
[[nodiscard]] CleanupItemOutcome withFreedPart(CleanupItemOutcome outcome, const RemovalWatch& watch,
                                               std::int64_t tallyBefore, std::int64_t itemBytes);

// The freedesktop Trash of the process's own home, as the running system provides it. Whatever is
// built for a given home takes trashOf(home) instead.
const TrashFunction& systemTrash();

// The freedesktop Trash of the given home, for engines built for that home: what they move goes to
// its Trash, not to that of whichever home the process was started with.
[[nodiscard]] TrashFunction trashOf(const FileURL& home);

} // namespace GuardedRemoval
